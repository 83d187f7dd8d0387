#include "qrcode/decoder/ModuleSamples.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "qrcode/decoder/VersionTable.h"

namespace qr {

namespace {

constexpr int kUnknown = -1, kDark = 0, kLight = 1;

// The colours that the symbol's fixed patterns give its modules: finder
// patterns with their separators, timing patterns, alignment patterns and
// the dark module; kUnknown for data, format and version modules.
class FixedColours {
public:
    FixedColours(int version, int n) : n_(n), near_(size_t(n), -1)
    {
        const auto centres = alignmentCentres(version);
        count_ = int(centres.size());
        for (int i = 0; i < count_; ++i)
            for (int d = -2; d <= 2; ++d)
                if (centres[size_t(i)] + d >= 0 && centres[size_t(i)] + d < n)
                    near_[size_t(centres[size_t(i)] + d)] = i;
        centres_ = centres;
    }

    int at(int x, int y) const
    {
        const int n = n_;
        for (auto [fx, fy] : {std::pair{0, 0}, {n - 7, 0}, {0, n - 7}}) {
            const int d = std::max(std::abs(x - fx - 3), std::abs(y - fy - 3));
            if (d <= 4)
                return d == 2 || d == 4 ? kLight : kDark;
        }
        if (y == 6 && x >= 8 && x <= n - 9)
            return x % 2 == 0 ? kDark : kLight;
        if (x == 6 && y >= 8 && y <= n - 9)
            return y % 2 == 0 ? kDark : kLight;
        if (x == 8 && y == n - 8)
            return kDark;
        const int i = near_[size_t(x)], j = near_[size_t(y)];
        if (i < 0 || j < 0)
            return kUnknown;
        // No alignment pattern where a finder pattern stands.
        const int last = count_ - 1;
        if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0))
            return kUnknown;
        const int d = std::max(std::abs(x - centres_[size_t(i)]), std::abs(y - centres_[size_t(j)]));
        return d == 1 ? kLight : kDark;
    }

private:
    int n_;
    int count_ = 0;
    std::vector<int> near_;  // per coordinate: the alignment centre within two modules, or -1
    std::span<const uint8_t> centres_;
};

// Solves the 4 x 4 system a x = b in place (partial pivoting); false when it
// is singular.
bool solve4(double a[4][4], double b[4], double x[4])
{
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        if (std::fabs(a[p][c]) < 1e-9)
            return false;
        std::swap(a[p], a[c]);
        std::swap(b[p], b[c]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 4; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int c = 3; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < 4; ++k)
            s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return true;
}

}  // namespace

bool sampleModules(const ModuleReader& reader, const PerspectiveTransform& t, int dimension, ModuleSamples& out)
{
    out.dimension = dimension;
    out.margin.resize(size_t(dimension) * size_t(dimension));
    const auto& m = t.matrix();
    int outside = 0;
    const int allowedOutside = dimension * dimension / 50;
    for (int y = 0; y < dimension; ++y) {
        const double v = y + 0.5;
        // Along a row numerator and denominator are linear in u.
        const double nx = m[1] * v + m[2], ny = m[4] * v + m[5], nw = m[7] * v + m[8];
        float* row = &out.margin[size_t(y) * size_t(dimension)];
        for (int x = 0; x < dimension; ++x) {
            const double u = x + 0.5;
            const double w = m[6] * u + nw;
            if (std::fabs(w) < 1e-12)
                return false;
            const PointF p{(m[0] * u + nx) / w, (m[3] * u + ny) / w};
            if (!reader.inside(p) && ++outside > allowedOutside)
                return false;
            row[x] = reader.margin(p);
        }
    }
    // The scale: the finder patterns' light ring against their dark rings
    // and centres.
    double light = 0, dark = 0;
    int nl = 0, nd = 0;
    for (auto [fx, fy] : {std::pair{0, 0}, {dimension - 7, 0}, {0, dimension - 7}})
        for (int y = fy; y < fy + 7; ++y)
            for (int x = fx; x < fx + 7; ++x) {
                const int d = std::max(std::abs(x - fx - 3), std::abs(y - fy - 3));
                if (d == 2)
                    light += out.at(x, y), ++nl;
                else
                    dark += out.at(x, y), ++nd;
            }
    out.contrast = float(light / nl - dark / nd);
    return true;
}

