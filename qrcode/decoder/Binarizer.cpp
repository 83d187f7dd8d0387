#include "qrcode/decoder/Binarizer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qr {

float GreyImageView::interpolate(double x, double y) const
{
    // Fixed point, 8 fraction bits; clamped to the pixel centres at the edges
    // (before the conversion, so far-off or NaN points stay defined).
    const double cx = std::clamp((x - 0.5) * 256, 0.0, double((width - 1) * 256));
    const double cy = std::clamp((y - 0.5) * 256, 0.0, double((height - 1) * 256));
    const int fx = cx == cx ? int(cx) : 0, fy = cy == cy ? int(cy) : 0;
    const int x0 = fx >> 8, y0 = fy >> 8, ax = fx & 255, ay = fy & 255;
    const int dx = x0 + 1 < width ? 1 : 0;
    const size_t dy = y0 + 1 < height ? size_t(stride) : 0;
    const uint8_t* p = data + size_t(y0) * size_t(stride) + x0;
    const int top = p[0] * (256 - ax) + p[dx] * ax;
    const int bottom = p[dy] * (256 - ax) + p[dy + dx] * ax;
    return float(top * (256 - ay) + bottom * ay) * (1.0f / 65536);
}

namespace {

constexpr int kNear = 2;  // 5 x 5 blocks: the local neighbourhood
constexpr int kWide = 5;  // 11 x 11 blocks: the context of flat areas
constexpr int kMinContrast = 24;
constexpr int kMaxContrast = 64;

struct BlockStats {
    std::vector<uint8_t> min, max, mean;
};

// Min, max and pixel sum of the blocks across the rows y0..y0+rows-1.
void blockRowStats(const GreyImageView& g, int y0, int rows, uint8_t* mn, uint8_t* mx, uint32_t* sum)
{
    static_assert(BinaryImage::kBlock == 16, "one 16-byte register per block");
    const int w = g.width, B = BinaryImage::kBlock;
    const uint8_t* base = g.data + size_t(y0) * size_t(g.stride);
    const size_t stride = size_t(g.stride);
    int x = 0, b = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= w; x += 16, ++b) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + x));
        __m128i vmin = v, vmax = v, vsum = _mm_sad_epu8(v, zero);
        for (int r = 1; r < rows; ++r) {
            v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + size_t(r) * stride + x));
            vmin = _mm_min_epu8(vmin, v);
            vmax = _mm_max_epu8(vmax, v);
            vsum = _mm_add_epi64(vsum, _mm_sad_epu8(v, zero));
        }
        // Fold the sixteen bytes into the lowest one.
        vmin = _mm_min_epu8(vmin, _mm_srli_si128(vmin, 8));
        vmin = _mm_min_epu8(vmin, _mm_srli_si128(vmin, 4));
        vmin = _mm_min_epu8(vmin, _mm_srli_si128(vmin, 2));
        vmin = _mm_min_epu8(vmin, _mm_srli_si128(vmin, 1));
        vmax = _mm_max_epu8(vmax, _mm_srli_si128(vmax, 8));
        vmax = _mm_max_epu8(vmax, _mm_srli_si128(vmax, 4));
        vmax = _mm_max_epu8(vmax, _mm_srli_si128(vmax, 2));
        vmax = _mm_max_epu8(vmax, _mm_srli_si128(vmax, 1));
        mn[b] = uint8_t(_mm_cvtsi128_si32(vmin));
        mx[b] = uint8_t(_mm_cvtsi128_si32(vmax));
        sum[b] = uint32_t(_mm_cvtsi128_si32(vsum)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(vsum, 8)));
    }
#endif
    for (; x < w; x += B, ++b) {
        const int x1 = std::min(w, x + B);
        uint8_t a = 255, c = 0;
        uint32_t s = 0;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* p = base + size_t(r) * stride;
            for (int i = x; i < x1; ++i) {
                a = std::min(a, p[i]);
                c = std::max(c, p[i]);
                s += p[i];
            }
        }
        mn[b] = a;
        mx[b] = c;
        sum[b] = s;
    }
}

