/*
 * Draws QR grids into grey frames as a camera might see them, degrades the pixels, paints
 * backgrounds and moves frames to and from image files. A module point passes through PlaneWarp
 * (shear, bend) and then a homography (turn, tilt, perspective); drawCode runs that chain
 * backwards for each sample, while placeModule runs it forwards, so reported positions agree with
 * the drawn pixels. The effects change the frame in place and build on what is already there, so
 * their order matters: a texture, for one, overwrites the whole picture and has to come before the
 * code.
 */
#include "support/QrImages.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

namespace testsupport {

// Each row takes w + padding bytes, and the padding holds the fill value too, so code that ignores
// the stride reads wrong pixels instead of running off the rows.
GreyFrame::GreyFrame(int w, int h, uint8_t fill, int padding)
    : width(w), height(h), stride(w + padding), bytes(size_t(w + padding) * size_t(h), fill)
{
}

// ---- Drawing ----

namespace {

using Mat3 = std::array<double, 9>;

// Module coordinates (u, v, 1) to homogeneous image coordinates: the code
// plane turned in plane, tilted about an in-plane axis and seen by a pinhole
// camera at viewDistance code widths, scaled so the centre keeps moduleSize.
Mat3 placementMatrix(int dim, const CodePlacement& p)
{
    const double s = p.moduleSize;
    const double a = p.angleDeg * M_PI / 180, t = p.tiltDeg * M_PI / 180, b = p.tiltAxisDeg * M_PI / 180;
    // Plane point from (u, v): X = mx * s (u - n/2), Y = s (v - n/2).
    const double mx = p.mirrored ? -1 : 1;
    // In-plane rotation.
    const double r00 = std::cos(a), r01 = -std::sin(a), r10 = std::sin(a), r11 = std::cos(a);
    // Rodrigues rotation about k = (cos b, sin b, 0) by t.
    const double kx = std::cos(b), ky = std::sin(b), c = std::cos(t), sn = std::sin(t), C = 1 - c;
    const double R[3][3] = {
        {c + kx * kx * C, kx * ky * C, ky * sn}, {kx * ky * C, c + ky * ky * C, -kx * sn}, {-ky * sn, kx * sn, c}};
    // Affine part: (u, v, 1) -> plane (X, Y) before rotation.
    const double half = dim / 2.0;
    const double A[2][3] = {{mx * s, 0, -mx * s * half}, {0, s, -s * half}};
    double P[3][3];  // (u, v, 1) -> 3D point
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Product of the tilt and the in-plane turn: the turn acts first, so the tilt axis
            // keeps its direction in the image whatever angleDeg is. The third column is left out
            // because the flat code has Z = 0.
            const double rx = R[i][0] * r00 + R[i][1] * r10;
            const double ry = R[i][0] * r01 + R[i][1] * r11;
            P[i][j] = rx * A[0][j] + ry * A[1][j];
        }
    // Camera distance in pixels: 21 modules of 4 pixels at viewDistance 3 give 252. At the centre
    // Z is 0 and the division by w cancels D, so the centre lands on (centerX, centerY) at full
    // module size. D + Z must stay above zero for the points drawn, or they would lie behind the
    // camera.
    const double D = p.viewDistance * dim * s;
    // (x, y, w) = (D X + cx (D + Z), D Y + cy (D + Z), D + Z)
    Mat3 H;
    for (int j = 0; j < 3; ++j) {
        // D belongs to the constant term alone, since w is D + Z and Z is linear in u and v.
        // Without tilt w is D everywhere and the mapping has no perspective.
        const double w = P[2][j] + (j == 2 ? D : 0);
        H[j] = D * P[0][j] + p.centerX * w;
        H[3 + j] = D * P[1][j] + p.centerY * w;
        H[6 + j] = w;
    }
    return H;
}

qr::PointF apply(const Mat3& m, double x, double y)
{
    // Dividing by w also cancels any common factor of the matrix, which is why inverse() can leave
    // out the determinant.
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

Mat3 inverse(const Mat3& m)
{
    const Mat3 adj{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                   m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                   m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    return adj;  // a scalar multiple of the inverse is as good for a homography
}

// The code's plane: module coordinates to the flat coordinates the
// homography takes (shear, then the bend), and back.
struct PlaneWarp {
    double half, shear, radius, bow;

    qr::PointF forward(double u, double v) const
    {
        // Both steps work relative to the centre, which therefore does not move.
        double x = u - half + shear * (v - half), y = v - half;
        if (radius > 0) {
            // The bend wraps the plane round a cylinder with x as arc length, in modules. With
            // radius 20, x = 10 gives a = 0.5 and moves to 9.59, while y shifts by bow * 2.45. The
            // clamp stops at the cylinder's outline, so points further round pile up there instead
            // of folding back.
            const double a = std::clamp(x / radius, -M_PI / 2, M_PI / 2);
            x = radius * std::sin(a);
            y -= bow * radius * (1 - std::cos(a));
        }
        return {x + half, y + half};
    }
    // False where the flat point shows no part of the plane (beyond the bend).
    bool backward(double x, double y, double& u, double& v) const
    {
        x -= half;
        y -= half;
        if (radius > 0) {
            // A cylinder of this radius shows nothing further out, and asin has no value beyond 1.
            if (std::fabs(x) >= radius)
                return false;
            const double a = std::asin(x / radius);
            x = radius * a;
            y += bow * radius * (1 - std::cos(a));
        }
        // The steps are undone in reverse order: the bend is already off y here, and the shear
        // needs that unbent y. Subtracting the shear before the bend was removed would not give
        // back what forward() took.
        v = y + half;
        u = x - shear * y + half;
        return true;
    }
};

PlaneWarp warpOf(int n, const CodePlacement& p)
{
    return {n / 2.0, p.shear, p.bendRadius, p.bendBow};
}

// Whether module coordinate (u, v) inside the symbol is dark, with the
// placement's module shapes.
bool darkAt(const qr::BitMatrix& modules, const CodePlacement& p, double u, double v)
{
    const int n = modules.width();
    const int i = int(u), j = int(v);
    // The finder patterns keep their squares (as generators draw them), or
    // become rings.
    for (auto [fx, fy] : {std::pair{0, 0}, {n - 7, 0}, {0, n - 7}})
        if (i >= fx && i < fx + 7 && j >= fy && j < fy + 7) {
            // Finder patterns return before the dotSize test below, so they stay solid even when
            // the other modules are drawn as dots.
            if (!p.roundFinders)
                return modules.get(i, j);
            // Distance from the middle of the 7 x 7 pattern, in modules: a disc of radius 1.5, a
            // light gap up to 2.5, and a ring out to 3.5. The grid's own modules are not
            // consulted.
            const double r = std::hypot(u - fx - 3.5, v - fy - 3.5);
            return r < 1.5 || (r >= 2.5 && r < 3.5);
        }
    if (!modules.get(i, j))
        return false;
    if (p.dotSize <= 0)
        return true;
    // dotSize is a diameter in modules: at 0.8, a point counts as dark within 0.4 of the module's
    // centre.
    return std::hypot(u - i - 0.5, v - j - 0.5) < p.dotSize / 2;
}

}  // namespace

qr::PointF placeModule(const qr::BitMatrix& modules, const CodePlacement& where, qr::PointF module)
{
    const qr::PointF flat = warpOf(modules.width(), where).forward(module.x, module.y);
    return apply(placementMatrix(modules.width(), where), flat.x, flat.y);
}

std::array<qr::PointF, 4> drawCode(GreyFrame& frame, const qr::BitMatrix& modules, const CodePlacement& where)
{
    const int n = modules.width();
    const Mat3 H = placementMatrix(n, where);
    const Mat3 Hi = inverse(H);
    const PlaneWarp warp = warpOf(n, where);
    const double q = where.quietZone;
    auto place = [&](double u, double v) {
        const qr::PointF f = warp.forward(u, v);
        return apply(H, f.x, f.y);
    };
    // The box around the quiet zone's outline.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    // Corners alone would not bound a bent code, whose edges bulge, so 65 points are taken along
    // each side. With 21 modules and a quiet zone of 4, t runs from -4 to 25. The pixel added on
    // each side below makes up for the bulge between the points.
    constexpr int kSteps = 64;
    for (int k = 0; k <= kSteps; ++k) {
        const double t = -q + (n + 2 * q) * k / kSteps;
        for (auto [u, v] : {std::pair{t, -q}, {t, n + q}, {-q, t}, {n + q, t}}) {
            const qr::PointF p = place(u, v);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    }
    const int px0 = std::max(0, int(std::floor(x0)) - 1), py0 = std::max(0, int(std::floor(y0)) - 1);
    const int px1 = std::min(frame.width - 1, int(std::ceil(x1)) + 1);
    const int py1 = std::min(frame.height - 1, int(std::ceil(y1)) + 1);
    // A supersample of zero or less counts as 1, which keeps the division by ss * ss valid.
    const int ss = std::max(1, where.supersample);
    for (int y = py0; y <= py1; ++y) {
        uint8_t* row = frame.row(y);
        for (int x = px0; x <= px1; ++x) {
            int sum = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    // Samples sit at the centres of an ss x ss division of the pixel, with pixel x
                    // covering x to x + 1. Going from image to code gives every pixel in the box a
                    // value, where going from code to image could leave holes.
                    const qr::PointF f = apply(Hi, x + (i + 0.5) / ss, y + (j + 0.5) / ss);
                    double u = 0, v = 0;
                    // A sample off the code or its quiet zone takes the pixel's old value, so the
                    // outline blends into the background; row[x] is written only after the last
                    // sample. The negated range test also turns away NaN, for which each
                    // comparison is false.
                    if (!warp.backward(f.x, f.y, u, v) || !(u >= -q && v >= -q && u < n + q && v < n + q)) {
                        sum += row[x];
                        continue;
                    }
                    // The range tests come first because darkAt may only be asked about points
                    // inside the symbol; the quiet zone around it is light.
                    const bool dark = u >= 0 && v >= 0 && u < n && v < n && darkAt(modules, where, u, v);
                    sum += dark ? where.dark : where.light;
                }
            // Adds half the divisor to round to nearest: with ss = 2, two samples of 0 and two of
            // 255 give (510 + 2) / 4 = 128.
            row[x] = uint8_t((sum + ss * ss / 2) / (ss * ss));
        }
    }
    // Corners of the symbol without its quiet zone, named by module axes: in a mirrored code, the
    // second lies to the left of the first before any turn. They are not clipped and can lie
    // outside the frame.
    return {place(0, 0), place(n, 0), place(0, n), place(n, n)};
}

// ---- Degradations ----

void gaussianBlur(GreyFrame& img, double sigma)
{
    if (sigma <= 0 || img.empty())
        return;
    // Weights beyond three sigma are negligible: sigma 1.2 gives a radius of 4 and 9 weights. They
    // are divided by their sum below, so an even area keeps its grey.
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k)
        v /= sum;
    // The blur is done along rows and then along columns, which equals one two-dimensional pass at
    // far less work. The first result stays in double so that rounding happens once, and the frame
    // is not overwritten while it is still being read. Both passes repeat the border pixel beyond
    // the edge.
    std::vector<double> tmp(size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double a = 0;
            for (int i = -r; i <= r; ++i)
                a += k[size_t(i + r)] * img.at(std::clamp(x + i, 0, img.width - 1), y);
            tmp[size_t(y) * img.width + x] = a;
        }
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double a = 0;
            for (int i = -r; i <= r; ++i)
                a += k[size_t(i + r)] * tmp[size_t(std::clamp(y + i, 0, img.height - 1)) * img.width + x];
            img.row(y)[x] = uint8_t(std::clamp(std::lround(a), 0L, 255L));
        }
}

