// The decoded code list: what the QR decoder hands to the QR text conversion.
// One DecodedCode per QR code found in a frame, in the decoder's order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qr {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// QR mode indicator values, as they stand in the bit stream.
enum class SegmentMode : uint8_t {
    Numeric = 1,
    Alphanumeric = 2,
    StructuredAppend = 3,
    Byte = 4,
    Fnc1First = 5,
    Eci = 7,
    Kanji = 8,
    Fnc1Second = 9,
};

struct Segment {
    SegmentMode mode = SegmentMode::Byte;
    // Numeric / alphanumeric: the characters as ASCII text.
    // Byte: the raw bytes.
    // Kanji: Shift JIS byte pairs, lead byte first (two bytes a character).
    // Other modes: empty.
    std::vector<uint8_t> data;
    // ECI: the designator (0..999999). FNC1 in second position: the
    // application indicator (0..99, or a letter's ASCII code + 100).
    uint32_t value = 0;
};

// Corner order: as the code stands upright.
enum Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

struct DecodedCode {
    std::vector<Segment> segments;  // in bit-stream order
    // Structured append, from the code's first structured-append segment;
    // count 0 when the code carries no such header.
    uint8_t index = 0;
    uint8_t count = 0;
    uint8_t parity = 0;
    // Image pixels: top-left (at the upper-left finder pattern), top-right,
    // bottom-left, bottom-right (the corner without a finder pattern).
    std::array<Point, 4> corners{};
    // Diagnostics only; the text conversion does not look at them.
    int version = 0;
    char level = '?';  // 'L', 'M', 'Q', 'H'
    int mask = -1;
};

using DecodedCodeList = std::vector<DecodedCode>;

}  // namespace qr
