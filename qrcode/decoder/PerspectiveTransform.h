// Plane projective maps (3x3 homographies) between a code's module
// coordinates and image pixels.
#pragma once

#include <array>
#include <optional>

namespace qr {

struct PointF {
    double x = 0;
    double y = 0;
};

inline PointF operator+(PointF a, PointF b)
{
    return {a.x + b.x, a.y + b.y};
}
inline PointF operator-(PointF a, PointF b)
{
    return {a.x - b.x, a.y - b.y};
}
inline PointF operator*(PointF a, double s)
{
    return {a.x * s, a.y * s};
}
double distance(PointF a, PointF b);
// z of the cross product (b - a) x (c - a): positive when a, b, c turn
// clockwise on screen (y pointing down).
double cross(PointF a, PointF b, PointF c);

// (x, y) -> ((m0 x + m1 y + m2) / w, (m3 x + m4 y + m5) / w), w = m6 x + m7 y + m8.
class PerspectiveTransform {
public:
    PerspectiveTransform() = default;  // the identity
    explicit PerspectiveTransform(const std::array<double, 9>& m) : m_(m) {}

    // The map that takes from[i] to to[i] for all i; nothing when the points
    // are degenerate (three of them on a line).
    static std::optional<PerspectiveTransform> fromQuads(const std::array<PointF, 4>& from,
                                                         const std::array<PointF, 4>& to);
    // Least-squares fit over n >= 4 point pairs (exact for n = 4).
    static std::optional<PerspectiveTransform> fit(const PointF* from, const PointF* to, int n);

    PointF map(PointF p) const;
    const std::array<double, 9>& matrix() const { return m_; }

private:
    std::array<double, 9> m_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace qr
