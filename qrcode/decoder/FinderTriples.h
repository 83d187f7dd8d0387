// Groups finder patterns into candidate codes: three patterns at the corners
// of a right angle (allowing for a tilt, a steep slant or a shear), of
// similar module sizes and at a distance that fits a code version.
#pragma once

#include <vector>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/FinderPattern.h"

namespace qr {

struct FinderTriple {
    // Indices into the finder list. topLeft is at the corner between the
    // other two (the right angle of an upright code; the same three patterns
    // may come again with another one as the corner); topRight and
    // bottomLeft are named as the code stands upright (for a mirrored code
    // they come out swapped; the grid decoder notices).
    int topLeft = 0;
    int topRight = 0;
    int bottomLeft = 0;
    double score = 0;  // lower is better
    // Near a right angle with legs and module sizes alike, as a code seen
    // head on or moderately tilted; not a sheared or steeply slanted one.
    bool regular = false;
};

// Candidate triples, best first, at most maxTriples. Those whose timing
// patterns look right (timingLineAlternates both ways) come before a few of
// the regular rest.
std::vector<FinderTriple> groupFinderPatterns(const BinaryImage& image, const std::vector<FinderPattern>& finders,
                                              size_t maxTriples);

// Whether the line where the timing pattern between finders a (the top-left
// one) and b must run alternates in runs of about a module. `third` is the
// centre of the third finder: the line runs three modules from the centres
// towards it. ma, mb: the module sizes of a and b along the line; mAcross:
// that of a along the way to the third finder. Uses the finder centres
// alone: cheap, before any transform; it sets apart codes from triples
// whose finders belong to different codes (three codes side by side in a
// grid look like one large one).
bool timingLineAlternates(const BinaryImage& image, PointF a, PointF b, PointF third, double ma, double mb,
                          double mAcross);

}  // namespace qr
