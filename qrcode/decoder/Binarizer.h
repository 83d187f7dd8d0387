// Local-threshold binarization of a grey frame.
//
// The frame is cut into 16 x 16 pixel blocks. A block whose 5 x 5 block
// neighbourhood holds contrast takes as its threshold the level halfway
// between that neighbourhood's darkest and lightest pixels (of its blocks
// that hold contrast), or the mean of those blocks' own mid-levels where
// that lies lower; so the threshold follows uneven light, stays halfway in a
// blurred picture and keeps a narrow light gap light. A block in a flat
// neighbourhood is dark only when it is clearly darker than a wide
// neighbourhood (the inside of a large dark module), else light; so blank
// paper and its noise stay light. A frame without any contrast is reported
// flat at once; any other is binarized whole, one byte a pixel.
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

// The frame with its block thresholds, and binarized: a pixel is dark when
// it is darker than the threshold of its block.
class BinaryImage {
public:
    static constexpr int kBlockShift = 4;
    static constexpr int kBlock = 1 << kBlockShift;

    int width() const { return grey.width; }
    int height() const { return grey.height; }
    // The threshold in force at a pixel: darker pixels are dark.
    int threshold(int x, int y) const
    {
        return thresholds[size_t(y >> kBlockShift) * size_t(blocksX) + size_t(x >> kBlockShift)];
    }
    bool dark(int x, int y) const { return bits[size_t(y) * size_t(grey.width) + size_t(x)] != 0; }
    // Row y, width bytes, 1 = dark.
    const uint8_t* row(int y) const { return bits.data() + size_t(y) * size_t(grey.width); }

    // True when the frame has no contrast anywhere (no thresholds then).
    bool flat = true;
    GreyImageView grey;
    int blocksX = 0;
    int blocksY = 0;
    std::vector<uint8_t> thresholds;  // per block, row-major
    std::vector<uint8_t> bits;        // per pixel, row-major (not filled for a flat frame)
};

// Binarizes into `out`, keeping the storage it already has (a reader that
// binarizes frame after frame allocates only when frames grow).
void binarize(const GreyImageView& grey, BinaryImage& out);
BinaryImage binarize(const GreyImageView& grey);

}  // namespace qr
