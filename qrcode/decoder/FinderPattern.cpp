#include "qrcode/decoder/FinderPattern.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qr {

namespace {

// With m = total / 7: the outer four within 0.4 m .. 1.8 m, the centre
// within 1.9 m .. 4.4 m; in integers, every run times 70 against the total
// times ten times those factors.
// Without branches but the last: in noise and texture the outcome of each
// comparison is a coin toss, which a branch would pay for.
inline bool finderRatio(const int runs[5])
{
    const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    const int lo = 4 * total, hi = 18 * total;
    const int a = 70 * runs[0], b = 70 * runs[1], c = 70 * runs[2], d = 70 * runs[3], e = 70 * runs[4];
    const bool ok = (total >= 7) & (a >= lo) & (a <= hi) & (b >= lo) & (b <= hi) & (d >= lo) & (d <= hi) & (e >= lo) &
                    (e <= hi) & (c >= 19 * total) & (c <= 44 * total);
    return ok;
}

}  // namespace

bool looksLikeFinderRuns(const int runs[5])
{
    return finderRatio(runs);
}

namespace {

constexpr int kMaxSightings = 400;

// Unit vectors at 0, 45, 90 ... 315 degrees.
constexpr double kHalfRoot2 = 0.70710678118654752;
constexpr PointF kEight[8] = {{1, 0},  {kHalfRoot2, kHalfRoot2},   {0, 1},  {-kHalfRoot2, kHalfRoot2},
                              {-1, 0}, {-kHalfRoot2, -kHalfRoot2}, {0, -1}, {kHalfRoot2, -kHalfRoot2}};

// The runs crossing (x, y) along the step (dx, dy): the dark run holding
// (x, y), then light and dark outwards on both sides, each at most maxRun
// steps. Gives the five lengths and where the middle run's centre lies,
// in steps from (x, y). With `beyond`, also the shorter of the two light
// runs that follow outside (followed at most beyondLimit steps; the frame's
// edge counts as light).
// With skipSpecks a single pixel of the other colour inside a run is taken
// for noise, not for a run of its own.
bool crossRuns(const BinaryImage& img, int x, int y, int dx, int dy, int maxRun, bool skipSpecks, int runs[5],
               double* centerOffset, int* beyond = nullptr, int beyondLimit = 0, bool* sawSpeck = nullptr)
{
    const int w = img.width(), h = img.height();
    auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < w && py < h; };
    if (!inside(x, y))
        return false;
    // A slanted pattern's centre may sit a pixel or two aside.
    int shift = 0;
    if (!img.dark(x, y)) {
        for (int s : {1, -1, 2, -2})
            if (inside(x + s * dx, y + s * dy) && img.dark(x + s * dx, y + s * dy)) {
                shift = s;
                break;
            }
        if (shift == 0)
            return false;
        x += shift * dx;
        y += shift * dy;
    }
    int back[3] = {0, 0, 0}, fwd[3] = {0, 0, 0};
    for (int side = 0; side < 2; ++side) {
        const int sx = side == 0 ? -dx : dx, sy = side == 0 ? -dy : dy;
        int* c = side == 0 ? back : fwd;
        int px = x, py = y;
        bool wantDark = true;
        for (int run = 0; run < 3; ++run) {
            for (;;) {
                while (inside(px, py) && img.dark(px, py) == wantDark && c[run] <= maxRun) {
                    ++c[run];
                    px += sx;
                    py += sy;
                }
                const int nx = px + sx, ny = py + sy;
                if (sawSpeck && inside(px, py) && inside(nx, ny) && img.dark(nx, ny) == wantDark)
                    *sawSpeck = true;  // one pixel of the other colour, then this run again
                if (!skipSpecks || c[run] == 0 || c[run] > maxRun || !inside(nx, ny) || img.dark(nx, ny) != wantDark)
                    break;
                ++c[run];  // step over the speck
                px = nx;
                py = ny;
            }
            if (c[run] == 0 || c[run] > maxRun)
                return false;
            if (!inside(px, py) && run < 2)
                return false;
            wantDark = !wantDark;
        }
        if (beyond) {
            int light = 0;
            while (light < beyondLimit && (!inside(px, py) || !img.dark(px, py))) {
                ++light;
                px += sx;
                py += sy;
            }
            *beyond = side == 0 ? light : std::min(*beyond, light);
        }
    }
    runs[0] = back[2];
    runs[1] = back[1];
    runs[2] = back[0] + fwd[0] - 1;
    runs[3] = fwd[1];
    runs[4] = fwd[2];
    *centerOffset = shift + (fwd[0] - back[0]) / 2.0;
    return true;
}

