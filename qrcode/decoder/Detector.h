// From three finder patterns to a decoded code: version estimate, version
// information, alignment pattern, perspective transform, module sampling and
// the grid decoder, trying neighbouring versions when the first guess fails.
#pragma once

#include <optional>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/FinderPattern.h"
#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

struct DetectedCode {
    GridDecodeResult result;
    int dimension = 0;
    // Module coordinates (0..dimension, upper-left finder at the origin) to
    // image pixels, as sampled (before any mirroring is taken into account).
    PerspectiveTransform moduleToImage;
};

// Caps the grid decodes spent on one frame.
struct DecodeBudget {
    int left = 0;
};

std::optional<DetectedCode> detectCode(const GreyImageView& grey, const BinaryImage& binary, const FinderPattern& topLeft,
                                       const FinderPattern& topRight, const FinderPattern& bottomLeft, DecodeBudget& budget);

}  // namespace qr