void addNoise(GreyFrame& img, double sigma, uint32_t seed)
{
    std::mt19937 rng(seed);
    // sigma must be above zero, as std::normal_distribution requires.
    std::normal_distribution<double> noise(0, sigma);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = uint8_t(std::clamp(std::lround(img.at(x, y) + noise(rng)), 0L, 255L));
}

void applyLighting(GreyFrame& img, double gainLeft, double gainRight, double gainTop, double gainBottom)
{
    for (int y = 0; y < img.height; ++y) {
        // Gains run linearly from edge to edge: with 0.5 at the top and 1 at the bottom, the
        // middle row of 101 gets 0.75. A single row or column would divide by zero, so it takes
        // the top or left gain.
        const double gy = gainTop + (gainBottom - gainTop) * (img.height > 1 ? double(y) / (img.height - 1) : 0);
        for (int x = 0; x < img.width; ++x) {
            const double gx = gainLeft + (gainRight - gainLeft) * (img.width > 1 ? double(x) / (img.width - 1) : 0);
            img.row(y)[x] = uint8_t(std::clamp(std::lround(img.at(x, y) * gx * gy), 0L, 255L));
        }
    }
}

void squeezeContrast(GreyFrame& img, int low, int high)
{
    // Integer arithmetic maps 0 to low and 255 to high: with 60 and 180, a grey of 128 becomes 60
    // + 15360 / 255 = 120.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = uint8_t(std::clamp(low + (high - low) * img.at(x, y) / 255, 0, 255));
}

