/*
 * Wraps two Qt editors in views that size them to their frame, and decides which input owns the
 * keyboard. That decision lives in one pointer shared by all inputs, gFirstResponder, apart from
 * Qt's own focus, because an input may be asked before it is visible. takeFocus records the
 * request and focuses a visible editor at once; otherwise the FocusWatcher on the editor completes
 * it at the Show event. The watcher also moves the pointer when focus reaches an editor by another
 * way, such as a click.
 */
#include "platform/ui/TextInput.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/ui/Label.h"
#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {

// The one text input that has the keyboard, as the screens asked for it (or
// the user clicked into it).
QPointer<View> gFirstResponder;

// Marks the input as first responder when the user clicks into it, and gives
// the keyboard focus to an input that was asked to take it before it stood in
// a shown window (a screen asks while it builds its view, before the view is
// put on screen): as soon as the input shows, it takes the focus.
class FocusWatcher : public QObject {
public:
    // The owner is the QObject parent, so the watcher dies with its view; installEventFilter takes
    // no ownership.
    FocusWatcher(View* owner, QWidget* edit) : QObject(owner), owner_(owner), edit_(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            gFirstResponder = owner_;
        } else if (event->type() == QEvent::Show && watched == edit_) {
            takeFocusIfAsked();
        }
        // The base filter returns false, so the editor still handles the event itself.
        return QObject::eventFilter(watched, event);
    }
    void takeFocusIfAsked()
    {
        // Only the latest request counts: if A and then B ask while both are out of sight, the
        // pointer names B, and A takes nothing when it shows.
        if (gFirstResponder == owner_ && edit_->isVisible() && !edit_->hasFocus()) {
            edit_->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    View* owner_;
    QWidget* edit_;
};

void takeFocus(View* owner, QWidget* edit)
{
    gFirstResponder = owner;
    if (edit->isVisible()) {
        edit->setFocus(Qt::OtherFocusReason);
    }
    // Otherwise the watcher gives it the focus when it shows.
}

// Turns a null QString into an empty one that is not null; both text getters return through here.
QString nonNull(const QString& s)
{
    return s.isNull() ? QString::fromLatin1("") : s;
}

}  // namespace

// ---- TextView

TextView::TextView(Rect frame) : View(frame), edit_(new QPlainTextEdit(this))
{
    setBackgroundColor(Color::white());
    edit_->setFrameShape(QFrame::NoFrame);
    // The base constructor ran setFrame before edit_ existed and could not reach this class's
    // sizeDidChange, so the first geometry is set here.
    edit_->setGeometry(rect());
    edit_->setAutoFillBackground(false);
    // The viewport is a widget of its own: if it filled its background, the view's colour would
    // stay covered.
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: black; }"));
    edit_->installEventFilter(new FocusWatcher(this, edit_));
    setFontSize(fontSize_);
}

void TextView::setText(const QString& text)
{
    edit_->setPlainText(text);
}

QString TextView::text() const
{
    return nonNull(edit_->toPlainText());
}

void TextView::setFontSize(double points)
{
    fontSize_ = points;
    edit_->setFont(systemFont(points));
}

double TextView::fontSize() const
{
    return fontSize_;
}

bool TextView::becomeFirstResponder()
{
    takeFocus(this, edit_);
    return true;
}

bool TextView::resignFirstResponder()
{
    // Another input may hold the keyboard by now, and its claim must survive. If this view's own
    // claim stayed, the watcher would focus the editor again at its next Show.
    if (gFirstResponder == this) {
        gFirstResponder = nullptr;
    }
    edit_->clearFocus();
    return true;
}

bool TextView::isFirstResponder() const
{
    // Reports the request, not Qt's focus: already true for an input that was asked but is not yet
    // on screen.
    return gFirstResponder == this;
}

QPlainTextEdit* TextView::editor() const
{
    return edit_;
}

void TextView::sizeDidChange()
{
    // Uses frame(), because animateFrame announces the new size while the widget still has its old
    // geometry. Fractions are cut: a width of 99.6 gives 99.
    edit_->setGeometry(0, 0, int(frame().width), int(frame().height));
}

// ---- TextField

TextField::TextField(Rect frame) : View(frame), edit_(new QLineEdit(this))
{
    edit_->setGeometry(rect());
    edit_->setFrame(false);
    edit_->installEventFilter(new FocusWatcher(this, edit_));
    edit_->setFont(systemFont(17));
    setBorderStyle(0);
}

void TextField::setText(const QString& text)
{
    edit_->setText(text);
}

QString TextField::text() const
{
    return nonNull(edit_->text());
}

void TextField::setPlaceholder(const QString& text)
{
    edit_->setPlaceholderText(text);
}

void TextField::setFontSize(double points)
{
    edit_->setFont(systemFont(points));
}

void TextField::setBorderStyle(int style)
{
    QString css;
    switch (style) {
    case 1:
        css = QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid #444; padding: 0 4px; }");
        break;
    case 2:
        css = QStringLiteral("QLineEdit { background: white; color: black; border: 2px inset #888; padding: 0 4px; }");
        break;
    case 3:
        css = QStringLiteral(
            "QLineEdit { background: white; color: black; border: 1px solid #a8a8a8; border-radius: 7px; "
            "padding: 0 6px; }");
        break;
    default:
        // Style 0 and unknown numbers end here, without a border. Each sheet replaces the one
        // before, so nothing of an earlier style remains.
        css = QStringLiteral("QLineEdit { background: transparent; color: black; border: none; }");
        break;
    }
    edit_->setStyleSheet(css);
}

void TextField::setKeyboardType(int type)
{
    // Kept as given, even when the switch has no hints for it: type 5 reads back as 5 but sets
    // ImhNone, which also clears earlier hints.
    keyboardType_ = type;
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (type) {
    case KeyboardNumbersAndPunctuation:
        hints = Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText;
        break;
    case KeyboardEmailAddress:
        hints = Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
        break;
    default:
        break;
    }
    edit_->setInputMethodHints(hints);
}

int TextField::keyboardType() const
{
    return keyboardType_;
}

bool TextField::becomeFirstResponder()
{
    takeFocus(this, edit_);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (gFirstResponder == this) {
        gFirstResponder = nullptr;
    }
    edit_->clearFocus();
    return true;
}

bool TextField::isFirstResponder() const
{
    return gFirstResponder == this;
}

QLineEdit* TextField::editor() const
{
    return edit_;
}

void TextField::sizeDidChange()
{
    edit_->setGeometry(0, 0, int(frame().width), int(frame().height));
}

}  // namespace ui
