#include "qrcode/decoder/FinderOutline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qr {

namespace {

constexpr int kRays = 32;
constexpr double kStep = 0.5;  // pixels along a ray

// Where the ray from c along dir leaves the dark ring (the third change of
// colour from the dark centre outwards), sub-pixel from the grey values;
// negative when not found within maxLength.
double outerEdge(const BinaryImage& img, PointF c, PointF dir, double maxLength)
{
    const GreyImageView& g = img.grey;
    int changes = 0;
    bool prevDark = true;
    double prevT = 0;
    float prevV = 0;
    int prevThr = 0;
    for (double t = 0; t <= maxLength; t += kStep) {
        const PointF p = c + dir * t;
        if (p.x < 0 || p.y < 0 || p.x >= g.width || p.y >= g.height)
            return -1;
        const float v = g.interpolate(p.x, p.y);
        const int thr = img.threshold(int(p.x), int(p.y));
        const bool d = v < thr;
        if (t == 0 && !d)
            return -1;
        if (d != prevDark) {
            if (++changes == 3) {
                // Grey crossing of the threshold between the two samples.
                const double level = (prevThr + thr) / 2.0;
                const double span = v - prevV;
                double a = span != 0 ? (level - prevV) / span : 0.5;
                a = std::clamp(a, 0.0, 1.0);
                return prevT + a * (t - prevT);
            }
            prevDark = d;
        }
        prevT = t;
        prevV = v;
        prevThr = thr;
    }
    return -1;
}

PointF unitOf(PointF v)
{
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? v * (1 / l) : PointF{1, 0};
}

// z of a x b: positive when b lies clockwise of a on screen (y down).
double crossZ(PointF a, PointF b)
{
    return a.x * b.y - a.y * b.x;
}

struct Line {
    PointF point;  // on the line
    PointF dir;    // unit
};

// Total least squares line through the points.
std::optional<Line> fitLine(const std::vector<PointF>& pts)
{
    if (pts.size() < 3)
        return std::nullopt;
    PointF c{0, 0};
    for (const PointF& p : pts)
        c = c + p;
    c = c * (1.0 / double(pts.size()));
    double sxx = 0, sxy = 0, syy = 0;
    for (const PointF& p : pts) {
        const double dx = p.x - c.x, dy = p.y - c.y;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return Line{c, {std::cos(angle), std::sin(angle)}};
}

double distanceToLine(const Line& l, PointF p)
{
    const PointF d = p - l.point;
    return std::fabs(d.x * l.dir.y - d.y * l.dir.x);
}

std::optional<PointF> intersect(const Line& a, const Line& b)
{
    const double den = a.dir.x * b.dir.y - a.dir.y * b.dir.x;
    if (std::fabs(den) < 0.2)  // closer than ~12 degrees: no corner
        return std::nullopt;
    const PointF d = b.point - a.point;
    const double s = (d.x * b.dir.y - d.y * b.dir.x) / den;
    return a.point + a.dir * s;
}

}  // namespace

FinderEdges traceFinderEdges(const BinaryImage& img, const FinderPattern& f)
{
    // The module size is the pattern's narrowest width over seven: seen at a
    // slant, the pattern reaches much further in the other direction.
    const double ms = f.moduleSize;
    const double maxLength = 11 * ms + 2;
    FinderEdges e;
    // The ray directions, worked out once.
    static const std::array<PointF, kRays> directions = [] {
        std::array<PointF, kRays> d;
        for (int i = 0; i < kRays; ++i)
            d[size_t(i)] = {std::cos(2 * M_PI * i / kRays), std::sin(2 * M_PI * i / kRays)};
        return d;
    }();
    for (int i = 0; i < kRays; ++i) {
        const PointF dir = directions[size_t(i)];
        const double t = outerEdge(img, f.center, dir, maxLength);
        if (t < 2.5 * ms || t > 11 * ms)
            continue;
        e.points.push_back(f.center + dir * t);
        e.directions.push_back(dir);
    }
    return e;
}

std::optional<FinderOutline> fitFinderOutline(const FinderEdges& e, const FinderPattern& f, PointF ex, PointF ey)
{
    const double ms = f.moduleSize;
    const std::vector<PointF>& edge = e.points;
    const std::vector<PointF>& rayDir = e.directions;
    if (edge.size() < kRays / 2)
        return std::nullopt;
    // Sides top, right, bottom, left, each seen from the centre between two
    // corners: top between top-left (-ex - ey) and top-right (ex - ey), and
    // so on round. The axes need not be square to each other (a code seen
    // at a slant, or sheared). First assignment by those directions,
    // leaving out rays near a corner; then twice by distance to the fitted
    // lines.
    const PointF cornerDir[4] = {unitOf((ex + ey) * -1), unitOf(ex - ey), unitOf(ex + ey), unitOf(ey - ex)};
    std::vector<PointF> sides[4];
    const double nearCorner = std::sin(12 * M_PI / 180);
    for (size_t i = 0; i < edge.size(); ++i) {
        const PointF d = rayDir[i];
        for (int k = 0; k < 4; ++k) {
            const PointF a = cornerDir[k], b = cornerDir[(k + 1) % 4];
            // Strictly inside the sector from a to b, clear of both ends
            // (the corners turn the other way round in a mirrored code).
            const double turn = crossZ(a, b) >= 0 ? 1 : -1;
            if (turn * crossZ(a, d) > nearCorner && turn * crossZ(d, b) > nearCorner &&
                d.x * (a.x + b.x) + d.y * (a.y + b.y) > 0) {
                sides[k].push_back(edge[i]);
                break;
            }
        }
    }
    std::optional<Line> lines[4];
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 4; ++k) {
            lines[k] = fitLine(sides[k]);
            if (!lines[k])
                return std::nullopt;
        }
        if (round == 2)
            break;
        for (auto& s : sides)
            s.clear();
        const double tolerance = std::max(1.0, 0.35 * ms);
        for (const PointF& p : edge) {
            int best = -1;
            double bestDist = tolerance;
            for (int k = 0; k < 4; ++k) {
                const double d = distanceToLine(*lines[k], p);
                if (d < bestDist) {
                    bestDist = d;
                    best = k;
                }
            }
            // Points near a corner fit two lines: leave them out.
            int near = 0;
            for (int k = 0; k < 4; ++k)
                near += distanceToLine(*lines[k], p) < tolerance;
            if (best >= 0 && near == 1)
                sides[best].push_back(p);
        }
    }
    // Corners: top-left (top, left), top-right (top, right), bottom-left
    // (bottom, left), bottom-right (bottom, right).
    const int pairs[4][2] = {{0, 3}, {0, 1}, {2, 3}, {2, 1}};
    FinderOutline out;
    for (int c = 0; c < 4; ++c) {
        const auto p = intersect(*lines[pairs[c][0]], *lines[pairs[c][1]]);
        if (!p)
            return std::nullopt;
        out.corners[size_t(c)] = *p;
    }
    // Sanity: the corners lie about 3.5 * sqrt(2) modules from the centre
    // (further along a slant), on the side that their names say.
    const PointF expect[4] = {cornerDir[0], cornerDir[1], cornerDir[3], cornerDir[2]};
    for (int c = 0; c < 4; ++c) {
        const PointF d = out.corners[size_t(c)] - f.center;
        const double r = std::hypot(d.x, d.y);
        if (r < 2.5 * ms || r > 14 * ms)
            return std::nullopt;
        if (d.x * expect[c].x + d.y * expect[c].y < 0.35 * r)
            return std::nullopt;
    }
    return out;
}

}  // namespace qr
