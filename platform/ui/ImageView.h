#pragma once

#include <QPixmap>

#include "platform/ui/View.h"

namespace ui {

// Shows a picture scaled to its frame.
class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(Rect frame = {}, const QPixmap& image = {});
    void setImage(const QPixmap& image);
    QPixmap image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
};

}  // namespace ui
