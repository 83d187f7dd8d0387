/*
 * Keeps a pixmap and stretches the whole of it over the view's rectangle on each paint, whatever
 * its proportions; a null pixmap leaves just what View paints.
 */
#include "platform/ui/ImageView.h"

#include <QPainter>

namespace ui {

ImageView::ImageView(Rect frame, const QPixmap& image) : View(frame), image_(image) {}

void ImageView::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

QPixmap ImageView::image() const
{
    return image_;
}

void ImageView::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (image_.isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRectF(rect()), image_, QRectF(image_.rect()));
}

}  // namespace ui
