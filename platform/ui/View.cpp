/*
 * Implements the base view on QWidget, with a logical frame kept apart from the widget's real
 * geometry. The two differ by a translation and by overflow_, margins that enlarge a plain view's
 * widget, because Qt cuts child widgets off at their parent's edge and subviews may stick out of
 * the frame. applyGeometry places the widget and lets the superview recompute its margins, which
 * climbs on for as long as margins change. Input events are counted while they run, so that
 * disposeView can put off deleting a view whose handler may still be active.
 */
#include "platform/ui/View.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

#include "platform/ui/LayerPrivate.h"
#include "platform/ui/Window.h"

namespace ui {

namespace detail {

namespace {
// A count, not a flag: a handler may run a nested event loop that delivers more input, and the end
// of the inner event must not end the outer one.
int gInputDepth = 0;
}

int inputDepth()
{
    return gInputDepth;
}
void enterInput()
{
    ++gInputDepth;
}
void leaveInput()
{
    --gInputDepth;
}

void disposeView(View* view)
{
    if (!view) {
        return;
    }
    // Detached first, so the view leaves the screen at once even if it is deleted later or kept by
    // its owner.
    view->removeFromSuperview();
    if (view->isKeptByOwner()) {
        return;
    }
    if (inputDepth() > 0) {
        view->deleteLater();
    } else {
        delete view;
    }
}

QColor shade(const QColor& c, double factor)
{
    // Clamped, since a factor above 1 can overshoot: 0.8 * 1.35 = 1.08 becomes 1. Alpha stays as
    // it is.
    auto f = [factor](float v) { return std::min(1.0, std::max(0.0, double(v) * factor)); };
    return QColor::fromRgbF(float(f(c.redF())), float(f(c.greenF())), float(f(c.blueF())), c.alphaF());
}

}  // namespace detail

View::View(Rect frame)
{
    setFrame(frame);
}

View::~View()
{
    // Views that their owner keeps leave before QWidget deletes the children.
    const QObjectList kids = children();
    // Walks a copy, because setParent(nullptr) takes the child out of the live list.
    for (QObject* child : kids) {
        if (auto* v = qobject_cast<View*>(child); v && v->keptByOwner_) {
            v->setParent(nullptr);
        }
    }
}

Rect View::frame() const
{
    return frame_;
}

void View::setFrame(Rect frame)
{
    if (animation_) {
        // A running animation would overwrite the new geometry at its next step.
        delete animation_.data();
    }
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    applyGeometry();
    if (resized) {
        notifySizeChange();
    }
}

void View::notifySizeChange()
{
    sizeDidChange();
    // Only direct subviews are told; nothing resizes them here.
    for (View* v : subviews()) {
        v->superviewSizeDidChange();
    }
}

QRect View::widgetGeometry(Rect shown) const
{
    // With a left margin of 10, a view at x 50 has its widget at 40. Its subview at x -10 is then
    // moved by that margin to 0, inside the widget.
    QRect r = shown.toQRect().marginsAdded(overflow_);
    if (const View* parent = superview()) {
        r.translate(parent->overflow_.left(), parent->overflow_.top());
    }
    return r;
}

void View::applyGeometry()
{
    Rect shown = frame_;
    shown.x += dx_;
    shown.y += dy_;
    setGeometry(widgetGeometry(shown));
    // The mask cuts subviews to the rounded corners too; without clipping, only the painted
    // background is round.
    if (clips_ && cornerRadius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, shown.width, shown.height), cornerRadius_, cornerRadius_);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else if (!mask().isEmpty()) {
        clearMask();
    }
    if (View* parent = superview()) {
        parent->updateOverflow();
    }
}

