// The module-to-image homography on its own.
#include <gtest/gtest.h>

#include <vector>

#include "qrcode/decoder/PerspectiveTransform.h"

namespace {

using qr::PerspectiveTransform;
using qr::PointF;

// Where the diagonals of the quad a-b-c-d (in perimeter order) cross.
PointF diagonalsMeet(PointF a, PointF b, PointF c, PointF d)
{
    // a + s (c - a) = b + t (d - b)
    const PointF r = c - a, q = d - b, w = b - a;
    const double s = (w.x * q.y - w.y * q.x) / (r.x * q.y - r.y * q.x);
    return a + r * s;
}

TEST(PerspectiveTransform, SquareOntoQuadKeepsCornersAndCentre)
{
    const std::array<PointF, 4> square{PointF{0, 0}, PointF{25, 0}, PointF{0, 25}, PointF{25, 25}};
    const std::array<PointF, 4> quad{PointF{112, 40}, PointF{410, 95}, PointF{60, 330}, PointF{350, 400}};
    const auto t = PerspectiveTransform::fromQuads(square, quad);
    ASSERT_TRUE(t);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(t->map(square[size_t(i)]).x, quad[size_t(i)].x, 1e-6);
        EXPECT_NEAR(t->map(square[size_t(i)]).y, quad[size_t(i)].y, 1e-6);
    }
    // A projective map sends the square's centre to where the quad's
    // diagonals cross (not to the mean of its corners).
    const PointF centre = t->map({12.5, 12.5});
    const PointF meet = diagonalsMeet(quad[0], quad[1], quad[3], quad[2]);
    EXPECT_NEAR(centre.x, meet.x, 1e-6);
    EXPECT_NEAR(centre.y, meet.y, 1e-6);
}

TEST(PerspectiveTransform, LeastSquaresRecoversTheMap)
{
    const auto truth =
        PerspectiveTransform::fromQuads({PointF{0, 0}, PointF{1, 0}, PointF{0, 1}, PointF{1, 1}},
                                        {PointF{300, 200}, PointF{900, 260}, PointF{250, 700}, PointF{820, 640}});
    ASSERT_TRUE(truth);
    // Twelve corners of three finder patterns of a 57-module code.
    std::vector<PointF> from, to;
    for (PointF origin : {PointF{0, 0}, PointF{50, 0}, PointF{0, 50}})
        for (PointF corner : {PointF{0, 0}, PointF{7, 0}, PointF{0, 7}, PointF{7, 7}}) {
            const PointF m = origin + corner;
            from.push_back(m);
            to.push_back(truth->map({m.x / 57, m.y / 57}));
        }
    const auto fitted = PerspectiveTransform::fit(from.data(), to.data(), int(from.size()));
    ASSERT_TRUE(fitted);
    // The corner without a finder pattern, far from every fitted point.
    const PointF want = truth->map({1, 1}), got = fitted->map({57, 57});
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
}

TEST(PerspectiveTransform, DegeneratePointsGiveNothing)
{
    const std::array<PointF, 4> square{PointF{0, 0}, PointF{1, 0}, PointF{0, 1}, PointF{1, 1}};
    EXPECT_FALSE(PerspectiveTransform::fromQuads(square, {PointF{0, 0}, PointF{5, 5}, PointF{10, 10}, PointF{3, 7}}));
    EXPECT_FALSE(PerspectiveTransform::fromQuads(square, {PointF{2, 2}, PointF{2, 2}, PointF{2, 2}, PointF{2, 2}}));
    const PointF few[3] = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_FALSE(PerspectiveTransform::fit(few, few, 3));
}

}  // namespace
