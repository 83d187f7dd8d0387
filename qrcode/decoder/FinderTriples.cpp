#include "qrcode/decoder/FinderTriples.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qr {

namespace {

constexpr double kMaxModuleRatio = 3.0;
constexpr double kMaxLegRatio = 2.5;
constexpr double kMaxCos = 0.82;
// A regular triple: a code seen head on or tilted moderately.
constexpr double kMaxRegularModuleRatio = 2.0;
constexpr double kMaxRegularLegRatio = 1.8;
constexpr double kMaxRegularCos = 0.5;
// Centre distance of the finders in modules: 14 (version 1) to 170 (version 40).
constexpr double kMinLegModules = 10;
constexpr double kMaxLegModules = 200;

// Triples checked for their timing patterns, best first; of those that fail
// the check, how many are still handed on.
constexpr size_t kTimingChecks = 400;
constexpr size_t kUncheckedTriples = 24;

PointF unit(PointF v)
{
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? v * (1 / l) : PointF{1, 0};
}

}  // namespace

bool timingLineAlternates(const BinaryImage& img, PointF a, PointF b, PointF third, double ma, double mb,
                          double mAcross)
{
    const double length = distance(a, b);
    if (!(ma > 0) || !(mb > 0) || !(mAcross > 0) || !(length > 0))
        return false;
    const PointF dir = unit(b - a);
    // One module towards the third finder at a; towards b modules grow or
    // shrink across the line as they do along it (a slant).
    const PointF step = unit(third - a) * mAcross;
    const double growth = mb / ma - 1;
    // From module 8 to module n - 8 of the timing row: centres are 3 modules
    // above it and 4.5 modules from its ends.
    const double s0 = 4.5 * ma, s1 = length - 4.5 * mb;
    const double modules = length / std::sqrt(ma * mb) - 9;
    if (s1 <= s0 || modules < 3)
        return false;
    const double longest = 2.6 * std::max(ma, mb);
    // A slant moves the row a little off three modules: a few offsets.
    for (double across : {3.0, 2.6, 3.4}) {
        int runs = 0, run = 0;
        bool prev = true, ok = true;
        for (double s = s0; s <= s1; s += 1) {
            const PointF p = a + dir * s + step * (across * (1 + growth * (s / length)));
            const int x = int(p.x), y = int(p.y);
            if (p.x < 0 || p.y < 0 || x >= img.width() || y >= img.height())
                return false;
            const bool d = img.dark(x, y);
            if (d != prev || runs == 0) {
                ++runs;
                run = 0;
                prev = d;
            }
            if (++run > longest) {
                ok = false;
                break;
            }
        }
        if (ok && runs >= 0.6 * modules && runs <= 1.6 * modules + 2)
            return true;
    }
    return false;
}

