// View controllers: a screen with a lazily loaded view, appearance calls,
// a navigation item and modal presentation.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace ui {

class NavigationController;

// What a screen puts into the navigation bar while it is on top: left and
// right bar button items (a left item replaces the back button).
class NavigationItem {
public:
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) { left_ = std::move(item); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) { right_ = std::move(item); }
    void setTitle(const QString& title) { title_ = title; }
    BarButtonItem* leftBarButtonItem() const { return left_.get(); }
    BarButtonItem* rightBarButtonItem() const { return right_.get(); }
    QString title() const { return title_; }

private:
    std::shared_ptr<BarButtonItem> left_;
    std::shared_ptr<BarButtonItem> right_;
    QString title_;
};

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first use: loadView() then viewDidLoad(). The
    // controller owns it. The layer never unloads a loaded view.
    View* view();
    bool isViewLoaded() const;

    virtual void loadView();  // default: a plain white view of 320 x 460 points
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Portrait only unless a screen says otherwise; the layer never turns.
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == Portrait; }
    // A modal presentation of a controller that says yes covers the whole
    // screen, status bar included (320 x 480), not only the application area.
    virtual bool wantsFullScreenLayout() const { return false; }

    NavigationController* navigationController() const;
    NavigationItem& navigationItem() { return navigationItem_; }

    // Modal presentation over this controller's navigation stack (or window).
    // The presentation holds vc until its dismissal is over. Loads its view
    // and calls its viewWillAppear at once; the picture slides up when animated.
    void presentModalViewController(std::shared_ptr<ViewController> vc, bool animated);
    // Sent to the presented controller itself (or to the presenter). Dismissal
    // begins at once (isBeingDismissed() is true from then on); when its
    // animation is over (0.3 s through the main scheduler, or at once when not
    // animated) the view is gone, the presenter's viewWillAppear runs (the
    // screen under it shows again), then completion, then the controller is
    // released.
    void dismissModalViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* modalViewController() const;  // what this controller presents
    ViewController* presentingViewController() const;
    bool isBeingDismissed() const;
    static bool isAnyModalPresentation();  // a modal controller is on screen or leaving
    // True while this controller's viewWillAppear runs because a controller it
    // presented has just gone (not because of a navigation push or pop).
    bool isAppearingAfterModalDismissal() const { return appearingAfterModal_; }

protected:
    // For a loadView of a subclass: the view it built (the controller owns it).
    void setView(View* view);

private:
    friend class NavigationController;
    friend class Window;
    struct ModalState;
    std::unique_ptr<View> view_;
    NavigationItem navigationItem_;
    NavigationController* navigation_ = nullptr;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    bool beingDismissed_ = false;
    bool appearingAfterModal_ = false;
    uint64_t dismissalCall_ = 0;  // the pending end of a dismissal (scheduler id), 0 when none
    void finishDismissal(bool animated, std::function<void()> completion);
};

}  // namespace ui
