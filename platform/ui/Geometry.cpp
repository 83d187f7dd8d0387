/*
 * Converts the layer's geometry and colour values to and from Qt's types.
 */
#include "platform/ui/Geometry.h"

#include <cmath>

namespace ui {

// With x 10.4 and width 10.4 the edges become 10 and 21, and a neighbour starting at 20.8 also
// begins at 21. A negative width or height gives zero.
QRect Rect::toQRect() const
{
    // Round the edges, not the size, so neighbouring frames meet exactly.
    const int left = static_cast<int>(std::lround(x));
    const int top = static_cast<int>(std::lround(y));
    const int right = static_cast<int>(std::lround(x + width));
    const int bottom = static_cast<int>(std::lround(y + height));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

Rect Rect::fromQRect(const QRect& r)
{
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

QColor Color::toQColor() const
{
    auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    return QColor::fromRgbF(float(clamp(red)), float(clamp(green)), float(clamp(blue)), float(clamp(alpha)));
}

}  // namespace ui
