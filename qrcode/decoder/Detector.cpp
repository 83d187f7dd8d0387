#include "qrcode/decoder/Detector.h"

#include <algorithm>
#include <cmath>

#include "qrcode/decoder/AlignmentPattern.h"
#include "qrcode/decoder/FormatInfo.h"
#include "qrcode/decoder/Sampler.h"

namespace qr {

namespace {

// Timing patterns read at least this well before a grid is decoded (a wrong
// guess reads about half of them right); this well, and a grid that fails
// is read again in other ways even when its format information is lost.
constexpr double kMinTiming = 0.65;
constexpr double kSureTiming = 0.8;

// Whether the grid's format information reads: both copies name the same
// level and mask, or one copy lies within one bit of a valid word (a random
// block does either about one time in fifty).
bool formatReads(const BitMatrix& grid)
{
    const auto copies = readFormatCopies(grid);
    const auto a = nearestFormat(copies[0]), b = nearestFormat(copies[1]);
    if (a && b && a->info.level == b->info.level && a->info.mask == b->info.mask)
        return true;
    return (a && a->distance <= 1) || (b && b->distance <= 1);
}

PointF unit(PointF v)
{
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? v * (1 / l) : PointF{1, 0};
}

// Pixels per module along the line between two finder patterns, from their
// widths along it; the finders' own estimates where a width cannot be read.
double moduleSizeAlong(const BinaryImage& bin, const FinderPattern& a, const FinderPattern& b)
{
    const PointF dir = unit(b.center - a.center);
    const double wa = finderWidthAlong(bin, a.center, dir, a.moduleSize);
    const double wb = finderWidthAlong(bin, b.center, dir, b.moduleSize);
    const double ma = wa > 0 ? wa / 7 : a.moduleSize, mb = wb > 0 ? wb / 7 : b.moduleSize;
    return (ma + mb) / 2;
}

// Module coordinates to image from the three finder centres, the fourth
// corner taken as a parallelogram's.
std::optional<PerspectiveTransform> affineGuess(PointF tl, PointF tr, PointF bl, int dim)
{
    const double f = 3.5, g = dim - 3.5;
    return PerspectiveTransform::fromQuads({PointF{f, f}, PointF{g, f}, PointF{f, g}, PointF{g, g}},
                                           {tl, tr, bl, tr + bl - tl});
}

// Point pairs (module coordinates -> image) that the finder patterns give:
// the traced outline corners where there is an outline, else the centre.
struct Correspondences {
    std::vector<PointF> module, image;

