// A stack of screens with a navigation bar (44 points, hidden or shown by the
// screens). Its view fills the application frame (0, 20, 320, 460) of the
// window; the top screen's view fills it, below the bar when the bar shows.
#pragma once

#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationBar : public View {
    Q_OBJECT
public:
    explicit NavigationBar(Rect frame);
    void setTintColor(Color color);
    Color tintColor() const;
    void setItem(NavigationItem* item, bool canGoBack);  // what the top screen shows
    BarButtonItem* leftItem() const;
    BarButtonItem* rightItem() const;
    bool showsBackButton() const;  // no left item and a screen to go back to
    void setBackAction(std::function<void()> back);
    void tapLeft();  // what a tap on the left of the bar does (left item or back)
    void tapRight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;  // accepts, so the release comes here
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Color tint_ = {0.45, 0.53, 0.65, 1};
    NavigationItem* item_ = nullptr;
    bool canGoBack_ = false;
    std::function<void()> back_;
    QRectF leftRect() const;
    QRectF rightRect() const;
};

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    void loadView() override;

    // Push: loads the new screen's view (so its fields exist when push returns),
    // calls viewWillDisappear on the old top and viewWillAppear on the new one,
    // shows it (sliding in when animated), then viewDidAppear / viewDidDisappear.
    void pushViewController(std::shared_ptr<ViewController> vc, bool animated);
    // Pop: the screen under the top one gets viewWillAppear and shows again.
    // The popped screen is released once control returns to the event loop, so
    // a screen may pop itself from one of its own actions.
    void popViewControllerAnimated(bool animated);
    ViewController* topViewController() const;
    std::vector<ViewController*> viewControllers() const;

    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const;
    NavigationBar* navigationBar() const;

private:
    void layoutTop();
    std::vector<std::shared_ptr<ViewController>> stack_;
    std::vector<std::shared_ptr<ViewController>> released_;
    NavigationBar* bar_ = nullptr;
    bool barHidden_ = false;
};

}  // namespace ui