void sampleModuleCorners(const ModuleReader& reader, const PerspectiveTransform& t, double spread, ModuleSamples& s)
{
    const int n = s.dimension;
    s.centre.resize(s.margin.size());
    s.lightest.resize(s.margin.size());
    s.darkest.resize(s.margin.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = size_t(y) * n + x;
            // The centre point alone too: a spot smaller than the spread
            // of the usual reading.
            const float centre = reader.pointMargin(t.map({x + 0.5, y + 0.5}));
            float hi = std::max(s.margin[i], centre), lo = std::min(s.margin[i], centre);
            for (auto [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
                const float m = reader.pointMargin(t.map({x + 0.5 + dx * spread, y + 0.5 + dy * spread}));
                hi = std::max(hi, m);
                lo = std::min(lo, m);
            }
            s.centre[i] = centre;
            s.lightest[i] = hi;
            s.darkest[i] = lo;
        }
}

void biasedModules(const ModuleSamples& s, bool lightBiased, BitMatrix& grid)
{
    const int n = s.dimension;
    if (grid.width() != n || grid.height() != n)
        grid = BitMatrix(n, n);
    const std::vector<float>& v = lightBiased ? s.lightest : s.darkest;
    for (int y = 0; y < n; ++y) {
        uint8_t* row = grid.row(y);
        for (int x = 0; x < n; ++x)
            row[x] = v[size_t(y) * n + x] < 0 ? 1 : 0;
    }
}

float splitOffset(const ModuleSamples& s)
{
    // Margins in 2-level bins from -256 to 254.
    constexpr int kBins = 256;
    unsigned hist[kBins] = {};
    for (float m : s.margin)
        ++hist[std::clamp(int(std::floor((m + 256) / 2)), 0, kBins - 1)];
    double total = 0, sum = 0;
    for (int i = 0; i < kBins; ++i) {
        total += hist[i];
        sum += double(i) * hist[i];
    }
    double below = 0, belowSum = 0, best = -1;
    int split = kBins / 2;
    for (int i = 0; i < kBins - 1; ++i) {
        below += hist[i];
        belowSum += double(i) * hist[i];
        const double above = total - below;
        if (below == 0 || above == 0)
            continue;
        const double d = belowSum / below - (sum - belowSum) / above;
        const double spread = below * above * d * d;
        if (spread > best) {
            best = spread;
            split = i + 1;
        }
    }
    return float(split * 2 - 256);
}

void localMeanModules(const ModuleSamples& s, int radius, BitMatrix& grid)
{
    localMeanModules(s, s.margin, radius, grid);
}

void localMeanModules(const ModuleSamples& s, const std::vector<float>& values, int radius, BitMatrix& grid)
{
    const int n = s.dimension;
    auto at = [&](int x, int y) { return values[size_t(y) * size_t(n) + size_t(x)]; };
    if (grid.width() != n || grid.height() != n)
        grid = BitMatrix(n, n);
    // Summed-area table of the margins.
    std::vector<double> sat(size_t(n + 1) * size_t(n + 1), 0);
    for (int y = 0; y < n; ++y) {
        double row = 0;
        for (int x = 0; x < n; ++x) {
            row += at(x, y);
            sat[size_t(y + 1) * (n + 1) + (x + 1)] = sat[size_t(y) * (n + 1) + (x + 1)] + row;
        }
    }
    for (int y = 0; y < n; ++y) {
        const int y0 = std::max(0, y - radius), y1 = std::min(n, y + radius + 1);
        uint8_t* out = grid.row(y);
        for (int x = 0; x < n; ++x) {
            const int x0 = std::max(0, x - radius), x1 = std::min(n, x + radius + 1);
            const double sum = sat[size_t(y1) * (n + 1) + x1] - sat[size_t(y0) * (n + 1) + x1] -
                               sat[size_t(y1) * (n + 1) + x0] + sat[size_t(y0) * (n + 1) + x0];
            const double mean = sum / double((y1 - y0) * (x1 - x0));
            out[x] = at(x, y) < mean ? 1 : 0;
        }
    }
}

void thresholdModules(const ModuleSamples& s, float offset, BitMatrix& grid)
{
    const int n = s.dimension;
    if (grid.width() != n || grid.height() != n)
        grid = BitMatrix(n, n);
    for (int y = 0; y < n; ++y) {
        uint8_t* row = grid.row(y);
        for (int x = 0; x < n; ++x)
            row[x] = s.at(x, y) < offset ? 1 : 0;
    }
}

namespace {

// The modules' colours as decided so far, and a model of what blur makes of
// them: a module's reading = a + b * own colour + c * light side neighbours +
// e * light corner neighbours (outside the symbol lies the light quiet zone).
class NeighbourModel {
public:
    NeighbourModel(const ModuleSamples& s, int version) : s_(s), n_(s.dimension)
    {
        const FixedColours fixedColour(version, n_);
        // The first guess at the data: the readings split where they fall apart.
        const float split = splitOffset(s);
        colour_.resize(size_t(n_) * size_t(n_));
        fixed_.resize(size_t(n_) * size_t(n_));
        for (int y = 0; y < n_; ++y)
            for (int x = 0; x < n_; ++x) {
                const int c = fixedColour.at(x, y);
                const size_t i = size_t(y) * n_ + x;
                fixed_[i] = c != kUnknown;
                colour_[i] = int8_t(c != kUnknown ? c : (s.at(x, y) >= split ? kLight : kDark));
            }
    }

    // Least squares of the model: over the fixed modules inside the symbol
    // whose neighbours are all fixed too, or over all modules inside it. False
    // when the module's own colour does not tell clearly against the contrast
    // of the patterns.
    bool fit(bool fixedOnly)
    {
        double ata[4][4] = {}, atb[4] = {};
        int count = 0;
        for (int y = 1; y < n_ - 1; ++y)
            for (int x = 1; x < n_ - 1; ++x) {
                if (fixedOnly && !fixedAround(x, y))
                    continue;
                int side, corner;
                neighbours(x, y, side, corner);
                const double f[4] = {1, double(colour_[size_t(y) * n_ + x]), double(side), double(corner)};
                const double v = s_.at(x, y);
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j)
                        ata[i][j] += f[i] * f[j];
                    atb[i] += f[i] * v;
                }
                ++count;
            }
        double k[4] = {};
        if (count < 40 || !solve4(ata, atb, k))
            return false;
        a_ = k[0], b_ = k[1], c_ = std::max(0.0, k[2]), e_ = std::max(0.0, k[3]);
        return b_ > 0 && b_ > 0.15 * s_.contrast;
    }

    // Decides the data modules in sweeps, forwards and backwards, each one
    // with its neighbours as decided so far.
    void decide()
    {
        for (int sweep = 0; sweep < 4; ++sweep) {
            bool changed = false;
            for (int k = 0; k < n_ * n_; ++k) {
                const int idx = sweep % 2 == 0 ? k : n_ * n_ - 1 - k;
                if (fixed_[size_t(idx)])
                    continue;
                const int x = idx % n_, y = idx / n_;
                int side, corner;
                neighbours(x, y, side, corner);
                const int8_t now = s_.at(x, y) > a_ + b_ / 2 + c_ * side + e_ * corner ? kLight : kDark;
                if (now != colour_[size_t(idx)]) {
                    colour_[size_t(idx)] = now;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
    }

    void writeTo(BitMatrix& grid) const
    {
        if (grid.width() != n_ || grid.height() != n_)
            grid = BitMatrix(n_, n_);
        for (int y = 0; y < n_; ++y) {
            uint8_t* row = grid.row(y);
            for (int x = 0; x < n_; ++x)
                row[x] = colour_[size_t(y) * n_ + x] == kDark ? 1 : 0;
        }
    }

private:
    int lightAt(int x, int y) const
    {
        return x < 0 || y < 0 || x >= n_ || y >= n_ ? 1 : int(colour_[size_t(y) * n_ + x]);
    }
    // Light neighbours of a module: the four beside it and the four at its corners.
    void neighbours(int x, int y, int& side, int& corner) const
    {
        side = lightAt(x - 1, y) + lightAt(x + 1, y) + lightAt(x, y - 1) + lightAt(x, y + 1);
        corner = lightAt(x - 1, y - 1) + lightAt(x + 1, y - 1) + lightAt(x - 1, y + 1) + lightAt(x + 1, y + 1);
    }
    bool fixedAround(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!fixed_[size_t(y + dy) * n_ + (x + dx)])
                    return false;
        return true;
    }

    const ModuleSamples& s_;
    const int n_;
    std::vector<int8_t> colour_;
    std::vector<uint8_t> fixed_;
    double a_ = 0, b_ = 0, c_ = 0, e_ = 0;
};

}  // namespace

bool equalizeModules(const ModuleSamples& s, int version, BitMatrix& grid)
{
    if (s.dimension != sizeOfVersion(version))
        return false;
    // The model fitted on the fixed patterns first; once the data modules are
    // decided, again over all modules (the data may be drawn otherwise than
    // the fixed patterns: as dots, say).
    NeighbourModel model(s, version);
    if (!model.fit(true))
        return false;
    model.decide();
    if (model.fit(false))
        model.decide();
    model.writeTo(grid);
    return true;
}

}  // namespace qr
