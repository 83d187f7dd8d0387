#pragma once

#include "platform/ui/Control.h"

namespace ui {

// An on/off switch (the platform's standard 79 x 27 look, drawn at the frame's
// origin). A click while enabled flips it and sends ValueChanged; setOn does not.
class Switch : public Control {
    Q_OBJECT
public:
    explicit Switch(Rect frame = {});
    void setOn(bool on, bool animated = false);
    bool isOn() const;
    void toggleByUser();  // what a user's tap does (nothing while disabled)

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;  // accepts, so the release comes here
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool on_ = false;
};

}  // namespace ui