BlockStats blockStats(const GreyImageView& g, int bx, int by)
{
    const int w = g.width, h = g.height, B = BinaryImage::kBlock;
    BlockStats s;
    s.min.resize(size_t(bx) * by);
    s.max.resize(size_t(bx) * by);
    s.mean.resize(size_t(bx) * by);
    std::vector<uint32_t> sums(static_cast<size_t>(bx));
    for (int br = 0; br < by; ++br) {
        const int y0 = br * B, rows = std::min(h, y0 + B) - y0;
        const size_t i0 = size_t(br) * bx;
        blockRowStats(g, y0, rows, &s.min[i0], &s.max[i0], sums.data());
        const int full = rows == B ? w / B : 0;  // blocks of 64 pixels
        for (int bc = 0; bc < full; ++bc)
            s.mean[i0 + bc] = uint8_t(sums[bc] >> (2 * BinaryImage::kBlockShift));
        for (int bc = full; bc < bx; ++bc) {
            const int cols = std::min(w, (bc + 1) * B) - bc * B;
            s.mean[i0 + bc] = uint8_t(sums[bc] / unsigned(rows * cols));
        }
    }
    return s;
}

// The value below which a quarter of the block ranges (max - min) lie.
int lowerQuartile(const BlockStats& s)
{
    // Four histograms: long runs of equal ranges would otherwise wait on
    // each other's increments.
    unsigned part[4][256] = {};
    const size_t n = s.min.size();
    for (size_t i = 0; i < n; ++i)
        ++part[i & 3][s.max[i] - s.min[i]];
    const size_t target = n / 4;
    size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += part[0][v] + part[1][v] + part[2][v] + part[3][v];
        if (seen > target)
            return v;
    }
    return 255;
}

// The range a block must span to hold an edge: clearly above what the
// frame's noise alone spans (most of a frame is plain surface, so the lower
// quartile of the block ranges is noise), and at least kMinContrast.
int contrastNeeded(int noiseRange)
{
    return std::clamp(noiseRange + noiseRange / 4 + 8, kMinContrast, kMaxContrast);
}

// Sums over the (2r+1)^2 windows of blocks, clamped at the frame's edges:
// running sums along rows, then down columns.
std::vector<uint32_t> windowSums(const std::vector<uint16_t>& v, int bx, int by, int r)
{
    std::vector<uint32_t> h(v.size());
    for (int y = 0; y < by; ++y) {
        const uint16_t* m = &v[size_t(y) * bx];
        uint32_t* o = &h[size_t(y) * bx];
        uint32_t run = 0;
        for (int x = 0; x < std::min(r, bx); ++x)
            run += m[x];
        for (int x = 0; x < bx; ++x) {
            if (x + r < bx)
                run += m[x + r];
            if (x - r - 1 >= 0)
                run -= m[x - r - 1];
            o[x] = run;
        }
    }
    std::vector<uint32_t> out(v.size(), 0);
    for (int y = 0; y < by; ++y) {
        uint32_t* o = &out[size_t(y) * bx];
        for (int k = std::max(0, y - r); k <= std::min(by - 1, y + r); ++k) {
            const uint32_t* a = &h[size_t(k) * bx];
            for (int x = 0; x < bx; ++x)
                o[x] += a[x];
        }
    }
    return out;
}

// The lightest and darkest pixel of the edge blocks in each (2r+1)^2 window
// of blocks (0 and 255 where the window holds none): running along rows,
// then down columns.
void windowExtremes(const BlockStats& s, const std::vector<uint16_t>& edge, int bx, int by, int r,
                    std::vector<uint8_t>& high, std::vector<uint8_t>& low)
{
    std::vector<uint8_t> rowHigh(high.size()), rowLow(low.size());
    for (int y = 0; y < by; ++y)
        for (int x = 0; x < bx; ++x) {
            uint8_t a = 0, b = 255;
            for (int k = std::max(0, x - r); k <= std::min(bx - 1, x + r); ++k) {
                const size_t j = size_t(y) * bx + k;
                if (edge[j]) {
                    a = std::max(a, s.max[j]);
                    b = std::min(b, s.min[j]);
                }
            }
            rowHigh[size_t(y) * bx + x] = a;
            rowLow[size_t(y) * bx + x] = b;
        }
    for (int y = 0; y < by; ++y)
        for (int x = 0; x < bx; ++x) {
            uint8_t a = 0, b = 255;
            for (int k = std::max(0, y - r); k <= std::min(by - 1, y + r); ++k) {
                a = std::max(a, rowHigh[size_t(k) * bx + x]);
                b = std::min(b, rowLow[size_t(k) * bx + x]);
            }
            high[size_t(y) * bx + x] = a;
            low[size_t(y) * bx + x] = b;
        }
}

int windowArea(int x, int y, int bx, int by, int r)
{
    return (std::min(bx - 1, x + r) - std::max(0, x - r) + 1) * (std::min(by - 1, y + r) - std::max(0, y - r) + 1);
}

}  // namespace

