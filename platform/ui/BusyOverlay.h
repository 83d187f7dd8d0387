#pragma once

#include "platform/ui/View.h"

namespace ui {

// A spinner over a whole view that takes all touches while shown. It stays
// above every other subview of that view, also those added after it, and
// its spinner turns (and repaints) only while it shows.
class BusyOverlay : public View {
    Q_OBJECT
public:
    // Creates the overlay over view (covering its bounds, on top of its
    // subviews, following its size) and shows it. The returned overlay is held
    // by view.
    static BusyOverlay* showAddedTo(View* view, bool animated);

protected:
    explicit BusyOverlay(Rect frame);
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;      // eats every touch while shown
    void superviewSizeDidChange() override;  // follows the covered view's size

private:
    int phase_ = 0;
    int timer_ = 0;
};

}  // namespace ui