    void add(PointF m, PointF i, int weight = 1)
    {
        for (int k = 0; k < weight; ++k) {
            module.push_back(m);
            image.push_back(i);
        }
    }
    std::optional<PerspectiveTransform> fit() const
    {
        return PerspectiveTransform::fit(module.data(), image.data(), int(module.size()));
    }
};

Correspondences finderCorrespondences(const std::optional<FinderOutline> (&outlines)[3],
                                      const FinderPattern* const (&f)[3], int dim)
{
    Correspondences c;
    // Module coordinates of each finder's own origin: top-left, top-right, bottom-left.
    const PointF origin[3] = {{0, 0}, {double(dim - 7), 0}, {0, double(dim - 7)}};
    const PointF corner[4] = {{0, 0}, {7, 0}, {0, 7}, {7, 7}};
    for (int i = 0; i < 3; ++i) {
        if (outlines[i]) {
            for (int k = 0; k < 4; ++k)
                c.add(origin[i] + corner[k], outlines[i]->corners[size_t(k)]);
        } else {
            c.add(origin[i] + PointF{3.5, 3.5}, f[i]->center, 2);
        }
    }
    return c;
}

struct Candidate {
    int version;
    double timing;
    PerspectiveTransform guess;
    bool fromOutlines;
};

}  // namespace

namespace {

// Samples the grid of a version through the transform and decodes it: as read,
// and where the timing patterns or the format information show that a code
// lies there, decided again in other ways for a picture that spoils the
// plain threshold (texture that happens to look like finders mostly shows
// neither).
std::optional<DetectedCode> readGrid(const ModuleReader& reader, const PerspectiveTransform& t, int version,
                                     double timing, DecodeBudget& budget, DetectStorage& storage)
{
    ModuleSamples& samples = storage.samples;
    BitMatrix& grid = storage.grid;
    const int dim = 17 + 4 * version;
    if (!sampleModules(reader, t, dim, samples))
        return std::nullopt;
    --budget.grids;
    budget.modules -= long(dim) * dim;
    thresholdModules(samples, 0, grid);
    if (auto r = decodeGrid(grid))
        return DetectedCode{std::move(*r), dim, t};
    if (timing < kSureTiming && !formatReads(grid))
        return std::nullopt;
    auto attempt = [&](auto&& decideModules) -> std::optional<DetectedCode> {
        if (budget.spent() || !decideModules())
            return std::nullopt;
        --budget.grids;
        if (auto r = decodeGrid(grid))
            return DetectedCode{std::move(*r), dim, t};
        return std::nullopt;
    };
    // Dark modules that do not reach the threshold (thin dots), or light
    // ones: split the readings where they fall apart.
    const float split = splitOffset(samples);
    if (auto d = attempt([&] {
            thresholdModules(samples, split, grid);
            return std::fabs(split) > 0.1f * samples.contrast;
        }))
        return d;
    // Darks and lights that read otherwise in one part of the code than in
    // another: each module against those around it.
    if (auto d = attempt([&] {
            localMeanModules(samples, 4, grid);
            return true;
        }))
        return d;
    // Blur may have swallowed lone modules: decide them against what their
    // neighbours make of them.
    if (auto d = attempt([&] { return equalizeModules(samples, version, grid); }))
        return d;
    // Ink that bled (or light that did) leaves lone modules a small spot,
    // maybe off the centre: look about the module.
    if (budget.spent())
        return std::nullopt;
    sampleModuleCorners(reader, t, 0.25, samples);
    // Thin dots: the centre point alone, against the modules around.
    if (auto d = attempt([&] {
            localMeanModules(samples, samples.centre, 4, grid);
            return true;
        }))
        return d;
    for (bool lightBiased : {true, false})
        if (auto d = attempt([&] {
                biasedModules(samples, lightBiased, grid);
                return true;
            }))
            return d;
    return std::nullopt;
}

}  // namespace

namespace {

// The three finders of a trio with their outlines, and the grid guess they
// give for a symbol size: the outlines fix the perspective; with fewer than
// two, the centres and a parallelogram have to do.
struct TrioGeometry {
    const FinderPattern* finders[3];
    std::optional<FinderOutline> outlines[3];
    int traced = 0;

    explicit TrioGeometry(const FinderTrio& trio) : finders{trio.finder[0], trio.finder[1], trio.finder[2]}
    {
        const PointF ex = unit(tr().center - tl().center), ey = unit(bl().center - tl().center);
        for (int i = 0; i < 3; ++i)
            traced += bool(outlines[i] = fitFinderOutline(*trio.edges[i], *finders[i], ex, ey));
    }
    const FinderPattern& tl() const { return *finders[0]; }
    const FinderPattern& tr() const { return *finders[1]; }
    const FinderPattern& bl() const { return *finders[2]; }
    bool fromOutlines() const { return traced >= 2; }

