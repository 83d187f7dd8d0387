#include "qrcode/decoder/FinderTriples.h"

#include <algorithm>
#include <cmath>

namespace qr {

namespace {

constexpr double kMaxModuleRatio = 2.0;
constexpr double kMaxLegRatio = 1.8;
constexpr double kMaxCos = 0.5;
// Centre distance of the finders in modules: 14 (version 1) to 170 (version 40).
constexpr double kMinLegModules = 10;
constexpr double kMaxLegModules = 200;

}  // namespace

std::vector<FinderTriple> groupFinderPatterns(const std::vector<FinderPattern>& f, size_t maxTriples) {
    std::vector<FinderTriple> out;
    const int n = int(f.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double m0 = std::min({f[i].moduleSize, f[j].moduleSize, f[k].moduleSize});
                const double m1 = std::max({f[i].moduleSize, f[j].moduleSize, f[k].moduleSize});
                if (m1 > m0 * kMaxModuleRatio)
                    continue;
                // The corner at the right angle faces the longest side.
                const double dij = distance(f[i].center, f[j].center);
                const double dik = distance(f[i].center, f[k].center);
                const double djk = distance(f[j].center, f[k].center);
                int a, b, c;
                if (djk >= dij && djk >= dik) {
                    a = i, b = j, c = k;
                } else if (dik >= dij) {
                    a = j, b = i, c = k;
                } else {
                    a = k, b = i, c = j;
                }
                const PointF u = f[b].center - f[a].center, v = f[c].center - f[a].center;
                const double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
                if (lu <= 0 || lv <= 0)
                    continue;
                const double legRatio = std::max(lu, lv) / std::min(lu, lv);
                if (legRatio > kMaxLegRatio)
                    continue;
                const double cosA = (u.x * v.x + u.y * v.y) / (lu * lv);
                if (std::fabs(cosA) > kMaxCos)
                    continue;
                const double ms = (f[a].moduleSize + f[b].moduleSize + f[c].moduleSize) / 3;
                const double legModules = (lu + lv) / (2 * ms);
                if (legModules < kMinLegModules || legModules > kMaxLegModules)
                    continue;
                FinderTriple t;
                t.topLeft = a;
                // Upright, top-right follows top-left clockwise (y points down).
                if (cross(f[a].center, f[b].center, f[c].center) > 0) {
                    t.topRight = b;
                    t.bottomLeft = c;
                } else {
                    t.topRight = c;
                    t.bottomLeft = b;
                }
                // Shape, then how firmly each pattern was seen: the rows
                // through a real one's 3-module centre nearly all confirm it,
                // and it stands in light; data that mimics one rarely does
                // either.
                auto doubt = [](const FinderPattern& p) {
                    const double seen = std::min(1.0, p.hits / (2.5 * p.moduleSize));
                    return (1 - seen) + 0.5 * (1.0 - double(p.clear) / p.hits);
                };
                t.score = std::fabs(cosA) + 0.5 * std::log(legRatio) + 0.3 * std::log(m1 / m0) +
                          (doubt(f[i]) + doubt(f[j]) + doubt(f[k])) / 3;
                out.push_back(t);
            }
    std::sort(out.begin(), out.end(), [](const FinderTriple& x, const FinderTriple& y) { return x.score < y.score; });
    if (out.size() > maxTriples)
        out.resize(maxTriples);
    return out;
}

}  // namespace qr