void View::updateOverflow()
{
    QMargins m;
    // Only plain views: the layer's own kinds paint to their bounds.
    if (metaObject() == &View::staticMetaObject && !clips_) {
        const QRect bounds = Rect{0, 0, frame_.width, frame_.height}.toQRect();
        QRect all = bounds;
        // Hidden subviews count as well. For a 100-wide view, a subview from 80 to 130 gives a
        // right margin of 30.
        for (View* v : subviews()) {
            Rect f = v->frame_;
            f.x += v->dx_;
            f.y += v->dy_;
            all = all.united(f.toQRect().marginsAdded(v->overflow_));
        }
        m = QMargins(bounds.left() - all.left(), bounds.top() - all.top(), all.right() - bounds.right(),
                     all.bottom() - bounds.bottom());
    }
    // Ends the climb: unchanged margins need no new placement here or further up.
    if (m == overflow_) {
        return;
    }
    overflow_ = m;
    applyGeometry();  // also tells the superview
    // Subviews are placed relative to the margins, so each must move to stay put on screen.
    for (View* v : subviews()) {
        v->superviewOverflowChanged();
    }
    update();
}

void View::superviewOverflowChanged()
{
    // An animated view picks up the new margins at its next step. Calling applyGeometry here
    // instead would make the superview recompute its margins again.
    if (!animation_) {
        Rect shown = frame_;
        shown.x += dx_;
        shown.y += dy_;
        setGeometry(widgetGeometry(shown));
    }
}

void View::addSubview(View* view)
{
    if (!view || view == this) {
        return;
    }
    if (view->parentWidget() != this) {
        View* old = view->superview();
        view->setParent(this);  // hides it; shown again below
        if (old) {
            old->updateOverflow();
        }
        // Needed after the change of parent: the position depends on the new superview's margins,
        // which in turn must make room for this view.
        view->applyGeometry();
    }
    // Also reached for a view that is already a subview, so adding it again brings it to the
    // front.
    view->raise();
    if (!view->hidden_) {
        view->show();
    }
    // Order matters: floating siblings go above the raised view, and a window's overlays above
    // those.
    raiseFloatingSubviews();
    if (auto* window = qobject_cast<Window*>(this)) {
        window->raiseOverlays();
    }
}

void View::removeFromSuperview()
{
    if (parentWidget()) {
        View* old = superview();
        setParent(nullptr);
        if (old) {
            old->updateOverflow();
        }
        applyGeometry();
    }
}

void View::bringSubviewToFront(View* view)
{
    if (view && view->parentWidget() == this) {
        view->raise();
        raiseFloatingSubviews();
        if (auto* window = qobject_cast<Window*>(this)) {
            window->raiseOverlays();
        }
    }
}

void View::raiseFloatingSubviews()
{
    // subviews() returns a copy in stacking order, so raising during the walk is harmless and
    // floating views keep their order among themselves.
    for (View* v : subviews()) {
        if (v->floats_) {
            v->raise();
        }
    }
}

void View::setFloatsAboveSiblings(bool floats)
{
    floats_ = floats;
    if (floats && superview()) {
        raise();
    }
}

View* View::superview() const
{
    return qobject_cast<View*>(parentWidget());
}

std::vector<View*> View::subviews() const
{
    // QObject keeps the children of a widget in stacking order.
    std::vector<View*> out;
    for (QObject* child : children()) {
        if (auto* v = qobject_cast<View*>(child)) {
            out.push_back(v);
        }
    }
    return out;
}

