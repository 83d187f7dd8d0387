// The outline of a finder pattern: the outer edge of its dark ring, a
// quadrilateral (a square seen in perspective). Its corners give four exact
// module positions per finder, so three finders fix the perspective of the
// whole code even without an alignment pattern.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/FinderPattern.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

struct FinderOutline {
    // Image positions of the finder's own module corners (0,0), (7,0),
    // (0,7), (7,7), named along the code's axes ex (rows) and ey (columns).
    std::array<PointF, 4> corners;
};

// Where rays from the finder's centre leave its dark ring: the raw material
// of the outline, traced once per finder and frame.
struct FinderEdges {
    std::vector<PointF> points;
    std::vector<PointF> directions;  // unit vector of each point's ray
};
FinderEdges traceFinderEdges(const BinaryImage& image, const FinderPattern& finder);

// The outline from the edge points. ex, ey: unit vectors along the code's
// rows and columns near the finder (roughly; the fitted sides settle the
// exact directions). Nothing when the edges do not make a clean outline.
std::optional<FinderOutline> fitFinderOutline(const FinderEdges& edges, const FinderPattern& finder, PointF ex,
                                              PointF ey);

}  // namespace qr
