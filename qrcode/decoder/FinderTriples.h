// Groups finder patterns into candidate codes: three patterns at the corners
// of a right angle (allowing for a tilt), of similar module sizes and at a
// distance that fits a code version.
#pragma once

#include <vector>

#include "qrcode/decoder/FinderPattern.h"

namespace qr {

struct FinderTriple {
    // Indices into the finder list. topLeft is at the right angle; topRight
    // and bottomLeft are named as the code stands upright (for a mirrored
    // code they come out swapped; the grid decoder notices).
    int topLeft = 0;
    int topRight = 0;
    int bottomLeft = 0;
    double score = 0;  // lower is better
};

// Candidate triples, best first, at most maxTriples.
std::vector<FinderTriple> groupFinderPatterns(const std::vector<FinderPattern>& finders, size_t maxTriples);

}  // namespace qr
