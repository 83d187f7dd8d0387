// From three finder patterns to a decoded code: version estimate, version
// information, alignment pattern, perspective transform, module sampling and
// the grid decoder, trying neighbouring versions when the first guess fails,
// and reading a grid that fails again in other ways (ModuleSamples.h) where
// its timing patterns or format information show that a code lies there.
#pragma once

#include <optional>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/FinderOutline.h"
#include "qrcode/decoder/FinderPattern.h"
#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/ModuleSamples.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

struct DetectedCode {
    GridDecodeResult result;
    int dimension = 0;
    // Module coordinates (0..dimension, upper-left finder at the origin) to
    // image pixels, as sampled (before any mirroring is taken into account).
    PerspectiveTransform moduleToImage;
};

// Caps the work spent on one frame: grid decodes, and the modules sampled
// for them (a version 40 grid costs as much as 65 of version 1).
struct DecodeBudget {
    int grids = 0;
    long modules = 0;
    bool spent() const { return grids <= 0 || modules <= 0; }
};

// The three finder patterns in the order top-left, top-right, bottom-left,
// with their traced edges.
struct FinderTrio {
    const FinderPattern* finder[3];
    const FinderEdges* edges[3];
};

// Working storage of detectCode, kept from one call to the next.
struct DetectStorage {
    ModuleSamples samples;
    BitMatrix grid;
};

std::optional<DetectedCode> detectCode(const GreyImageView& grey, const BinaryImage& binary, const FinderTrio& trio,
                                       DecodeBudget& budget, DetectStorage& storage);

}  // namespace qr
