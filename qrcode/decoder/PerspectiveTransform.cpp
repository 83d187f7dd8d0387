#include "qrcode/decoder/PerspectiveTransform.h"

#include <cmath>

namespace qr {

double distance(PointF a, PointF b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double cross(PointF a, PointF b, PointF c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

namespace {

// Moves the points' centroid to the origin and scales their mean distance
// from it to sqrt(2); keeps the linear system well conditioned.
struct Normalizer {
    double cx = 0, cy = 0, s = 1;

    Normalizer(const PointF* p, int n)
    {
        for (int i = 0; i < n; ++i) {
            cx += p[i].x;
            cy += p[i].y;
        }
        cx /= n;
        cy /= n;
        double d = 0;
        for (int i = 0; i < n; ++i)
            d += std::hypot(p[i].x - cx, p[i].y - cy);
        d /= n;
        s = d > 1e-12 ? std::sqrt(2.0) / d : 1.0;
    }
    PointF apply(PointF p) const { return {(p.x - cx) * s, (p.y - cy) * s}; }
    // As a matrix: [s 0 -s cx; 0 s -s cy; 0 0 1].
    std::array<double, 9> matrix() const { return {s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1}; }
    std::array<double, 9> inverseMatrix() const { return {1 / s, 0, cx, 0, 1 / s, cy, 0, 0, 1}; }
};

std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b)
{
    std::array<double, 9> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

// Solves the 8x8 system a x = b in place (partial pivoting).
bool solve8(double a[8][8], double b[8])
{
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        if (pivot != col) {
            for (int c = 0; c < 8; ++c)
                std::swap(a[col][c], a[pivot][c]);
            std::swap(b[col], b[pivot]);
        }
        for (int r = col + 1; r < 8; ++r) {
            const double f = a[r][col] / a[col][col];
            if (f == 0)
                continue;
            for (int c = col; c < 8; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    for (int col = 7; col >= 0; --col) {
        double v = b[col];
        for (int c = col + 1; c < 8; ++c)
            v -= a[col][c] * b[c];
        b[col] = v / a[col][col];
    }
    return true;
}

}  // namespace

std::optional<PerspectiveTransform> PerspectiveTransform::fromQuads(const std::array<PointF, 4>& from,
                                                                    const std::array<PointF, 4>& to)
{
    // Three collinear points of either quad leave no proper map.
    for (const auto* q : {&from, &to})
        for (int skip = 0; skip < 4; ++skip) {
            PointF p[3];
            int k = 0;
            for (int i = 0; i < 4; ++i)
                if (i != skip)
                    p[k++] = (*q)[i];
            const double scale = distance(p[0], p[1]) * distance(p[0], p[2]) + 1e-30;
            if (std::fabs(cross(p[0], p[1], p[2])) < 1e-9 * scale)
                return std::nullopt;
        }
    return fit(from.data(), to.data(), 4);
}

std::optional<PerspectiveTransform> PerspectiveTransform::fit(const PointF* from, const PointF* to, int n)
{
    if (n < 4)
        return std::nullopt;
    const Normalizer nf(from, n), nt(to, n);
    // Unknowns h0..h7 (h8 = 1): for each pair two equations
    //   h0 x + h1 y + h2 - X (h6 x + h7 y) = X
    //   h3 x + h4 y + h5 - Y (h6 x + h7 y) = Y
    // solved through the normal equations.
    double ata[8][8] = {};
    double atb[8] = {};
    for (int i = 0; i < n; ++i) {
        const PointF p = nf.apply(from[i]);
        const PointF q = nt.apply(to[i]);
        const double rows[2][8] = {{p.x, p.y, 1, 0, 0, 0, -q.x * p.x, -q.x * p.y},
                                   {0, 0, 0, p.x, p.y, 1, -q.y * p.x, -q.y * p.y}};
        const double rhs[2] = {q.x, q.y};
        for (int r = 0; r < 2; ++r)
            for (int a = 0; a < 8; ++a) {
                if (rows[r][a] == 0)
                    continue;
                for (int b = 0; b < 8; ++b)
                    ata[a][b] += rows[r][a] * rows[r][b];
                atb[a] += rows[r][a] * rhs[r];
            }
    }
    if (!solve8(ata, atb))
        return std::nullopt;
    for (double v : atb)
        if (!std::isfinite(v))
            return std::nullopt;
    const std::array<double, 9> h{atb[0], atb[1], atb[2], atb[3], atb[4], atb[5], atb[6], atb[7], 1.0};
    // Undo the normalizations: M = Nt^-1 * H * Nf.
    return PerspectiveTransform(multiply(multiply(nt.inverseMatrix(), h), nf.matrix()));
}

PointF PerspectiveTransform::map(PointF p) const
{
    const auto& m = m_;
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    if (std::fabs(w) < 1e-12)
        return {1e9, 1e9};
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

}  // namespace qr
