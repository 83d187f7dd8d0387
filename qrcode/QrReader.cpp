// The QR reader's image side: binarize, find the finder patterns, group them
// in threes, and hand each group to the detector; then order the codes.
#include "qrcode/QrReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/Detector.h"
#include "qrcode/decoder/FinderOutline.h"
#include "qrcode/decoder/FinderPattern.h"
#include "qrcode/decoder/FinderTriples.h"

namespace qr {

namespace {

// Bounds on the work for one frame, whatever it shows.
// Room for a whole structured-append series (16 codes, 48 finder patterns)
// and look-alikes besides.
constexpr int kMaxFinders = 64;
constexpr size_t kMaxTriples = 160;
constexpr int kMaxGridDecodes = 100;
constexpr long kMaxSampledModules = 400000;

Point roundPoint(PointF p)
{
    auto coordinate = [](double v) { return v == v ? int32_t(std::lround(std::clamp(v, -1e9, 1e9))) : 0; };
    return {coordinate(p.x), coordinate(p.y)};
}

bool inside(const std::array<Point, 4>& c, PointF p)
{
    // The quad in perimeter order TL, TR, BR, BL; inside when on the same
    // side of all four edges.
    const Point q[4] = {c[TopLeft], c[TopRight], c[BottomRight], c[BottomLeft]};
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const PointF a{double(q[i].x), double(q[i].y)}, b{double(q[(i + 1) % 4].x), double(q[(i + 1) % 4].y)};
        const double z = cross(a, b, p);
        const int s = z > 0 ? 1 : (z < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
    }
    return true;
}

struct Found {
    DecodedCode code;
    PointF centre;
    double extent;      // half the code's width in pixels
    double moduleSize;  // pixels per module
};

// A code printed inside another one has much smaller modules: only a code
// of about the same module size covers what lies in it.
bool covers(const Found& f, PointF p, double moduleSize)
{
    const double ratio = f.moduleSize / moduleSize;
    return ratio < 1.6 && ratio > 1 / 1.6 && inside(f.code.corners, p);
}

DecodedCode toDecodedCode(DetectedCode& d)
{
    DecodedCode code;
    GridDecodeResult& r = d.result;
    code.segments = std::move(r.segments);
    code.index = r.saIndex;
    code.count = r.saCount;
    code.parity = r.saParity;
    code.version = r.version;
    code.level = r.level;
    code.mask = r.mask;
    const double n = d.dimension;
    code.corners[TopLeft] = roundPoint(d.moduleToImage.map({0, 0}));
    code.corners[TopRight] = roundPoint(d.moduleToImage.map({n, 0}));
    code.corners[BottomLeft] = roundPoint(d.moduleToImage.map({0, n}));
    code.corners[BottomRight] = roundPoint(d.moduleToImage.map({n, n}));
    // A mirrored code was sampled transposed: what we took for its upper
    // right corner is its lower left one.
    if (r.mirrored)
        std::swap(code.corners[TopRight], code.corners[BottomLeft]);
    return code;
}

}  // namespace

struct QrReader::Storage {
    BinaryImage binary;
    DetectStorage detect;
};

QrReader::QrReader() : storage_(std::make_unique<Storage>()) {}
QrReader::~QrReader() = default;

DecodedCodeList readQrCodes(const uint8_t* grey, int width, int height, int stride)
{
    thread_local QrReader reader;
    return reader.read(grey, width, height, stride);
}

DecodedCodeList QrReader::read(const uint8_t* grey, int width, int height, int stride)
{
    DecodedCodeList out;
    if (!grey || width < 21 || height < 21 || stride < width)
        return out;
    const GreyImageView view{grey, width, height, stride};
    BinaryImage& bin = storage_->binary;
    binarize(view, bin);
    if (bin.flat)
        return out;
    const std::vector<FinderPattern> finders = findFinderPatterns(bin, kMaxFinders);
    if (finders.size() < 3)
        return out;
    const std::vector<FinderTriple> triples = groupFinderPatterns(bin, finders, kMaxTriples);

    std::vector<bool> used(finders.size(), false);
    std::vector<std::optional<FinderEdges>> edges(finders.size());  // traced when first needed
    std::vector<Found> found;
    DecodeBudget budget{kMaxGridDecodes, kMaxSampledModules};
    for (const FinderTriple& t : triples) {
        if (budget.spent())
            break;
        if (used[size_t(t.topLeft)] || used[size_t(t.topRight)] || used[size_t(t.bottomLeft)])
            continue;
        const PointF mid = (finders[size_t(t.topRight)].center + finders[size_t(t.bottomLeft)].center) * 0.5;
        const double tripleModule = (finders[size_t(t.topLeft)].moduleSize + finders[size_t(t.topRight)].moduleSize +
                                     finders[size_t(t.bottomLeft)].moduleSize) /
                                    3;
        if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return covers(f, mid, tripleModule); }))
            continue;
        FinderTrio trio;
        const int ids[3] = {t.topLeft, t.topRight, t.bottomLeft};
        for (int k = 0; k < 3; ++k) {
            const size_t id = size_t(ids[k]);
            if (!edges[id])
                edges[id] = traceFinderEdges(bin, finders[id]);
            trio.finder[k] = &finders[id];
            trio.edges[k] = &*edges[id];
        }
        auto d = detectCode(view, bin, trio, budget, storage_->detect);
        if (!d)
            continue;
        used[size_t(t.topLeft)] = used[size_t(t.topRight)] = used[size_t(t.bottomLeft)] = true;
        Found f;
        f.code = toDecodedCode(*d);
        const double n = d->dimension;
        f.centre = d->moduleToImage.map({n / 2, n / 2});
        f.extent = distance(d->moduleToImage.map({0, n / 2}), d->moduleToImage.map({n, n / 2})) / 2;
        f.moduleSize = 2 * f.extent / n;
        if (std::any_of(found.begin(), found.end(), [&](const Found& g) { return covers(g, f.centre, f.moduleSize); }))
            continue;
        found.push_back(std::move(f));
    }

    // Top to bottom by centres; codes whose centres lie within half a code of
    // each other in height form a row, read left to right.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.centre.y < b.centre.y; });
    size_t rowStart = 0;
    for (size_t i = 1; i <= found.size(); ++i) {
        const bool newRow = i == found.size() || found[i].centre.y - found[rowStart].centre.y >
                                                     std::min(found[i].extent, found[rowStart].extent);
        if (newRow) {
            std::sort(found.begin() + long(rowStart), found.begin() + long(i),
                      [](const Found& a, const Found& b) { return a.centre.x < b.centre.x; });
            rowStart = i;
        }
    }
    for (auto& f : found)
        out.push_back(std::move(f.code));
    return out;
}

}  // namespace qr