namespace {

// How doubtful a pattern is: the rows through a real one's 3-module centre
// nearly all confirm it, and it stands in light; data that mimics one rarely
// does either.
double doubt(const FinderPattern& p)
{
    const double seen = std::min(1.0, p.hits / (2.5 * p.moduleSize));
    return (1 - seen) + 0.5 * (1.0 - double(p.clear) / p.hits);
}

// The triple with pattern a as its corner, when the three could be a code
// that way: legs of alike length at about a right angle, at a distance that
// fits a version. The score: shape, then how firmly each pattern was seen.
std::optional<FinderTriple> tripleWithCorner(const std::vector<FinderPattern>& f, int a, int b, int c, double lu,
                                             double lv, double m0, double m1)
{
    const PointF u = f[size_t(b)].center - f[size_t(a)].center, v = f[size_t(c)].center - f[size_t(a)].center;
    if (lu <= 0 || lv <= 0)
        return std::nullopt;
    const double legRatio = std::max(lu, lv) / std::min(lu, lv);
    if (legRatio > kMaxLegRatio)
        return std::nullopt;
    const double cosA = (u.x * v.x + u.y * v.y) / (lu * lv);
    if (std::fabs(cosA) > kMaxCos)
        return std::nullopt;
    const double ms = (f[size_t(a)].moduleSize + f[size_t(b)].moduleSize + f[size_t(c)].moduleSize) / 3;
    const double legModules = (lu + lv) / (2 * ms);
    if (legModules < kMinLegModules || legModules > kMaxLegModules)
        return std::nullopt;
    FinderTriple t;
    t.topLeft = a;
    // Upright, top-right follows top-left clockwise (y points down).
    if (cross(f[size_t(a)].center, f[size_t(b)].center, f[size_t(c)].center) > 0) {
        t.topRight = b;
        t.bottomLeft = c;
    } else {
        t.topRight = c;
        t.bottomLeft = b;
    }
    t.score = std::fabs(cosA) + 0.5 * std::log(legRatio) + 0.3 * std::log(m1 / m0) +
              (doubt(f[size_t(a)]) + doubt(f[size_t(b)]) + doubt(f[size_t(c)])) / 3;
    t.regular =
        std::fabs(cosA) <= kMaxRegularCos && legRatio <= kMaxRegularLegRatio && m1 <= m0 * kMaxRegularModuleRatio;
    return t;
}

// Every triple of patterns of similar module sizes whose shape could be a
// code, best scores first, at most kTimingChecks of them.
std::vector<FinderTriple> shapedTriples(const std::vector<FinderPattern>& f)
{
    std::vector<FinderTriple> out;
    const int n = int(f.size());
    std::vector<double> dist(size_t(n) * size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            dist[size_t(i) * n + j] = distance(f[size_t(i)].center, f[size_t(j)].center);
    auto d = [&](int i, int j) { return dist[size_t(i) * n + j]; };
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double m0 = std::min({f[i].moduleSize, f[j].moduleSize, f[k].moduleSize});
                const double m1 = std::max({f[i].moduleSize, f[j].moduleSize, f[k].moduleSize});
                if (m1 > m0 * kMaxModuleRatio)
                    continue;
                // Which one is the corner: usually the one at the right
                // angle, facing the longest side; in a sheared code or one
                // seen at a steep slant any of the three may look like it.
                // Each is taken when it could be one (the score prefers the
                // right angle, the timing patterns decide).
                const int set[3] = {i, j, k};
                for (int corner = 0; corner < 3; ++corner) {
                    const int a = set[corner], b = set[(corner + 1) % 3], c = set[(corner + 2) % 3];
                    if (auto t = tripleWithCorner(f, a, b, c, d(a, b), d(a, c), m0, m1))
                        out.push_back(*t);
                }
            }
    const auto better = [](const FinderTriple& x, const FinderTriple& y) { return x.score < y.score; };
    if (out.size() > kTimingChecks) {
        std::nth_element(out.begin(), out.begin() + kTimingChecks, out.end(), better);
        out.resize(kTimingChecks);
    }
    std::sort(out.begin(), out.end(), better);
    return out;
}

// Which triples show both timing lines. Module sizes of each finder along
// the line to each other one come from its width that way (a slanted or
// sheared finder is wider one way than the other), measured when first
// needed.
std::vector<char> timingLinesShow(const BinaryImage& img, const std::vector<FinderPattern>& f,
                                  const std::vector<FinderTriple>& triples)
{
    const int n = int(f.size());
    std::vector<double> along(size_t(n) * size_t(n), -1);
    auto moduleAlong = [&](int i, int j) {
        double& m = along[size_t(i) * n + j];
        if (m < 0) {
            const double w = finderWidthAlong(img, f[size_t(i)].center, unit(f[size_t(j)].center - f[size_t(i)].center),
                                              f[size_t(i)].moduleSize);
            m = w > 0 ? w / 7 : f[size_t(i)].moduleSize;
        }
        return m;
    };
    std::vector<char> plausible(triples.size());
    for (size_t i = 0; i < triples.size(); ++i) {
        const int a = triples[i].topLeft, b = triples[i].topRight, c = triples[i].bottomLeft;
        plausible[i] = timingLineAlternates(img, f[size_t(a)].center, f[size_t(b)].center, f[size_t(c)].center,
                                            moduleAlong(a, b), moduleAlong(b, a), moduleAlong(a, c)) &&
                       timingLineAlternates(img, f[size_t(a)].center, f[size_t(c)].center, f[size_t(b)].center,
                                            moduleAlong(a, c), moduleAlong(c, a), moduleAlong(a, b));
    }
    return plausible;
}

}  // namespace

std::vector<FinderTriple> groupFinderPatterns(const BinaryImage& img, const std::vector<FinderPattern>& f,
                                              size_t maxTriples)
{
    const std::vector<FinderTriple> triples = shapedTriples(f);
    const std::vector<char> plausible = timingLinesShow(img, f, triples);
    // The plausible ones, then a few regular others in case blur or a tilt
    // spoilt the cheap look at a real code's timing patterns (an irregular
    // shape is only tried when its timing patterns are there).
    std::vector<FinderTriple> ordered;
    ordered.reserve(triples.size());
    for (size_t i = 0; i < triples.size(); ++i)
        if (plausible[i])
            ordered.push_back(triples[i]);
    size_t others = 0;
    for (size_t i = 0; i < triples.size() && others < kUncheckedTriples; ++i)
        if (!plausible[i] && triples[i].regular) {
            ordered.push_back(triples[i]);
            ++others;
        }
    if (ordered.size() > maxTriples)
        ordered.resize(maxTriples);
    return ordered;
}

}  // namespace qr
