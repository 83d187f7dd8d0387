// Reading modules from the frame through a module-to-image transform.
// Module (x, y) covers [x, x + 1) x [y, y + 1) in module coordinates; its
// colour is read at its centre.
#pragma once

#include <cstdint>

#include "qrcode/decoder/Binarizer.h"
#include "qrcode/decoder/PerspectiveTransform.h"

namespace qr {

class ModuleReader {
public:
    // moduleSize: pixels per module, for the spread of the sample points.
    ModuleReader(const GreyImageView& grey, const BinaryImage& binary, double moduleSize);

    // Dark or light at an image point: the bilinear grey value (for larger
    // modules the mean of five points around it) against the local threshold.
    // Points outside the frame read light.
    bool dark(PointF p) const;
    // The grey value used for that decision.
    float value(PointF p) const;
    // That value minus the local threshold (below 0: dark); outside the
    // frame a light value.
    float margin(PointF p) const;
    // The same for the bilinear grey value at p alone.
    float pointMargin(PointF p) const;
    // The bilinear grey value at p alone.
    float grey(PointF p) const { return grey_.interpolate(p.x, p.y); }
    bool inside(PointF p) const { return p.x >= 0 && p.y >= 0 && p.x < grey_.width && p.y < grey_.height; }

private:
    const GreyImageView& grey_;
    const BinaryImage& binary_;
    double spread_ = 0;
};

// The 18 version bits (bit i at the block's i-th module, bit 17 the most
// significant) from the block left of the upper-right finder pattern, or with
// lowerLeft from the block above the lower-left one.
uint32_t sampleVersionBits(const ModuleReader& reader, const PerspectiveTransform& moduleToImage, int dimension,
                           bool lowerLeft);

// Fraction of the neighbouring timing-pattern modules (row 6 and column 6
// between the finder patterns) whose greys are ordered as their colours
// (the dark one darker), the worse of the two lines: 1 for a well placed
// grid, near 0.5 for a wrong one. A score below `enough` may come out lower
// than it is: reading stops once it cannot reach `enough`.
double timingScore(const ModuleReader& reader, const PerspectiveTransform& moduleToImage, int dimension,
                   double enough = 0);

}  // namespace qr
