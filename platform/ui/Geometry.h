// Points, sizes, rectangles and colours of the platform layer. One point is
// one logical pixel of the 320 x 480 screen.
#pragma once

#include <QColor>
#include <QRect>

namespace ui {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
    QRect toQRect() const;
    static Rect fromQRect(const QRect& r);
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;

    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }  // the platform's grayColor
    static Color clear() { return {0, 0, 0, 0}; }
    static Color whiteAlpha(double white, double alpha) { return {white, white, white, alpha}; }
    QColor toQColor() const;
};

// The screen: 320 x 480 points; a 20-point status bar, then the 460-point
// application area.
constexpr double kScreenWidth = 320;
constexpr double kScreenHeight = 480;
constexpr double kStatusBarHeight = 20;
inline Rect screenBounds()
{
    return {0, 0, kScreenWidth, kScreenHeight};
}
inline Rect applicationFrame()
{
    return {0, kStatusBarHeight, kScreenWidth, kScreenHeight - kStatusBarHeight};
}

// Interface orientations (numbered as the screens name them).
enum InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 4, LandscapeRight = 3 };

}  // namespace ui
