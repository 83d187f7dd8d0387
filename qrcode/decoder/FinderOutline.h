// The outline of a finder pattern: the outer edge of its dark ring, a
// quadrilateral (a square seen in perspective). Its corners give four exact
// module positions per finder, so three finders fix the perspective of the
// whole code even without an alignment pattern.
#pragma once

#include <array>
#include <optional>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/FinderPattern.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

struct FinderOutline {
    // Image positions of the finder's own module corners (0,0), (7,0),
    // (0,7), (7,7), named along the code's axes ex (rows) and ey (columns).
    std::array<PointF, 4> corners;
};

// ex, ey: unit vectors along the code's rows and columns near the finder
// (roughly; the traced edges settle the exact directions). Nothing when the
// edges cannot be traced cleanly.
std::optional<FinderOutline> traceFinderOutline(const BinaryImage& image, const FinderPattern& finder, PointF ex, PointF ey);

}  // namespace qr