void threshold(GreyFrame& img, int level, uint8_t dark, uint8_t light)
{
    // A pixel equal to level becomes light.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = img.at(x, y) < level ? dark : light;
}

void drawBlob(GreyFrame& img, double cx, double cy, double rx, double ry, double angleDeg, uint8_t grey)
{
    const double a = angleDeg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    // The larger radius bounds the ellipse at any angle, so the box needs no trigonometry; the
    // test below picks the pixels that are really inside.
    const double r = std::max(rx, ry);
    const int x0 = std::max(0, int(cx - r) - 1), x1 = std::min(img.width - 1, int(cx + r) + 1);
    const int y0 = std::max(0, int(cy - r) - 1), y1 = std::min(img.height - 1, int(cy + r) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // Turns the offset into the ellipse's own axes and divides by the radii, so the inside
            // is the unit circle. Both radii must be above zero.
            const double u = (c * dx + s * dy) / rx, v = (-s * dx + c * dy) / ry;
            if (u * u + v * v <= 1)
                img.row(y)[x] = grey;
        }
}

namespace {

// Smooth value noise: random values on a lattice `cell` pixels apart,
// interpolated with a smooth step; about -1..1.
class ValueNoise {
public:
    ValueNoise(uint32_t seed, double cell) : cell_(cell), seed_(seed) {}
    double at(double x, double y) const
    {
        const double gx = x / cell_, gy = y / cell_;
        // floor, not a plain cast, because the rotated textures ask for negative coordinates; a
        // cast would round those towards zero and merge the two cells around it.
        const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
        const double fx = smooth(gx - ix), fy = smooth(gy - iy);
        const double a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    }

private:
    // Has zero slope at 0 and 1, so neighbouring cells join without a visible crease.
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y) const
    {
        // A hash in place of a stored table: the same point and seed give the same value in
        // whatever order points are asked for. Negative coordinates and overflow wrap round, which
        // is well defined for unsigned numbers. The low 16 bits become -1 for 0 and 1 for 65535.
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed_ * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        h ^= h >> 16;
        return double(h & 0xFFFF) / 32767.5 - 1;
    }
    double cell_;
    uint32_t seed_;
};

