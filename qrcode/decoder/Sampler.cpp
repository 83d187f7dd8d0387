#include "qrcode/decoder/Sampler.h"

#include <algorithm>
#include <cmath>

namespace qr {

ModuleReader::ModuleReader(const GreyImageView& grey, const BinaryImage& binary, double moduleSize)
    : grey_(grey), binary_(binary), spread_(moduleSize >= 5 ? moduleSize * 0.22 : 0)
{
}

float ModuleReader::value(PointF p) const
{
    float v = grey_.interpolate(p.x, p.y);
    if (spread_ > 0) {
        const double s = spread_;
        v = (2 * v + grey_.interpolate(p.x - s, p.y - s) + grey_.interpolate(p.x + s, p.y - s) +
             grey_.interpolate(p.x - s, p.y + s) + grey_.interpolate(p.x + s, p.y + s)) /
            6;
    }
    return v;
}

float ModuleReader::margin(PointF p) const
{
    if (!inside(p))
        return 64;
    return value(p) - float(binary_.threshold(int(p.x), int(p.y)));
}

float ModuleReader::pointMargin(PointF p) const
{
    if (!inside(p))
        return 64;
    return grey(p) - float(binary_.threshold(int(p.x), int(p.y)));
}

bool ModuleReader::dark(PointF p) const
{
    if (!inside(p))
        return false;
    return value(p) < float(binary_.threshold(int(p.x), int(p.y)));
}

uint32_t sampleVersionBits(const ModuleReader& reader, const PerspectiveTransform& t, int dimension, bool lowerLeft)
{
    uint32_t bits = 0;
    for (int i = 0; i < 18; ++i) {
        const int a = i / 3, b = dimension - 11 + i % 3;
        const PointF module = lowerLeft ? PointF{a + 0.5, b + 0.5} : PointF{b + 0.5, a + 0.5};
        if (reader.dark(t.map(module)))
            bits |= 1u << i;
    }
    return bits;
}

double timingScore(const ModuleReader& reader, const PerspectiveTransform& t, int dimension, double enough)
{
    // Each line on its own: a guess that holds two true finders and a false
    // one still reads the line between the true ones well. Each module is
    // judged against its neighbour on the line, not against the threshold:
    // blur, thin dots and uneven light change how dark a timing module reads
    // but not that it reads darker than the light ones beside it.
    const int pairs = dimension - 17;  // modules 8 .. n - 9, side by side
    if (pairs <= 0)
        return 0;
    // Once either line has more misses than `enough` allows, the score is
    // known to fall short: say so without reading the rest.
    const int allowedMisses = int((1 - enough) * pairs);
    int missRow = 0, missColumn = 0;
    float prevRow = reader.grey(t.map({8.5, 6.5})), prevColumn = reader.grey(t.map({6.5, 8.5}));
    for (int i = 9; i <= dimension - 9; ++i) {
        const float row = reader.grey(t.map({i + 0.5, 6.5})), column = reader.grey(t.map({6.5, i + 0.5}));
        // Module i - 1 is dark when i - 1 is even, so it must read darker.
        const bool darkBefore = (i - 1) % 2 == 0;
        missRow += darkBefore ? !(prevRow < row) : !(prevRow > row);
        missColumn += darkBefore ? !(prevColumn < column) : !(prevColumn > column);
        prevRow = row;
        prevColumn = column;
        if (std::max(missRow, missColumn) > allowedMisses)
            return double(pairs - std::max(missRow, missColumn)) / pairs;
    }
    return double(pairs - std::max(missRow, missColumn)) / pairs;
}

}  // namespace qr