int total(const int runs[5])
{
    return runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
}

// crossRuns that also needs the finder ratio; when the plain walk misses it,
// met a lone pixel inside a run, and modules are large enough (a row total
// of 21 pixels: 3 pixels a module, or 2 turned 45 degrees) for such a pixel
// to be noise, once more stepping over those specks.
bool crossCheck(const BinaryImage& img, int x, int y, int dx, int dy, int rowTotal, int runs[5], double* centerOffset,
                int* beyond = nullptr, int beyondLimit = 0)
{
    const int maxRun = rowTotal * 2;
    bool speck = false;
    if (crossRuns(img, x, y, dx, dy, maxRun, false, runs, centerOffset, beyond, beyondLimit, &speck) &&
        looksLikeFinderRuns(runs))
        return true;
    return speck && rowTotal >= 21 &&
           crossRuns(img, x, y, dx, dy, maxRun, true, runs, centerOffset, beyond, beyondLimit) &&
           looksLikeFinderRuns(runs);
}

// Confirms a row sighting centred at (cx, y) and refines it.
// Columns whose cross-check failed, each with the dark run it started in:
// the rows below that meet the same column within that run would walk the
// same runs (texture with long vertical strokes offers row after row of it).
class FailedColumns {
public:
    bool covers(int x, int y, int rowTotal) const
    {
        for (const Entry& e : entries_)
            if (e.x == x && y >= e.top && y <= e.bottom && rowTotal * 10 >= e.rowTotal * 9 &&
                rowTotal * 10 <= e.rowTotal * 11)
                return true;
        return false;
    }
    void add(const BinaryImage& img, int x, int y, int rowTotal)
    {
        if (!img.dark(x, y))
            return;
        int bottom = y;
        while (bottom + 1 < img.height() && img.dark(x, bottom + 1))
            ++bottom;
        // Drop the runs that the scan has left behind.
        size_t keep = 0;
        for (const Entry& e : entries_)
            if (e.bottom >= y)
                entries_[keep++] = e;
        entries_.resize(keep);
        entries_.push_back({x, y, bottom, rowTotal});
    }

private:
    struct Entry {
        int x, top, bottom, rowTotal;
    };
    std::vector<Entry> entries_;
};

bool confirm(const BinaryImage& img, double cx, int y, int rowTotal, FinderPattern& out, FailedColumns& failed)
{
    int runs[5];
    double off;
    // Column through the row's centre.
    int colBeyond = 0;
    const int beyondLimit = (rowTotal + 13) / 14;  // half a module
    if (failed.covers(int(cx), y, rowTotal))
        return false;
    if (!crossCheck(img, int(cx), y, 0, 1, rowTotal, runs, &off, &colBeyond, beyondLimit)) {
        failed.add(img, int(cx), y, rowTotal);
        return false;
    }
    const int colTotal = total(runs);
    if (colTotal * 3 < rowTotal || colTotal > rowTotal * 3)
        return false;
    const double cy = y + 0.5 + off;
    // Row again through the refined centre (a slanted pattern may not show
    // the ratio there: then the first row stands).
    int rowTotal2 = rowTotal;
    double cx2 = cx;
    int rowBeyond = 0;
    if (crossCheck(img, int(cx), int(cy), 1, 0, rowTotal, runs, &off, &rowBeyond, beyondLimit)) {
        rowTotal2 = total(runs);
        cx2 = int(cx) + 0.5 + off;
    } else {
        rowBeyond = beyondLimit;  // judged by the column alone
    }
    // One of the diagonals.
    double best = std::min(rowTotal2, colTotal);
    bool diagonal = false;
    for (int dy : {1, -1}) {
        if (crossCheck(img, int(cx2), int(cy), 1, dy, rowTotal, runs, &off)) {
            const double len = total(runs) * std::sqrt(2.0);
            if (len * 2 >= best && len <= best * 2.5) {
                diagonal = true;
                best = std::min(best, len);
            }
        }
    }
    if (!diagonal)
        return false;
    // The centre square is dark all round its middle: a 3 x 3 module square
    // holds a disc of 1.5 modules whatever its turn, and still one of half a
    // module under a steep tilt. Texture that mimics the runs rarely is.
    const double m = std::min(rowTotal2, colTotal) / 7.0;
    const double r = std::max(1.0, 0.5 * m);
    int misses = 0;
    for (int k = 0; k < 8; ++k) {
        const int px = int(std::floor(cx2 + r * kEight[k].x)), py = int(std::floor(cy + r * kEight[k].y));
        if (px < 0 || py < 0 || px >= img.width() || py >= img.height() || !img.dark(px, py))
            ++misses;
    }
    if (misses > 1)
        return false;
    out.center = {cx2, cy};
    // The shortest chord is the one nearest to the code's own axes.
    out.moduleSize = best / 7.0;
    out.hits = 1;
    // A finder pattern stands in light (separator, quiet zone) on all sides;
    // a look-alike in the data mostly touches dark modules.
    out.clear = colBeyond >= beyondLimit && rowBeyond >= beyondLimit ? 1 : 0;
    return true;
}