    std::optional<PerspectiveTransform> guess(int dim) const
    {
        if (fromOutlines())
            return finderCorrespondences(outlines, finders, dim).fit();
        return affineGuess(tl().center, tr().center, bl().center, dim);
    }
};

// The guesses near the estimated version, best timing patterns first; from
// version 7 on the version information settles it.
std::vector<Candidate> versionCandidates(const ModuleReader& reader, const TrioGeometry& trio, int v0)
{
    std::vector<Candidate> cands;
    int versionRead = 0;
    for (int v = std::max(1, v0 - 2); v <= std::min(40, v0 + 2); ++v) {
        const int dim = 17 + 4 * v;
        const auto guess = trio.guess(dim);
        if (!guess)
            continue;
        cands.push_back({v, timingScore(reader, *guess, dim, kMinTiming), *guess, trio.fromOutlines()});
        if (v >= 7 && !versionRead) {
            // A random block lies within the correction distance of some
            // version one time in eight: only two copies that agree count.
            const auto a = decodeVersionBits(sampleVersionBits(reader, *guess, dim, false));
            const auto b = decodeVersionBits(sampleVersionBits(reader, *guess, dim, true));
            if (a && b && *a == *b && std::abs(*a - v0) <= 4)
                versionRead = *a;
        }
    }
    if (versionRead) {
        auto it =
            std::find_if(cands.begin(), cands.end(), [&](const Candidate& c) { return c.version == versionRead; });
        if (it == cands.end()) {
            const int dim = 17 + 4 * versionRead;
            const auto guess = trio.guess(dim);
            if (!guess)
                return {};
            cands.push_back({versionRead, 2.0, *guess, trio.fromOutlines()});
        } else {
            it->timing = 2.0;
        }
    }
    std::stable_sort(cands.begin(), cands.end(),
                     [](const Candidate& a, const Candidate& b) { return a.timing > b.timing; });
    return cands;
}

// The grids to read for one candidate: from version 2 on, first the guess
// corrected by the bottom-right alignment pattern, then the guess itself.
std::vector<PerspectiveTransform> gridsFor(const ModuleReader& reader, const TrioGeometry& trio, const Candidate& c)
{
    const int dim = 17 + 4 * c.version;
    std::vector<PerspectiveTransform> transforms;
    if (c.version >= 2) {
        const double at = dim - 6.5;
        const double radius = c.fromOutlines ? 2.5 : 3 + dim * 0.06;
        if (const auto m = locateAlignmentPattern(reader, c.guess, {at, at}, radius)) {
            std::optional<PerspectiveTransform> t;
            if (c.fromOutlines) {
                Correspondences k = finderCorrespondences(trio.outlines, trio.finders, dim);
                k.add({at, at}, m->image, 4);
                t = k.fit();
            } else {
                const double f = 3.5, g = dim - 3.5;
                t = PerspectiveTransform::fromQuads({PointF{f, f}, PointF{g, f}, PointF{f, g}, PointF{at, at}},
                                                    {trio.tl().center, trio.tr().center, trio.bl().center, m->image});
            }
            if (t)
                transforms.push_back(*t);
        }
    }
    transforms.push_back(c.guess);
    return transforms;
}

}  // namespace

std::optional<DetectedCode> detectCode(const GreyImageView& grey, const BinaryImage& bin, const FinderTrio& trio,
                                       DecodeBudget& budget, DetectStorage& storage)
{
    const FinderPattern& tl = *trio.finder[0];
    const FinderPattern& tr = *trio.finder[1];
    const FinderPattern& bl = *trio.finder[2];
    const double msX = moduleSizeAlong(bin, tl, tr), msY = moduleSizeAlong(bin, tl, bl);
    if (!(msX > 0.5) || !(msY > 0.5))
        return std::nullopt;
    const double dimEstimate = (distance(tl.center, tr.center) / msX + distance(tl.center, bl.center) / msY) / 2 + 7;
    const int v0 = std::clamp(int(std::lround((dimEstimate - 17) / 4)), 1, 40);
    const ModuleReader reader(grey, bin, (msX + msY) / 2);
    const TrioGeometry geometry(trio);

    // At most three candidates, those whose timing patterns read well enough.
    int tried = 0;
    for (const Candidate& c : versionCandidates(reader, geometry, v0)) {
        if (c.timing < kMinTiming || tried == 3)
            break;
        ++tried;
        for (const auto& t : gridsFor(reader, geometry, c)) {
            if (budget.spent())
                return std::nullopt;
            if (auto d = readGrid(reader, t, c.version, c.timing, budget, storage))
                return d;
        }
    }
    return std::nullopt;
}

}  // namespace qr
