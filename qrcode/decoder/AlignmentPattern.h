// Alignment patterns (versions 2 and up): 5 x 5 modules, dark ring, light
// ring, dark centre module, at fixed module positions per version.
#pragma once

#include <optional>

#include "qrcode/decoder/PerspectiveTransform.h"
#include "qrcode/decoder/Sampler.h"

namespace qr {

struct AlignmentMatch {
    PointF image;      // centre in image pixels
    PointF module;     // centre in module coordinates where it was found
    double score = 0;  // contrast of the match, grey levels
};

// Searches for the alignment pattern that moduleToImage places with its
// centre at module coordinate `expected` (centre of the middle module),
// within `radius` modules of it. Nothing when no pattern stands out.
std::optional<AlignmentMatch> locateAlignmentPattern(const ModuleReader& reader,
                                                     const PerspectiveTransform& moduleToImage, PointF expected,
                                                     double radius);

}  // namespace qr