// The patterns found so far; sightings come row by row, so only those seen
// in the last rows (the active ones) can take a new one.
struct Sightings {
    std::vector<FinderPattern> found;
    std::vector<int> lastRow;    // per pattern
    std::vector<size_t> active;  // indices

    void add(const FinderPattern& p, int y)
    {
        size_t keep = 0;
        for (size_t k = 0; k < active.size(); ++k) {
            const size_t i = active[k];
            // Rows through one pattern's centre lie within its three centre
            // modules; a gap of a few failing rows is allowed for.
            if (y - lastRow[i] <= int(4 * found[i].moduleSize) + 3)
                active[keep++] = i;
        }
        active.resize(keep);
        for (size_t i : active) {
            FinderPattern& f = found[i];
            const double ms = std::min(f.moduleSize, p.moduleSize);
            const double reach = std::max(2.0, 1.5 * ms);
            const double dx = f.center.x - p.center.x, dy = f.center.y - p.center.y;
            if (dx * dx + dy * dy < reach * reach && std::max(f.moduleSize, p.moduleSize) < 1.6 * ms) {
                const double n = f.hits;
                f.center = (f.center * n + p.center) * (1.0 / (n + 1));
                f.moduleSize = (f.moduleSize * n + p.moduleSize) / (n + 1);
                ++f.hits;
                f.clear += p.clear;
                lastRow[i] = y;
                return;
            }
        }
        if (found.size() < kMaxSightings) {
            active.push_back(found.size());
            found.push_back(p);
            lastRow.push_back(y);
        }
    }
};

// A cheap look before the crosswise checks: through a finder pattern the
// rows a little above and below cross the same five runs, so the pixels
// there above and below each run's middle mostly have its colour. Pixel
// noise and fine texture that happen to give the runs on one row do not.
// starts: the six run boundaries; the first run is dark.
bool rowsAlongside(const BinaryImage& img, const int* starts, int y)
{
    const int total = starts[5] - starts[0];
    const int d = std::max(1, total / 14);  // half a module
    if (y - d < 0 || y + d >= img.height())
        return true;  // the crosswise checks decide at the frame's edge
    int misses = 0;
    for (int k = 0; k < 5; ++k) {
        const int x = (starts[k] + starts[k + 1]) / 2;
        const bool dark = k % 2 == 0;
        misses += (img.dark(x, y - d) != dark) + (img.dark(x, y + d) != dark);
        if (misses > 2)
            return false;
    }
    return true;
}

// Whether the dark ring stands in light all round: rays from the centre in
// eight directions each cross dark, light and dark and then come out into
// light, about as far out one way as the other, the rings in proportion. Stripes and grain that give
// the runs across them fail along them, both ways; a blot at one side of a
// real pattern spoils only a ray or two next to each other.
bool ringAllRound(const BinaryImage& img, const FinderPattern& f)
{
    const double reach = 11 * f.moduleSize + 2;
    double out[8];
    bool oddRings[8] = {};
    for (int k = 0; k < 8; ++k) {
        const double dx = kEight[k].x, dy = kEight[k].y;
        out[k] = -1;
        double change[3] = {};
        int changes = 0;
        bool prev = true;
        for (double t = 0.5; t <= reach; t += 0.5) {
            const int x = int(std::floor(f.center.x + dx * t)), y = int(std::floor(f.center.y + dy * t));
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) {
                if (changes == 2)
                    change[changes++] = t;  // the frame's edge is light
                break;
            }
            const bool d = img.dark(x, y);
            if (d != prev) {
                prev = d;
                change[changes] = t;
                if (++changes == 3)
                    break;
            }
        }
        if (changes < 3)
            continue;
        out[k] = change[2];
        // Along any ray from the centre of the squares (seen at any slant)
        // the rings' edges lie at 1.5, 2.5 and 3.5 parts of the same
        // length; blur narrows the light ring.
        oddRings[k] = change[0] < 0.15 * change[2] || change[0] > 0.7 * change[2] || change[1] < 0.45 * change[2] ||
                      change[1] > 0.93 * change[2];
    }
    // A ray is lost when it found no way out, went much further than the
    // others, or much further than the opposite one, and bad when lost or
    // its rings are out of proportion; a pattern passes with at most two bad
    // rays, never two opposite lost ones.
    double sorted[8];
    int found = 0;
    for (double t : out)
        if (t >= 0)
            sorted[found++] = t;
    if (found < 6)
        return false;
    for (int i = 1; i < found; ++i)
        for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j)
            std::swap(sorted[j - 1], sorted[j]);
    const double far = 2.5 * sorted[found / 2];
    // (A speck of noise in a ring puts its edges out of proportion on one
    // ray, and may on the opposite one too.)
    bool lost[8], bad[8];
    for (int k = 0; k < 8; ++k) {
        lost[k] = out[k] < 0 || out[k] > far;
        bad[k] = lost[k] || oddRings[k];
    }
    for (int k = 0; k < 4; ++k) {
        const double p = out[k], q = out[k + 4];
        if (!lost[k] && !lost[k + 4] && std::max(p, q) > 1.6 * std::min(p, q)) {
            const int longer = p > q ? k : k + 4;
            lost[longer] = bad[longer] = true;
        }
    }
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        if (lost[k] && lost[k + 4])
            return false;
        count += bad[k] + bad[k + 4];
    }
    return count <= 2;
}

}  // namespace

