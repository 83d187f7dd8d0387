// A rectangle of bits: a binarized image (true = dark pixel) or a code's
// module grid (true = dark module).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

class BitMatrix {
public:
    BitMatrix() = default;
    BitMatrix(int width, int height) : width_(width), height_(height), bits_(size_t(width) * size_t(height), 0) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool get(int x, int y) const { return bits_[size_t(y) * size_t(width_) + size_t(x)] != 0; }
    void set(int x, int y, bool dark) { bits_[size_t(y) * size_t(width_) + size_t(x)] = dark ? 1 : 0; }
    void flip(int x, int y) { bits_[size_t(y) * size_t(width_) + size_t(x)] ^= 1; }
    // Row-major, one byte per bit (0 or 1): fast to scan.
    const uint8_t* row(int y) const { return bits_.data() + size_t(y) * size_t(width_); }
    uint8_t* row(int y) { return bits_.data() + size_t(y) * size_t(width_); }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> bits_;
};

}  // namespace qr
