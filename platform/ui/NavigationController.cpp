/*
 * Keeps a stack of shared screens and shows the last one below a painted bar. A push or pop sends
 * the "will" calls, changes stack_ and then runs layoutTop, which takes out the other views,
 * attaches and sizes the top one and hands the bar its item; the slide and the "did" calls follow.
 * The bar keeps a raw pointer to the top screen's item, so layoutTop has to run after each change
 * of the stack. A popped screen waits in released_ until a zero timer drops it.
 */
#include "platform/ui/NavigationController.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QTimer>

#include "platform/ui/LayerPrivate.h"

namespace ui {

namespace {
constexpr double kBarHeight = 44;
constexpr double kPushSeconds = 0.3;
const QString kBackTitle = QStringLiteral("返回");

// Text width plus 20 points of padding, at least 50: a title 24 wide gives 50, one 60 wide gives
// 80.
double itemWidth(const QString& title)
{
    return std::max(50.0, QFontMetricsF(detail::font(13, true)).horizontalAdvance(title) + 20);
}
}  // namespace

// ---- NavigationBar

NavigationBar::NavigationBar(Rect frame) : View(frame) {}

void NavigationBar::setTintColor(Color color)
{
    tint_ = color;
    update();
}

Color NavigationBar::tintColor() const
{
    return tint_;
}

// The item is not owned and is read anew at each paint and tap, so it must live as long as it is
// set here. Null gives a bar without items or title.
void NavigationBar::setItem(NavigationItem* item, bool canGoBack)
{
    item_ = item;
    canGoBack_ = canGoBack;
    update();
}

BarButtonItem* NavigationBar::leftItem() const
{
    return item_ ? item_->leftBarButtonItem() : nullptr;
}

BarButtonItem* NavigationBar::rightItem() const
{
    return item_ ? item_->rightBarButtonItem() : nullptr;
}

bool NavigationBar::showsBackButton() const
{
    return !leftItem() && canGoBack_;
}

void NavigationBar::setBackAction(std::function<void()> back)
{
    back_ = std::move(back);
}

QRectF NavigationBar::leftRect() const
{
    // Without a left item this is the back button's rectangle even when there is nothing to go
    // back to, so callers test for that themselves.
    const QString title = leftItem() ? leftItem()->title() : kBackTitle;
    return QRectF(5, 7, itemWidth(title), 30);
}

QRectF NavigationBar::rightRect() const
{
    const QString title = rightItem() ? rightItem()->title() : QString();
    const double w = itemWidth(title);
    // Anchored 5 points from the right edge: on a bar 320 wide, a button 50 wide starts at 265.
    return QRectF(width() - 5 - w, 7, w, 30);
}

void NavigationBar::tapLeft()
{
    if (BarButtonItem* item = leftItem()) {
        item->trigger();
    } else if (canGoBack_ && back_) {
        // Called through a copy, so the running function stays alive even if the action replaces
        // back_ or destroys the bar.
        auto back = back_;
        back();
    }
}

void NavigationBar::tapRight()
{
    if (BarButtonItem* item = rightItem()) {
        item->trigger();
    }
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_.toQColor();
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, detail::shade(tint, 1.3));
    g.setColorAt(0.5, detail::shade(tint, 1.08));
    // Two stops this close make a visible edge at half height instead of a smooth blend.
    g.setColorAt(0.51, tint);
    g.setColorAt(1, detail::shade(tint, 0.93));
    p.fillRect(rect(), g);
    p.setPen(detail::shade(tint, 0.6));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    const QColor buttonTint = detail::shade(tint, 0.85);
    if (BarButtonItem* left = leftItem()) {
        detail::paintBarButton(p, leftRect(), buttonTint, left->title(), false, left->style() != BarItemPlain);
    } else if (canGoBack_) {
        // The back button: a bordered button with a pointed left end.
        const QRectF r = leftRect().adjusted(0.5, 0.5, -0.5, -0.5);
        // Runs clockwise from the tip, half way down the left edge; the two right corners are
        // rounded by 5 points.
        QPainterPath path;
        path.moveTo(r.left(), r.center().y());
        path.lineTo(r.left() + 11, r.top());
        path.lineTo(r.right() - 5, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + 5);
        path.lineTo(r.right(), r.bottom() - 5);
        path.quadTo(r.right(), r.bottom(), r.right() - 5, r.bottom());
        path.lineTo(r.left() + 11, r.bottom());
        path.closeSubpath();
        QLinearGradient bg(r.topLeft(), r.bottomLeft());
        bg.setColorAt(0, detail::shade(buttonTint, 1.25));
        bg.setColorAt(1, detail::shade(buttonTint, 0.85));
        p.setPen(QPen(detail::shade(tint, 0.55), 1));
        p.setBrush(bg);
        p.drawPath(path);
        p.setFont(detail::font(13, true));
        p.setPen(Qt::white);
        // Moving the left edge in by 8 shifts the centred title 4 points right, away from the tip.
        p.drawText(r.adjusted(8, 0, 0, 0), Qt::AlignCenter, kBackTitle);
    }
    if (BarButtonItem* right = rightItem()) {
        detail::paintBarButton(p, rightRect(), buttonTint, right->title(), false, right->style() != BarItemPlain);
    }
    if (item_ && !item_->title().isEmpty()) {
        p.setFont(detail::font(20, true));
        // Both sides give up 80 points whatever the buttons' widths, so the title stays centred on
        // the bar.
        const QRectF titleRect(80, 0, width() - 160, height());
        p.setPen(QColor(0, 0, 0, 110));
        // A dark copy one point higher makes the white title look engraved.
        p.drawText(titleRect.translated(0, -1), Qt::AlignCenter, item_->title());
        p.setPen(Qt::white);
        p.drawText(titleRect, Qt::AlignCenter, item_->title());
    }
}

void NavigationBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF at = event->position();
    // Only the place of the release counts. The left side is tested first, so it wins where long
    // titles make the two rectangles overlap.
    if ((leftItem() || canGoBack_) && leftRect().contains(at)) {
        tapLeft();
    } else if (rightItem() && rightRect().contains(at)) {
        tapRight();
    }
}

// ---- NavigationController

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
{
    // A null root leaves the stack empty; the top screen is then null and the bar gets no item.
    if (root) {
        root->navigation_ = this;
        stack_.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    // Screens are shared and may outlive this controller, so both lists have their back pointers
    // cleared.
    for (auto& vc : stack_) {
        vc->navigation_ = nullptr;
    }
    for (auto& vc : released_) {
        vc->navigation_ = nullptr;
    }
}

void NavigationController::loadView()
{
    auto* v = new View(applicationFrame());
    v->setBackgroundColor(Color::white());
    setView(v);
    bar_ = new NavigationBar({0, 0, kScreenWidth, kBarHeight});
    bar_->setBackAction([this] { popViewControllerAnimated(true); });
    v->addSubview(bar_);
    // The bar may have been hidden before it existed; that choice is applied here.
    bar_->setHidden(barHidden_);
    layoutTop();
    // The root screen appears with the navigation view.
    if (ViewController* top = topViewController()) {
        top->viewWillAppear(false);
        top->viewDidAppear(false);
    }
}

// Does nothing until the view exists; loadView calls it then. Repeating it is harmless to the
// hierarchy, since a view is added only when its parent differs.
void NavigationController::layoutTop()
{
    if (!view_) {
        return;
    }
    ViewController* top = topViewController();
    View* container = view_.get();
    for (auto& vc : stack_) {
        // Reads view_ directly instead of calling view(), so that a covered screen is not loaded
        // just to be taken out.
        if (vc.get() != top && vc->view_ && vc->view_->parentWidget() == container) {
            vc->view_->removeFromSuperview();
        }
    }
    // A popped screen has left stack_ but its view may still be attached.
    for (auto& vc : released_) {
        if (vc->view_ && vc->view_->parentWidget() == container) {
            vc->view_->removeFromSuperview();
        }
    }
    if (top) {
        View* v = top->view();
        // In a container of 320 by 460 the screen gets (0, 44, 320, 416) under a shown bar, else
        // the whole container.
        const Rect area = barHidden_
                              ? Rect{0, 0, container->frame().width, container->frame().height}
                              : Rect{0, kBarHeight, container->frame().width, container->frame().height - kBarHeight};
        if (v->parentWidget() != container) {
            container->addSubview(v);
        }
        v->setFrame(area);
    }
    if (bar_) {
        bar_->setItem(top ? &top->navigationItem() : nullptr, stack_.size() > 1);
        // Raised last, so that a screen view just added cannot cover the bar.
        container->bringSubviewToFront(bar_);
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated)
{
    if (!vc) {
        return;
    }
    for (auto& held : stack_) {
        if (held == vc) {
            return;  // already on the stack
        }
    }
    ViewController* old = topViewController();
    // Set before the view loads, so the screen has its back pointer while it builds its view.
    vc->navigation_ = this;
    vc->view();  // loaded before push returns
    if (old) {
        old->viewWillDisappear(animated);
    }
    vc->viewWillAppear(animated);
    // During viewWillAppear the old screen is still the top of the stack; by viewDidAppear the new
    // one is.
    stack_.push_back(vc);
    layoutTop();
    if (animated && view_ && vc->view_) {
        // layoutTop has just set the final frame, so that is the target, and the slide starts one
        // width to the right: x goes from 320 to 0.
        const Rect target = vc->view_->frame();
        vc->view_->setFrame({target.x + target.width, target.y, target.width, target.height});
        vc->view_->animateFrame(target, kPushSeconds);
    }
    vc->viewDidAppear(animated);
    if (old) {
        old->viewDidDisappear(animated);
    }
}

void NavigationController::popViewControllerAnimated(bool animated)
{
    // The root screen stays: with one screen or none there is nothing to pop.
    if (stack_.size() <= 1) {
        return;
    }
    // This hold keeps the screen alive through the callbacks below, after it has left stack_.
    std::shared_ptr<ViewController> popped = stack_.back();
    ViewController* under = stack_[stack_.size() - 2].get();
    popped->viewWillDisappear(animated);
    under->viewWillAppear(animated);
    stack_.pop_back();
    // Must come before layoutTop, which searches released_ for views to take out.
    released_.push_back(popped);
    layoutTop();
    if (animated && view_ && under->view_) {
        const Rect target = under->view_->frame();
        // The uncovered screen moves in from a third of its width to the left: for 320, from about
        // -107 to 0.
        under->view_->setFrame({target.x - target.width / 3, target.y, target.width, target.height});
        under->view_->animateFrame(target, kPushSeconds);
    }
    under->viewDidAppear(animated);
    popped->viewDidDisappear(animated);
    // Let it go once control is back in the event loop: it may be popping
    // itself from one of its own actions.
    QObject* context = view_ ? static_cast<QObject*>(view_.get()) : static_cast<QObject*>(QCoreApplication::instance());
    // Held weakly, so the waiting timer does not itself prolong the screen's life.
    std::weak_ptr<ViewController> weak = popped;
    QTimer::singleShot(0, context, [this, weak] {
        auto vc = weak.lock();
        if (!vc) {
            return;
        }
        auto it = std::find(released_.begin(), released_.end(), vc);
        if (it != released_.end()) {
            (*it)->navigation_ = nullptr;
            // The local hold goes first; otherwise erasing the entry could not free the screen.
            vc.reset();
            released_.erase(it);  // the last hold on it, unless someone else keeps it
        }
    });
}

ViewController* NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back().get();
}

// From the root up, the shown screen last; the pointers carry no ownership.
std::vector<ViewController*> NavigationController::viewControllers() const
{
    std::vector<ViewController*> out;
    for (const auto& vc : stack_) {
        out.push_back(vc.get());
    }
    return out;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/)
{
    barHidden_ = hidden;
    if (bar_) {
        bar_->setHidden(hidden);
    }
    // The top view has to gain or give up the bar's 44 points.
    layoutTop();
}

bool NavigationController::isNavigationBarHidden() const
{
    return barHidden_;
}

NavigationBar* NavigationController::navigationBar() const
{
    // The bar is created by loadView, so this getter may load the view and set off the top
    // screen's appearance calls.
    if (!bar_) {
        const_cast<NavigationController*>(this)->view();
    }
    return bar_;
}

}  // namespace ui
