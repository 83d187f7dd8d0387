#include "qrcode/decoder/AlignmentPattern.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qr {

namespace {

// Grey values on a square lattice in module coordinates: `half` steps of
// `step` modules either side of a centre.
class Lattice {
public:
    Lattice(const ModuleReader& r, const PerspectiveTransform& t, PointF centre, int half, double step)
        : half_(half), n_(2 * half + 1), v_(size_t(n_) * size_t(n_))
    {
        for (int j = 0; j < n_; ++j)
            for (int i = 0; i < n_; ++i)
                v_[size_t(j) * n_ + i] = r.grey(t.map({centre.x + (i - half) * step, centre.y + (j - half) * step}));
    }
    float at(int i, int j) const { return v_[size_t(j + half_) * n_ + (i + half_)]; }
    float min() const { return *std::min_element(v_.begin(), v_.end()); }
    float max() const { return *std::max_element(v_.begin(), v_.end()); }

private:
    int half_, n_;
    std::vector<float> v_;
};

// Light ring mean minus the mean of dark centre and dark outer ring, for
// the pattern centred at lattice point (i, j), one module = `unit` steps.
double patternScore(const Lattice& l, int i, int j, int unit)
{
    double ring = 0, outer = 0;
    for (int b = -2; b <= 2; ++b)
        for (int a = -2; a <= 2; ++a) {
            const int d = std::max(std::abs(a), std::abs(b));
            if (d == 0)
                continue;
            (d == 1 ? ring : outer) += l.at(i + a * unit, j + b * unit);
        }
    return ring / 8 - (outer / 16 + l.at(i, j)) / 2;
}

}  // namespace

std::optional<AlignmentMatch> locateAlignmentPattern(const ModuleReader& reader, const PerspectiveTransform& t,
                                                     PointF expected, double radius)
{
    // Coarse search on half-module steps, nearer spots preferred on a tie.
    const int steps = int(std::ceil(radius * 2));
    const Lattice coarse(reader, t, expected, steps + 4, 0.5);
    const float contrast = coarse.max() - coarse.min();
    if (contrast < 16)
        return std::nullopt;
    double best = -1e9;
    int bi = 0, bj = 0;
    for (int j = -steps; j <= steps; ++j)
        for (int i = -steps; i <= steps; ++i) {
            const double s = patternScore(coarse, i, j, 2) - 0.01 * contrast * std::hypot(i, j);
            if (s > best) {
                best = s;
                bi = i;
                bj = j;
            }
        }
    // Fine search on quarter-module steps around the best. A sharp pattern
    // scores alike over a plateau as wide as a module: take the centroid of
    // the spots near the top.
    constexpr int kFine = 3;
    constexpr int kPerModule = 4;
    constexpr double kStep = 1.0 / kPerModule;
    const PointF at{expected.x + bi * 0.5, expected.y + bj * 0.5};
    const Lattice fineLattice(reader, t, at, kFine + 2 * kPerModule, kStep);
    double scores[2 * kFine + 1][2 * kFine + 1];
    double fine = -1e9;
    for (int j = -kFine; j <= kFine; ++j)
        for (int i = -kFine; i <= kFine; ++i) {
            const double s = patternScore(fineLattice, i, j, kPerModule);
            scores[j + kFine][i + kFine] = s;
            fine = std::max(fine, s);
        }
    if (fine < 0.3 * contrast)
        return std::nullopt;
    double sw = 0, sx = 0, sy = 0;
    const double floor = fine * 0.85;
    for (int j = -kFine; j <= kFine; ++j)
        for (int i = -kFine; i <= kFine; ++i) {
            const double wgt = scores[j + kFine][i + kFine] - floor;
            if (wgt > 0) {
                sw += wgt;
                sx += wgt * i;
                sy += wgt * j;
            }
        }
    const PointF centre{at.x + sx / sw * kStep, at.y + sy / sw * kStep};
    return AlignmentMatch{t.map(centre), centre, fine};
}

}  // namespace qr
