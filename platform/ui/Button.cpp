/*
 * Draws a button from up to two pictures and turns a left press and release into TouchUpInside.
 * The mouse handlers keep pressed_, which the painting reads to darken the pictures; the actions
 * themselves run in Control.
 */
#include "platform/ui/Button.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace ui {

Button::Button(Rect frame) : Control(frame) {}

void Button::setBackgroundImage(const QPixmap& image)
{
    background_ = image;
    update();
}

QPixmap Button::backgroundImage() const
{
    return background_;
}

void Button::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

QPixmap Button::image() const
{
    return image_;
}

void Button::tap()
{
    if (isEnabled()) {
        sendActionsForControlEvent(ControlEvent::TouchUpInside);
    }
}

void Button::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (background_.isNull() && image_.isNull()) {
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // The pictures are composed on a transparent layer first, so that the press and disabled
    // effects below change only their pixels and not what View has already painted. The layer is
    // sized in device pixels but drawn on in points.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!background_.isNull()) {
            p.drawPixmap(QRectF(rect()), background_, QRectF(background_.rect()));
        }
        if (!image_.isNull()) {
            // The foreground image keeps its size (in points), centred; shrunk
            // to fit when larger than the button.
            QSizeF s = QSizeF(image_.size()) / image_.devicePixelRatio();
            if (s.width() > width() || s.height() > height()) {
                // A 200 x 100 image in a 100 x 80 button becomes 100 x 50 and is then drawn at y
                // 15.
                s.scale(QSizeF(size()), Qt::KeepAspectRatio);
            }
            const QRectF target((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
            p.drawPixmap(target, image_, QRectF(image_.rect()));
        }
        if (pressed_) {
            // SourceAtop keeps the layer's own alpha, so transparent corners do not darken.
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            p.fillRect(rect(), QColor(0, 0, 0, 90));
        }
        if (!isEnabled()) {
            // DestinationIn multiplies the layer's alpha by 130/255, which leaves the pictures
            // about half opaque.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(rect(), QColor(0, 0, 0, 130));
        }
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

void Button::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    // The press ends before the actions run, since no member may be touched after them. A release
    // outside, or after the button was disabled, also ends it but sends nothing.
    pressed_ = false;
    update();
    event->accept();
    if (isEnabled() && rect().contains(event->position().toPoint())) {
        sendActionsForControlEvent(ControlEvent::TouchUpInside);  // may delete this button
    }
}

}  // namespace ui