namespace {

// Every pixel against its block's threshold, sixteen at a time.
void binarizePixels(BinaryImage& out)
{
    const GreyImageView& g = out.grey;
    const int w = g.width, h = g.height, B = BinaryImage::kBlock;
    out.bits.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = g.data + size_t(y) * size_t(g.stride);
        const uint8_t* t = out.thresholds.data() + size_t(y >> BinaryImage::kBlockShift) * size_t(out.blocksX);
        uint8_t* o = out.bits.data() + size_t(y) * size_t(w);
        int x = 0;
#if defined(__SSE2__)
        const __m128i one = _mm_set1_epi8(1);
        for (; x + B <= w; x += B) {
            // Dark where the threshold exceeds the grey: the saturated
            // difference is then above 0.
            const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
            const __m128i thr = _mm_set1_epi8(char(t[x >> BinaryImage::kBlockShift]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), _mm_min_epu8(_mm_subs_epu8(thr, grey), one));
        }
#endif
        for (; x < w; ++x)
            o[x] = p[x] < t[x >> BinaryImage::kBlockShift] ? 1 : 0;
    }
}

}  // namespace

BinaryImage binarize(const GreyImageView& g)
{
    BinaryImage out;
    binarize(g, out);
    return out;
}

void binarize(const GreyImageView& g, BinaryImage& out)
{
    out.grey = g;
    out.flat = true;
    out.blocksX = out.blocksY = 0;
    const int w = g.width, h = g.height, B = BinaryImage::kBlock;
    if (!g.data || w <= 0 || h <= 0)
        return;
    const int bx = (w + B - 1) / B, by = (h + B - 1) / B;
    out.blocksX = bx;
    out.blocksY = by;
    const BlockStats s = blockStats(g, bx, by);
    const size_t n = s.min.size();
    const int needed = contrastNeeded(lowerQuartile(s));
    // Blocks that hold an edge.
    std::vector<uint16_t> edge(n), mid(n);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        const bool e = s.max[i] - s.min[i] >= needed;
        edge[i] = e;
        mid[i] = e ? uint16_t((s.min[i] + s.max[i] + 1) / 2) : 0;
        any |= e;
    }
    if (!any)
        return;
    out.flat = false;

    // A block near edges takes the level halfway between the darkest and the
    // lightest pixel of the edge blocks around it: unlike the plain mean it
    // does not drift towards the background at a code's border, it follows
    // uneven light, and in a blurred picture it stays halfway between the
    // darks and lights that the code's large areas still reach (the blocks'
    // own mid-levels would lie nearer the light near a quiet zone, where
    // blur keeps a block's darkest pixel from full dark). Where the mean of
    // those mid-levels lies lower, it takes that: a light gap of a pixel or
    // two between dark areas (a tight quiet zone, a blot beside a finder)
    // never reaches the window's lightest level.
    const std::vector<uint32_t> edges = windowSums(edge, bx, by, kNear);
    const std::vector<uint32_t> mids = windowSums(mid, bx, by, kNear);
    std::vector<uint8_t> high(n), low(n);
    windowExtremes(s, edge, bx, by, kNear, high, low);
    std::vector<uint32_t> wide;  // window sums of block means, when needed
    // Divisions by window counts as multiplications.
    float inverse[(2 * kWide + 1) * (2 * kWide + 1) + 1];
    inverse[0] = 0;
    for (int k = 1; k < int(std::size(inverse)); ++k)
        inverse[k] = 1.0f / float(k);
    out.thresholds.resize(n);
    for (int y = 0; y < by; ++y)
        for (int x = 0; x < bx; ++x) {
            const size_t i = size_t(y) * bx + x;
            if (edges[i]) {
                const int halfway = (high[i] + low[i] + 1) / 2;
                const int meanMid = int(float(mids[i]) * inverse[edges[i]]);
                out.thresholds[i] = uint8_t(std::min(halfway, meanMid));
                continue;
            }
            // No edge around: dark only inside something clearly darker than
            // its wide surroundings (a large dark module), else light.
            if (wide.empty())
                wide = windowSums(std::vector<uint16_t>(s.mean.begin(), s.mean.end()), bx, by, kWide);
            const int wideMean = int(float(wide[i]) * inverse[windowArea(x, y, bx, by, kWide)]);
            out.thresholds[i] = s.mean[i] + needed / 2 < wideMean ? uint8_t(wideMean) : 0;
        }
    binarizePixels(out);
}

}  // namespace qr
