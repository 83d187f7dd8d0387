#include "platform/ui/AlertView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerPrivate.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kBoxWidth = 284;
constexpr double kPadding = 12;
constexpr double kButtonHeight = 43;
constexpr double kButtonGap = 10;
constexpr double kTitleSize = 18;
constexpr double kMessageSize = 16;
constexpr double kScreenMargin = 4;  // between the tallest box and the screen's edges

std::vector<AlertView*>& shownAlerts()
{
    static std::vector<AlertView*> alerts;
    return alerts;
}

// The dimming layer under an alert box: covers the window and takes every touch.
class AlertOverlay : public View {
public:
    explicit AlertOverlay(Rect frame) : View(frame) { setBackgroundColor({0, 0, 0, 0.4}); }
    ~AlertOverlay() override
    {
        dying = true;
        setHidden(true);
        // The alert box goes while this is still an overlay (its destructor
        // looks at the overlay; later, in ~QWidget, it no longer is one).
        const QObjectList kids = children();
        for (QObject* kid : kids) {
            if (auto* alert = qobject_cast<AlertView*>(kid)) {
                delete alert;
            }
        }
    }
    bool dying = false;

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
};

// A text inside the box: white, centred, wrapped between words, and inside
// a word too long for a line (after an underscore or a slash where it can). Laid out once for the box's width; the lines
// that do not fit under maxHeight are left out (the cut falls between lines).
class AlertText : public View {
public:
    AlertText(const QString& text, double size, bool bold) : size_(size), bold_(bold)
    {
        setUserInteractionEnabled(false);
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // Error codes and addresses are long words: they may break after an
        // underscore or a slash before they break anywhere.
        for (const QChar c : {QLatin1Char('_'), QLatin1Char('/')}) {
            shown.replace(c, QString(c) + QChar(0x200B));
        }
        layout_.setText(shown);
        layout_.setFont(detail::font(size_, bold_));
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
    }
    // Lays the text out in lines of width; returns the height of the lines
    // that fit in maxHeight.
    double layOut(double width, double maxHeight)
    {
        shownHeight_ = 0;
        if (layout_.text().isEmpty()) {
            return 0;
        }
        layout_.beginLayout();
        double y = 0;
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            if (y <= maxHeight) {
                shownHeight_ = y;
            }
        }
        layout_.endLayout();
        return shownHeight_;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setClipRect(QRectF(0, 0, width(), shownHeight_));
        p.setPen(QColor(0, 0, 0, 120));
        layout_.draw(&p, QPointF(0, -1));
        p.setPen(Qt::white);
        layout_.draw(&p, QPointF(0, 0));
    }

private:
    QTextLayout layout_;
    double size_;
    bool bold_;
    double shownHeight_ = 0;
};

// A button along the bottom of the box.
class AlertButton : public Control {
public:
    AlertButton(const QString& title, bool cancel) : title_(title), cancel_(cancel) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        const int a = pressed_ ? 70 : 0;
        if (cancel_) {
            g.setColorAt(0, QColor(0x7d, 0x88, 0xa6, 230 - a));
            g.setColorAt(1, QColor(0x3f, 0x4b, 0x6d, 230 - a));
        } else {
            g.setColorAt(0, QColor(0xa9, 0xb6, 0xd6, 230 - a));
            g.setColorAt(0.5, QColor(0x6c, 0x80, 0xb0, 230 - a));
            g.setColorAt(1, QColor(0x55, 0x6a, 0x9e, 230 - a));
        }
        p.setPen(QPen(QColor(0x14, 0x1f, 0x3d), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 7, 7);
        p.setFont(detail::font(16, true));
        p.setPen(QColor(0, 0, 0, 130));
        p.drawText(r.translated(0, -1), Qt::AlignCenter, title_);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, title_);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        pressed_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        const bool was = pressed_;
        pressed_ = false;
        update();
        if (was && rect().contains(e->position().toPoint())) {
            sendActionsForControlEvent(ControlEvent::TouchUpInside);  // dismisses the alert
        }
    }

private:
    QString title_;
    bool cancel_;
    bool pressed_ = false;
};

}  // namespace