uint8_t clampGrey(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

void woodTexture(GreyFrame& img, std::mt19937& rng)
{
    const ValueNoise warp(rng(), 90), fine(rng(), 7);
    const double period = std::uniform_real_distribution<double>(9, 22)(rng);
    const double angle = std::uniform_real_distribution<double>(0, M_PI)(rng);
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const double along = c * x + s * y, across = -s * x + c * y;
            // The slow noise pushes the stripes sideways by up to 40 pixels, which makes straight
            // bands wander like grain.
            const double phase = (across + 40 * warp.at(x, y)) / period;
            const double grain = std::sin(2 * M_PI * phase);
            // Cubing keeps the sign but flattens the middle, so 0.5 becomes 0.125 and the bands
            // look like narrow lines. Scaling along by 0.3 stretches the fine noise in the grain's
            // direction. The sum stays between 73 and 207.
            img.row(y)[x] = clampGrey(140 + 45 * grain * grain * grain + 12 * fine.at(along * 0.3, across) +
                                      10 * warp.at(y * 0.5, x * 0.5));
        }
}

void fabricTexture(GreyFrame& img, std::mt19937& rng)
{
    const double period = std::uniform_real_distribution<double>(3, 8)(rng);
    const double angle = std::uniform_real_distribution<double>(0, M_PI / 2)(rng);
    const double c = std::cos(angle), s = std::sin(angle);
    const ValueNoise shade(rng(), 120), fibre(rng(), 2.5);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const double u = (c * x + s * y) / period, v = (-s * x + c * y) / period;
            // Over and under: warp threads on one checker colour, weft on the other.
            const bool warpUp = (int(std::floor(u)) + int(std::floor(v))) % 2 == 0;
            // Brightness rises from 0 at a thread's edges to 1 along its middle, measured across u
            // or v depending on which thread is on top, so the ridges change direction from one
            // checker field to the next.
            const double thread = std::sin(M_PI * (warpUp ? u - std::floor(u) : v - std::floor(v)));
            img.row(y)[x] = clampGrey(110 + 70 * thread + 25 * shade.at(x, y) + 10 * fibre.at(x, y));
        }
}

