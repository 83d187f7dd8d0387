#include "support/QrImages.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <random>

namespace testsupport {

GreyFrame::GreyFrame(int w, int h, uint8_t fill, int padding)
    : width(w), height(h), stride(w + padding), bytes(size_t(w + padding) * size_t(h), fill) {}

// ---- Drawing ----

namespace {

using Mat3 = std::array<double, 9>;

// Module coordinates (u, v, 1) to homogeneous image coordinates: the code
// plane turned in plane, tilted about an in-plane axis and seen by a pinhole
// camera at viewDistance code widths, scaled so the centre keeps moduleSize.
Mat3 placementMatrix(int dim, const CodePlacement& p) {
    const double s = p.moduleSize;
    const double a = p.angleDeg * M_PI / 180, t = p.tiltDeg * M_PI / 180, b = p.tiltAxisDeg * M_PI / 180;
    // Plane point from (u, v): X = mx * s (u - n/2), Y = s (v - n/2).
    const double mx = p.mirrored ? -1 : 1;
    // In-plane rotation.
    const double r00 = std::cos(a), r01 = -std::sin(a), r10 = std::sin(a), r11 = std::cos(a);
    // Rodrigues rotation about k = (cos b, sin b, 0) by t.
    const double kx = std::cos(b), ky = std::sin(b), c = std::cos(t), sn = std::sin(t), C = 1 - c;
    const double R[3][3] = {{c + kx * kx * C, kx * ky * C, ky * sn},
                            {kx * ky * C, c + ky * ky * C, -kx * sn},
                            {-ky * sn, kx * sn, c}};
    // Affine part: (u, v, 1) -> plane (X, Y) before rotation.
    const double half = dim / 2.0;
    const double A[2][3] = {{mx * s, 0, -mx * s * half}, {0, s, -s * half}};
    double P[3][3];  // (u, v, 1) -> 3D point
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double rx = R[i][0] * r00 + R[i][1] * r10;
            const double ry = R[i][0] * r01 + R[i][1] * r11;
            P[i][j] = rx * A[0][j] + ry * A[1][j];
        }
    const double D = p.viewDistance * dim * s;
    // (x, y, w) = (D X + cx (D + Z), D Y + cy (D + Z), D + Z)
    Mat3 H;
    for (int j = 0; j < 3; ++j) {
        const double w = P[2][j] + (j == 2 ? D : 0);
        H[j] = D * P[0][j] + p.centerX * w;
        H[3 + j] = D * P[1][j] + p.centerY * w;
        H[6 + j] = w;
    }
    return H;
}

qr::PointF apply(const Mat3& m, double x, double y) {
    const double w = m[6] * x + m[7] * y + m[8];
    return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

Mat3 inverse(const Mat3& m) {
    const Mat3 adj{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                   m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                   m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
    return adj;  // a scalar multiple of the inverse is as good for a homography
}

}  // namespace

qr::PointF placeModule(const qr::BitMatrix& modules, const CodePlacement& where, qr::PointF module) {
    return apply(placementMatrix(modules.width(), where), module.x, module.y);
}

std::array<qr::PointF, 4> drawCode(GreyFrame& frame, const qr::BitMatrix& modules, const CodePlacement& where) {
    const int n = modules.width();
    const Mat3 H = placementMatrix(n, where);
    const Mat3 Hi = inverse(H);
    const double q = where.quietZone;
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (auto [u, v] : {std::pair{-q, -q}, {n + q, -q}, {-q, n + q}, {n + q, n + q}}) {
        const qr::PointF p = apply(H, u, v);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const int px0 = std::max(0, int(std::floor(x0))), py0 = std::max(0, int(std::floor(y0)));
    const int px1 = std::min(frame.width - 1, int(std::ceil(x1))), py1 = std::min(frame.height - 1, int(std::ceil(y1)));
    const int ss = std::max(1, where.supersample);
    for (int y = py0; y <= py1; ++y) {
        uint8_t* row = frame.row(y);
        for (int x = px0; x <= px1; ++x) {
            int sum = 0;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    const qr::PointF m = apply(Hi, x + (i + 0.5) / ss, y + (j + 0.5) / ss);
                    if (!(m.x >= -q && m.y >= -q && m.x < n + q && m.y < n + q)) {
                        sum += row[x];
                        continue;
                    }
                    const bool dark = m.x >= 0 && m.y >= 0 && m.x < n && m.y < n && modules.get(int(m.x), int(m.y));
                    sum += dark ? where.dark : where.light;
                }
            row[x] = uint8_t((sum + ss * ss / 2) / (ss * ss));
        }
    }
    return {apply(H, 0, 0), apply(H, n, 0), apply(H, 0, n), apply(H, n, n)};
}

// ---- Degradations ----

void gaussianBlur(GreyFrame& img, double sigma) {
    if (sigma <= 0 || img.empty())
        return;
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += k[size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k)
        v /= sum;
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

void addNoise(GreyFrame& img, double sigma, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = uint8_t(std::clamp(std::lround(img.at(x, y) + noise(rng)), 0L, 255L));
}

void applyLighting(GreyFrame& img, double gainLeft, double gainRight, double gainTop, double gainBottom) {
    for (int y = 0; y < img.height; ++y) {
        const double gy = gainTop + (gainBottom - gainTop) * (img.height > 1 ? double(y) / (img.height - 1) : 0);
        for (int x = 0; x < img.width; ++x) {
            const double gx = gainLeft + (gainRight - gainLeft) * (img.width > 1 ? double(x) / (img.width - 1) : 0);
            img.row(y)[x] = uint8_t(std::clamp(std::lround(img.at(x, y) * gx * gy), 0L, 255L));
        }
    }
}

void squeezeContrast(GreyFrame& img, int low, int high) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.row(y)[x] = uint8_t(std::clamp(low + (high - low) * img.at(x, y) / 255, 0, 255));
}

// ---- Files ----

bool writePng(const GreyFrame& img, const std::string& path) {
    QImage q(img.data(), img.width, img.height, img.stride, QImage::Format_Grayscale8);
    return q.save(QString::fromStdString(path), "PNG");
}

GreyFrame readImage(const std::string& path) {
    QImage q;
    if (!q.load(QString::fromStdString(path)))
        return {};
    q = q.convertToFormat(QImage::Format_Grayscale8);
    GreyFrame img(q.width(), q.height());
    for (int y = 0; y < img.height; ++y)
        std::copy_n(q.constScanLine(y), img.width, img.row(y));
    return img;
}

}  // namespace testsupport