struct AlertView::Impl {
    QString title;
    QString message;
    AlertViewDelegate* delegate = nullptr;
    std::vector<QString> buttons;  // by index
    int cancelIndex = -1;
    AlertText* titleView = nullptr;
    AlertText* messageView = nullptr;
    std::vector<AlertButton*> buttonViews;
    QPointer<AlertOverlay> overlay;
    QPointer<Window> window;
    bool shown = false;
    bool gone = false;
};

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const std::vector<QString>& otherButtonTitles)
    : d_(new Impl)
{
    d_->title = title;
    d_->message = message;
    d_->delegate = delegate;
    if (!cancelButtonTitle.isEmpty()) {
        d_->cancelIndex = 0;
        d_->buttons.push_back(cancelButtonTitle);
    }
    for (const QString& t : otherButtonTitles) {
        d_->buttons.push_back(t);
    }

    d_->titleView = new AlertText(title, kTitleSize, true);
    d_->messageView = new AlertText(message, kMessageSize, false);
    addSubview(d_->titleView);
    addSubview(d_->messageView);
    for (size_t i = 0; i < d_->buttons.size(); ++i) {
        auto* button = new AlertButton(d_->buttons[i], int(i) == d_->cancelIndex);
        const int index = int(i);
        button->addTarget(ControlEvent::TouchUpInside, [this, index] { pressButtonAtIndex(index); });
        addSubview(button);
        d_->buttonViews.push_back(button);
    }

    // Lay out the box: title, message, then the buttons (side by side when
    // there are two, one under the other otherwise).
    // The box grows with its texts, up to the height of the screen.
    const double inner = kBoxWidth - 2 * kPadding;
    const size_t n = d_->buttonViews.size();
    const double buttonsH = n == 0 ? 0 : n == 2 ? kButtonHeight + kPadding : n * (kButtonHeight + 8) + kPadding - 8;
    double room = kScreenHeight - 2 * kScreenMargin - 2 * kPadding - 12 - buttonsH;
    double y = kPadding;
    const double titleH = d_->titleView->layOut(inner, std::max(0.0, room));
    d_->titleView->setFrame({kPadding, y, inner, titleH});
    y += titleH + (titleH > 0 ? 6 : 0);
    room -= titleH + (titleH > 0 ? 6 : 0);
    const double messageH = d_->messageView->layOut(inner, std::max(0.0, room));
    d_->messageView->setFrame({kPadding, y, inner, messageH});
    y += messageH + 12;
    if (n == 2) {
        const double w = (inner - kButtonGap) / 2;
        d_->buttonViews[0]->setFrame({kPadding, y, w, kButtonHeight});
        d_->buttonViews[1]->setFrame({kPadding + w + kButtonGap, y, w, kButtonHeight});
        y += kButtonHeight + kPadding;
    } else {
        for (AlertButton* b : d_->buttonViews) {
            b->setFrame({kPadding, y, inner, kButtonHeight});
            y += kButtonHeight + 8;
        }
        y += n ? kPadding - 8 : 0;
    }
    const double h = std::max(y, 60.0);
    setFrame({(kScreenWidth - kBoxWidth) / 2, std::round((kScreenHeight - h) / 2), kBoxWidth, h});
}

AlertView::~AlertView()
{
    auto& alerts = shownAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
    // Views put into the alert are never deleted with it.
    for (View* v : subviews()) {
        const bool own = v == d_->titleView || v == d_->messageView ||
                         std::find(d_->buttonViews.begin(), d_->buttonViews.end(), v) != d_->buttonViews.end();
        if (!own) {
            v->setParent(nullptr);
        }
    }
    if (d_->overlay && !d_->overlay->dying) {
        d_->overlay->setHidden(true);
        d_->overlay->deleteLater();
    }
    if (d_->window) {
        d_->window->updateAlertLayer();
    }
    delete d_;
}

QString AlertView::title() const
{
    return d_->title;
}

QString AlertView::message() const
{
    return d_->message;
}

int AlertView::numberOfButtons() const
{
    return int(d_->buttons.size());
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons()) {
        return QString();
    }
    return d_->buttons[size_t(index)];
}

int AlertView::cancelButtonIndex() const
{
    return d_->cancelIndex;
}

AlertViewDelegate* AlertView::delegate() const
{
    return d_->delegate;
}

void AlertView::show()
{
    if (d_->shown) {
        return;
    }
    d_->shown = true;
    Window* window = detail::hostWindow();
    d_->window = window;
    View* layer = window->alertLayer();
    auto* overlay = new AlertOverlay({0, 0, layer->frame().width, layer->frame().height});
    d_->overlay = overlay;
    layer->addSubview(overlay);
    overlay->addSubview(this);
    shownAlerts().push_back(this);
    window->updateAlertLayer();
}

bool AlertView::isVisible() const
{
    return d_->shown && !d_->gone;
}

void AlertView::pressButtonAtIndex(int index)
{
    if (!isVisible() || index < 0 || index >= numberOfButtons()) {
        return;
    }
    d_->gone = true;
    auto& alerts = shownAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
    // Give the views put into the alert back before the delegate runs: it may
    // put them into its next alert.
    for (View* v : subviews()) {
        const bool own = v == d_->titleView || v == d_->messageView ||
                         std::find(d_->buttonViews.begin(), d_->buttonViews.end(), v) != d_->buttonViews.end();
        if (!own) {
            v->removeFromSuperview();
        }
    }
    if (d_->overlay) {
        d_->overlay->setHidden(true);
    }
    if (d_->window) {
        d_->window->updateAlertLayer();
    }
    QPointer<AlertOverlay> overlay = d_->overlay;
    if (d_->delegate) {
        d_->delegate->alertViewClickedButtonAtIndex(this, index);
    }
    // The window held the alert while it was shown; now it goes.
    if (overlay) {
        detail::disposeView(overlay.data());
    }
}

Rect AlertView::boxFrame() const
{
    Rect r = frame();
    r.x += translationX();
    r.y += translationY();
    return r;
}

std::vector<AlertView*> AlertView::visibleAlerts()
{
    return shownAlerts();
}

AlertView* AlertView::topAlert()
{
    const auto& alerts = shownAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

void AlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x2c, 0x3e, 0x6e, 238));
    g.setColorAt(0.35, QColor(0x1c, 0x2b, 0x55, 238));
    g.setColorAt(1, QColor(0x16, 0x22, 0x46, 238));
    p.setPen(QPen(QColor(0xe6, 0xea, 0xf2), 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 10, 10);
}

}  // namespace ui