// A 5 x 7 glyph from 35 random bits, every third one boxy: a square, a square
// in a square, a square with a dot in it.
void drawGlyph(GreyFrame& img, int x0, int y0, int px, std::mt19937& rng, uint8_t ink)
{
    bool cell[7][5] = {};
    // Kinds 0 and 1 of the six are boxes: an outline alone, or an outline with a short bar in the
    // middle column, rows 2 to 4. The others set each cell with a chance of one in three.
    const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
    if (kind == 0 || kind == 1) {
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 5; ++i) {
                // Distance to the nearest edge of the glyph, so 0 picks out the border cells.
                const int ring = std::min({i, j, 4 - i, 6 - j});
                cell[j][i] = ring == 0 || (kind == 1 && (i == 2 && j >= 2 && j <= 4));
            }
    } else {
        std::uniform_int_distribution<int> bit(0, 2);
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 5; ++i)
                cell[j][i] = bit(rng) == 0;
    }
    // Clipping covers the right and bottom edges only, so x0 and y0 must not be negative.
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 5; ++i)
            if (cell[j][i])
                for (int y = y0 + j * px; y < y0 + (j + 1) * px && y < img.height; ++y)
                    for (int x = x0 + i * px; x < x0 + (i + 1) * px && x < img.width; ++x)
                        img.row(y)[x] = ink;
}