View* View::viewWithTag(int tag)
{
    // Depth first, starting with this view and then from back to front; among equal tags the first
    // one met wins.
    if (tag_ == tag) {
        return this;
    }
    for (View* v : subviews()) {
        if (View* found = v->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

void View::setHidden(bool hidden)
{
    // Remembered without a superview too: addSubview reads it to decide whether to show the view.
    hidden_ = hidden;
    // A view without a superview stays an invisible widget: showing it would
    // open a top-level window of its own.
    if (parentWidget()) {
        QWidget::setVisible(!hidden);
    } else if (hidden) {
        QWidget::setVisible(false);
    }
}

bool View::isHidden() const
{
    return hidden_;
}

void View::setBackgroundColor(Color color)
{
    if (background_ == color) {
        return;
    }
    background_ = color;
    update();
}

Color View::backgroundColor() const
{
    return background_;
}

void View::setUserInteractionEnabled(bool enabled)
{
    interaction_ = enabled;
    // Qt applies this attribute to the children as well, so the whole subtree stops receiving
    // mouse events.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

bool View::isUserInteractionEnabled() const
{
    return interaction_;
}

void View::setTag(int tag)
{
    tag_ = tag;
}

int View::tag() const
{
    return tag_;
}

void View::setTransformTranslation(double dx, double dy)
{
    dx_ = dx;
    dy_ = dy;
    // A running animation keeps the end point it was given; the new translation takes effect when
    // it finishes.
    if (!animation_) {
        applyGeometry();
    }
}

double View::translationX() const
{
    return dx_;
}

double View::translationY() const
{
    return dy_;
}

void View::setCornerRadius(double radius)
{
    cornerRadius_ = std::max(0.0, radius);
    applyGeometry();
    update();
}

double View::cornerRadius() const
{
    return cornerRadius_;
}

void View::setClipsToBounds(bool clips)
{
    clips_ = clips;
    // Before applyGeometry, because a clipping view has no margins and its mask starts at the
    // widget's corner. The second call is still needed when the margins stay the same.
    updateOverflow();
    applyGeometry();
}

void View::animateFrame(Rect target, double seconds)
{
    // The place on screen now, perhaps midway through an earlier animation, so the new one
    // continues without a jump.
    const QRect from = geometry();
    if (animation_) {
        delete animation_.data();
    }
    const bool resized = target.width != frame_.width || target.height != frame_.height;
    // frame() gives the target from here on, while the widget is still under way.
    frame_ = target;
    if (resized) {
        notifySizeChange();
    }
    if (seconds <= 0 || !isVisible()) {
        applyGeometry();
        return;
    }
    Rect to = target;
    to.x += dx_;
    to.y += dy_;
    auto* anim = new QVariantAnimation(this);
    // Undoes widgetGeometry: the animation runs in frame coordinates, and each step adds the
    // margins of that moment.
    anim->setStartValue(QRectF(from.marginsRemoved(overflow_))
                            .translated(superview()
                                            ? -QPointF(superview()->overflow_.left(), superview()->overflow_.top())
                                            : QPointF()));
    anim->setEndValue(QRectF(to.x, to.y, to.width, to.height));
    anim->setDuration(int(std::lround(seconds * 1000)));
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QRectF r = value.toRectF();
        setGeometry(widgetGeometry(Rect{r.x(), r.y(), r.width(), r.height()}));
    });
    // At the end the view is no longer animating (the animation object itself
    // goes later): placed by its frame, and placed again when its
    // superview's overflow changes because of that.
    connect(anim, &QVariantAnimation::finished, this, [this] {
        animation_.clear();
        applyGeometry();
    });
    animation_ = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void View::setKeptByOwner(bool kept)
{
    keptByOwner_ = kept;
}

bool View::isKeptByOwner() const
{
    return keptByOwner_;
}

void View::paintEvent(QPaintEvent*)
{
    if (background_.alpha <= 0) {
        return;
    }
    QPainter p(this);
    // The background covers the frame only; the margins around it stay unpainted.
    const QRectF bounds(overflow_.left(), overflow_.top(), frame_.width, frame_.height);
    if (cornerRadius_ > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_.toQColor());
        p.drawRoundedRect(bounds, cornerRadius_, cornerRadius_);
    } else {
        p.fillRect(bounds, background_.toQColor());
    }
}

bool View::event(QEvent* event)
{
    // Only mouse, wheel and key events count as input; disposeView called from a timer, with no
    // input running, deletes at once.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The view may be deleted by what the event sets off: touch no member after.
        detail::enterInput();
        const bool handled = QWidget::event(event);
        detail::leaveInput();
        return handled;
    }
    default:
        return QWidget::event(event);
    }
}

}  // namespace ui
