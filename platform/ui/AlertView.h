// A modal alert: a title, a message, buttons; shown without blocking as an
// overlay in the key window that takes all touches. Several alerts stack,
// the newest on top. Button indices: the cancel button (when there is one) is
// 0, the other buttons follow in order.
#pragma once

#include <QString>

#include <vector>

#include "platform/ui/View.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alertView, int buttonIndex) = 0;
};

class AlertView : public View {
    Q_OBJECT
public:
    // delegate may be null; cancelButtonTitle empty: no cancel button.
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const std::vector<QString>& otherButtonTitles);
    ~AlertView() override;

    QString title() const;
    QString message() const;
    int numberOfButtons() const;
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const;  // -1 when none
    AlertViewDelegate* delegate() const;

    // Shows it on top of everything (the window holds it from now on and
    // deletes it after it is dismissed). Views added with addSubview are shown
    // inside the alert box, at their frames relative to the box; they are never
    // deleted by the alert: it gives them back (parentless, hidden) when it goes.
    void show();
    bool isVisible() const;
    // A press of a button: the alert is dismissed, then the delegate (if any)
    // hears the index. Also what tests call.
    void pressButtonAtIndex(int index);
    // The alert box inside the overlay, in window points.
    Rect boxFrame() const;

    // The alerts on screen, bottom to top.
    static std::vector<AlertView*> visibleAlerts();
    static AlertView* topAlert();

protected:
    void paintEvent(QPaintEvent* event) override;  // the box

private:
    struct Impl;
    Impl* d_;
};

}  // namespace ui