void printTexture(GreyFrame& img, std::mt19937& rng)
{
    std::fill(img.bytes.begin(), img.bytes.end(), uint8_t(225));
    const int px = std::uniform_int_distribution<int>(1, 3)(rng);
    // A 5 x 7 glyph thus leaves one cell free before the next glyph and three before the next
    // line.
    const int lineHeight = 10 * px, advance = 6 * px;
    std::uniform_int_distribution<int> space(0, 6);
    for (int y = 4; y + 7 * px < img.height; y += lineHeight) {
        int x = 6;
        while (x + 5 * px < img.width - 6) {
            // One place in seven stays empty, which breaks the lines into words of uneven length.
            if (space(rng) == 0) {
                x += advance;
                continue;
            }
            drawGlyph(img, x, y, px, rng, 35);
            x += advance;
        }
    }
    // Larger print gets more blur: sigma is 0.6 for px 1 and 1.2 for px 3.
    gaussianBlur(img, 0.3 * px + 0.3);
}

void sceneTexture(GreyFrame& img, std::mt19937& rng)
{
    const ValueNoise light(rng(), 300);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = clampGrey(130 + 60 * light.at(x, y) + 0.05 * (x - y));
    std::uniform_real_distribution<double> pos(0, 1), grey(20, 235);
    const int shapes = 25 + int(rng() % 25);
    for (int k = 0; k < shapes; ++k) {
        const double cx = pos(rng) * img.width, cy = pos(rng) * img.height;
        // The product of two random numbers favours small shapes; sizes range from 0.03 to 0.23 of
        // the frame's width.
        const double size = (0.03 + 0.2 * pos(rng) * pos(rng)) * img.width;
        const uint8_t g = clampGrey(grey(rng));
        if (k % 3 == 0) {
            drawBlob(img, cx, cy, size, size * (0.3 + pos(rng)), pos(rng) * 180, g);
        } else {
            // A box with its own shading, like a book, a keyboard key, a cup.
            const int x0 = int(cx - size), x1 = int(cx + size), y0 = int(cy - size * 0.6), y1 = int(cy + size * 0.6);
            const double slope = (pos(rng) - 0.5) * 0.6;
            // Shapes are painted over one another, later ones on top. The loops are clipped to the
            // frame, but shading is measured from the unclipped x0, so a box cut off at the left
            // keeps its gradient.
            for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
                    img.row(y)[x] = clampGrey(g + slope * (x - x0));
        }
    }
    // The blur softens the shapes' edges first; noise added before it would be smoothed away.
    gaussianBlur(img, 1.2);
    addNoise(img, 3, rng());
}

}  // namespace

void fillTexture(GreyFrame& img, Texture texture, uint32_t seed)
{
    // One generator feeds every random choice of a texture, so adding, removing or reordering a
    // draw changes the picture that a given seed yields.
    std::mt19937 rng(seed);
    switch (texture) {
    case Texture::Wood:
        woodTexture(img, rng);
        break;
    case Texture::Fabric:
        fabricTexture(img, rng);
        break;
    case Texture::Print:
        printTexture(img, rng);
        break;
    case Texture::Scene:
        sceneTexture(img, rng);
        break;
    case Texture::Noise: {
        std::uniform_int_distribution<int> any(0, 255);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.row(y)[x] = uint8_t(any(rng));
        break;
    }
    }
}

// ---- Files ----

bool writePng(const GreyFrame& img, const std::string& path)
{
    // Wraps the frame's memory without copying it, so the frame must outlive q. Passing the stride
    // lets Qt step over the row padding.
    QImage q(img.data(), img.width, img.height, img.stride, QImage::Format_Grayscale8);
    return q.save(QString::fromStdString(path), "PNG");
}

GreyFrame readImage(const std::string& path)
{
    QImage q;
    if (!q.load(QString::fromStdString(path)))
        return {};
    q = q.convertToFormat(QImage::Format_Grayscale8);
    GreyFrame img(q.width(), q.height());
    // Copied row by row because QImage pads its scan lines to four bytes, so its stride can differ
    // from the frame's.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(q.constScanLine(y), img.width, img.row(y));
    return img;
}

}  // namespace testsupport
