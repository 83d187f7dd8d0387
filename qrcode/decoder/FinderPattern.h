// Finder patterns: the three 7 x 7 squares (dark ring, light ring, dark 3 x 3
// centre) at a code's corners. Any line through the centre of one crosses
// dark, light, dark, light, dark runs in the ratio 1:1:3:1:1, whatever the
// rotation.
#pragma once

#include <vector>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

struct FinderPattern {
    PointF center;          // image pixels (pixel (x, y) spans [x, x + 1) x [y, y + 1))
    double moduleSize = 0;  // pixels per module, from the runs across the pattern
    int hits = 0;           // scan rows that confirmed it
    int clear = 0;          // of those, the ones that found light all round it
};

// Five run lengths dark, light, dark, light, dark in the ratio 1:1:3:1:1
// within the tolerance that blur, noise and a tilt leave.
bool looksLikeFinderRuns(const int runs[5]);

// Scans the rows for 1:1:3:1:1 runs, confirms each crosswise (column and a
// diagonal), refines its centre and merges repeated sightings. At most
// maxCount patterns, the most often seen first.
std::vector<FinderPattern> findFinderPatterns(const BinaryImage& image, int maxCount);

// Width in pixels of the finder pattern centred at c along the unit vector
// dir, from the outer edge of its dark ring on one side to the other (seven
// modules when dir runs along the code's rows or columns); 0 when the rings
// cannot be followed.
double finderWidthAlong(const BinaryImage& image, PointF c, PointF dir, double moduleSize);

}  // namespace qr