std::vector<FinderPattern> findFinderPatterns(const BinaryImage& img, int maxCount)
{
    Sightings sightings;
    std::vector<FinderPattern>& found = sightings.found;
    if (img.flat)
        return found;
    const int w = img.width(), h = img.height();
    std::vector<int> starts(size_t(w) + 1);
    FailedColumns failed;
    for (int y = 0; y < h; ++y) {
        const uint8_t* r = img.row(y);
        // Run starts along the row; runs alternate in colour from r[0].
        int n = 0;
        starts[n++] = 0;
        int x = 1;
#if defined(__SSE2__)
        for (; x + 16 <= w; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x - 1));
            unsigned changed = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) ^ 0xFFFFu;
            while (changed) {
                starts[n++] = x + __builtin_ctz(changed);
                changed &= changed - 1;
            }
        }
#endif
        for (; x < w; ++x)
            if (r[x] != r[x - 1])
                starts[n++] = x;
        starts[n] = w;
        for (int i = r[0] ? 0 : 1; i + 4 < n; i += 2) {
            const int runs[5] = {starts[i + 1] - starts[i], starts[i + 2] - starts[i + 1],
                                 starts[i + 3] - starts[i + 2], starts[i + 4] - starts[i + 3],
                                 starts[i + 5] - starts[i + 4]};
            if (!finderRatio(runs) || !rowsAlongside(img, starts.data() + i, y))
                continue;
            const double cx = (starts[i + 2] + starts[i + 3]) / 2.0;
            FinderPattern p;
            if (confirm(img, cx, y, total(runs), p, failed))
                sightings.add(p, y);
        }
    }
    // A pattern that only one row confirmed is texture: through a real one's
    // three centre modules several rows show it. So is one without light
    // round its ring.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const FinderPattern& f) { return f.hits < 2 || !ringAllRound(img, f); }),
                found.end());
    std::stable_sort(found.begin(), found.end(),
                     [](const FinderPattern& a, const FinderPattern& b) { return a.hits > b.hits; });
    if (int(found.size()) > maxCount)
        found.resize(size_t(maxCount));
    return std::move(found);
}

double finderWidthAlong(const BinaryImage& img, PointF c, PointF dir, double moduleSize)
{
    const int w = img.width(), h = img.height();
    const double limit = 7.0 * moduleSize + 4;
    double edge[2];
    for (int side = 0; side < 2; ++side) {
        const double sx = side ? dir.x : -dir.x, sy = side ? dir.y : -dir.y;
        // Dark centre, light ring, dark ring, then the light outside.
        int transitions = 0;
        bool prev = true;
        double t = 0;
        for (; t <= limit; t += 0.5) {
            const int px = int(std::floor(c.x + sx * t)), py = int(std::floor(c.y + sy * t));
            if (px < 0 || py < 0 || px >= w || py >= h)
                return 0;
            const bool d = img.dark(px, py);
            if (d != prev) {
                prev = d;
                if (++transitions == 3)
                    break;
            }
        }
        if (transitions < 3)
            return 0;
        edge[side] = t - 0.25;
    }
    return edge[0] + edge[1];
}

}  // namespace qr
