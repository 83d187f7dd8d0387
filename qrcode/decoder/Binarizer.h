// Local-threshold binarization of a grey frame.
//
// The frame is cut into 16 x 16 pixel blocks. A block whose 5 x 5 block
// neighbourhood holds contrast takes the level halfway between that
// neighbourhood's darkest and lightest pixels (of its blocks that hold
// contrast) as its threshold, so the threshold follows uneven light and
// stays halfway in a blurred picture. A block in a flat
// neighbourhood is dark only when it is clearly darker than a wide
// neighbourhood (the inside of a large dark module), else light; so blank
// paper and its noise stay light. A frame without any contrast is reported
// flat at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>


namespace qr {

struct GreyImageView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    uint8_t at(int x, int y) const { return data[y * stride + x]; }
    // Bilinear interpolation at a pixel-centre coordinate (pixel (0, 0)
    // covers [0, 1) x [0, 1), its centre is (0.5, 0.5)); clamped at the edges.
    float interpolate(double x, double y) const;
};

// The frame with its block thresholds: a pixel is dark when it is darker
// than the threshold of its block. Nothing is binarized ahead of use; rows
// are binarized as they are scanned.
class BinaryImage {
public:
    static constexpr int kBlockShift = 4;
    static constexpr int kBlock = 1 << kBlockShift;

    int width() const { return grey.width; }
    int height() const { return grey.height; }
    // The threshold in force at a pixel: darker pixels are dark.
    int threshold(int x, int y) const { return thresholds[size_t(y >> kBlockShift) * size_t(blocksX) + size_t(x >> kBlockShift)]; }
    bool dark(int x, int y) const { return grey.at(x, y) < threshold(x, y); }
    // Row y binarized into out (width bytes, 1 = dark); rowThresholds is
    // scratch of width bytes that holds the thresholds of y's block row
    // (it is refilled when y enters another block row).
    void binarizeRow(int y, uint8_t* out, uint8_t* rowThresholds, int& thresholdsRow) const;

    // True when the frame has no contrast anywhere (no thresholds then).
    bool flat = true;
    GreyImageView grey;
    int blocksX = 0;
    int blocksY = 0;
    std::vector<uint8_t> thresholds;  // per block, row-major
};

BinaryImage binarize(const GreyImageView& grey);

}  // namespace qr
