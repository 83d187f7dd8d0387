#pragma once

#include <QPixmap>

#include "platform/ui/Control.h"

namespace ui {

// A custom-type button: a background picture stretched to the frame and a
// foreground image, both for the normal state; a press darkens it. Releasing
// the mouse/finger inside sends TouchUpInside. tap() does the same for tests.
class Button : public Control {
    Q_OBJECT
public:
    explicit Button(Rect frame = {});
    void setBackgroundImage(const QPixmap& image);  // normal state
    QPixmap backgroundImage() const;
    void setImage(const QPixmap& image);  // normal state, foreground
    QPixmap image() const;
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap background_;
    QPixmap image_;
    bool pressed_ = false;
};

}  // namespace ui
