/*
 * Gives a screen its lazily built view and runs modal presentation as a two-way link between
 * controllers. The presenter holds the presented controller through a shared pointer, while the
 * way back is a plain pointer that has to be cleared whenever the link ends. Presenting puts the
 * other controller's view into the host window. Dismissing marks that controller first and, when
 * animated, leaves the rest to a scheduler call that ends in finishDismissal().
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Scheduler.h"
#include "platform/ui/LayerPrivate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kModalSeconds = 0.3;
int gModalPresentations = 0;  // presented and not yet completely dismissed
}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The scheduled call holds a plain pointer to this presenter, so it must not outlive it.
    if (dismissalCall_) {
        foundation::Scheduler::main().cancel(dismissalCall_);
        dismissalCall_ = 0;
    }
    if (presented_) {
        // The presentation ends with its presenter.
        if (presented_->view_) {
            presented_->view_->removeFromSuperview();
        }
        // Someone else may still share the presented controller, so its back pointer is cleared
        // before this reference is dropped.
        presented_->presenting_ = nullptr;
        presented_.reset();
        --gModalPresentations;
    }
    if (presenting_ && presenting_->presented_.get() == this) {
        presenting_->presented_.reset();  // cannot happen while it is held; kept for safety
    }
}

View* ViewController::view()
{
    if (!view_) {
        loadView();
        // An override of loadView() that sets no view gets the plain default one.
        if (!view_) {
            ViewController::loadView();
        }
        // The controller owns its view: whatever view it stands in, it is
        // never deleted with it.
        view_->setKeptByOwner(true);
        // Runs after view_ is set, so a call to view() from viewDidLoad() returns the view instead
        // of loading again.
        viewDidLoad();
    }
    return view_.get();
}

bool ViewController::isViewLoaded() const
{
    return view_ != nullptr;
}

void ViewController::loadView()
{
    auto* v = new View({0, 0, kScreenWidth, kScreenHeight - kStatusBarHeight});
    v->setBackgroundColor(Color::white());
    view_.reset(v);
}

void ViewController::setView(View* view)
{
    view_.reset(view);
    if (view_) {
        view_->setKeptByOwner(true);
    }
}

NavigationController* ViewController::navigationController() const
{
    return navigation_;
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> vc, bool animated)
{
    if (!vc || presented_ || vc.get() == this) {
        return;
    }
    presented_ = vc;
    vc->presenting_ = this;
    // A controller dismissed earlier still carries the mark; left set, it would block its next
    // dismissal.
    vc->beingDismissed_ = false;
    ++gModalPresentations;

    // Reads view_ rather than view(), so presenting does not load the presenter's own view.
    Window* window = detail::hostWindow(view_ ? view_.get() : nullptr);
    View* v = vc->view();
    const Rect target = vc->wantsFullScreenLayout() ? screenBounds() : applicationFrame();
    vc->viewWillAppear(animated);
    window->addSubview(v);
    if (animated) {
        // Starts just below the screen: with a height of 480, y runs from 480 up to target.y.
        v->setFrame({target.x, kScreenHeight, target.width, target.height});
        v->animateFrame(target, kModalSeconds);
    } else {
        v->setFrame(target);
    }
    vc->viewDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // Sent to the presented controller or to its presenter alike.
    ViewController* presenter = presented_ ? this : presenting_;
    // A second call during the slide stops here, and its completion is never run.
    if (!presenter || !presenter->presented_ || presenter->presented_->beingDismissed_) {
        return;
    }
    ViewController* vc = presenter->presented_.get();
    vc->beingDismissed_ = true;
    vc->viewWillDisappear(animated);
    if (animated) {
        if (vc->view_) {
            Rect f = vc->view_->frame();
            f.y = kScreenHeight;
            vc->view_->animateFrame(f, kModalSeconds);
        }
        presenter->dismissalCall_ = foundation::Scheduler::main().after(
            kModalSeconds, [presenter, completion = std::move(completion)]() mutable {
                presenter->dismissalCall_ = 0;
                presenter->finishDismissal(true, std::move(completion));
            });
    } else {
        presenter->finishDismissal(false, std::move(completion));
    }
}

void ViewController::finishDismissal(bool animated, std::function<void()> completion)
{
    // Emptying presented_ before the callbacks lets them present another controller from here.
    std::shared_ptr<ViewController> vc = std::move(presented_);  // held until the end of this step
    presented_.reset();
    if (!vc) {
        return;
    }
    if (vc->view_) {
        vc->view_->removeFromSuperview();
    }
    vc->presenting_ = nullptr;
    --gModalPresentations;
    vc->viewDidDisappear(animated);
    // The screen under it shows again.
    appearingAfterModal_ = true;
    viewWillAppear(animated);
    appearingAfterModal_ = false;
    if (completion) {
        completion();
    }
    viewDidAppear(animated);
    vc.reset();  // released
}

ViewController* ViewController::modalViewController() const
{
    return presented_.get();
}

ViewController* ViewController::presentingViewController() const
{
    return presenting_;
}

bool ViewController::isBeingDismissed() const
{
    return beingDismissed_;
}

bool ViewController::isAnyModalPresentation()
{
    return gModalPresentations > 0;
}

}  // namespace ui
