// From a sampled module grid to the code's segments: format and version
// information, unmasking, codeword extraction, block de-interleaving,
// Reed-Solomon correction and the bit-stream parser.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qrcode/DecodedCode.h"
#include "qrcode/decoder/BitMatrix.h"

namespace qr {

struct GridDecodeResult {
    std::vector<Segment> segments;
    // From the first structured-append segment; count 0 when there is none.
    uint8_t saIndex = 0;
    uint8_t saCount = 0;
    uint8_t saParity = 0;
    int version = 0;
    char level = '?';
    int mask = -1;
    // True when the grid only decoded as its transpose (a mirrored code);
    // the top-right and bottom-left corners then swap.
    bool mirrored = false;
    int correctedErrors = 0;
};

// modules: size x size with size = 17 + 4 * version (21..177), true = dark,
// oriented with the upper-left finder pattern at (0, 0), the upper-right one at
// (size - 7, 0) and the lower-left one at (0, size - 7). Returns nothing when
// the grid is no decodable QR code (bad format, uncorrectable blocks, a mode
// outside numeric, alphanumeric, byte, kanji, ECI, structured append, FNC1).
std::optional<GridDecodeResult> decodeGrid(const BitMatrix& modules);

// Format information: 15 bits as read (mask pattern still applied). Gives the
// level ('L','M','Q','H') and mask (0..7) of the nearest valid word within
// BCH distance 3, or nothing.
struct FormatInfo {
    char level;
    int mask;
};
std::optional<FormatInfo> decodeFormatBits(uint32_t bits15);

// Version information (versions 7..40): 18 bits as read. Gives the version of
// the nearest valid word within distance 3, or nothing.
std::optional<int> decodeVersionBits(uint32_t bits18);

// The version information of a grid (square, 45..177 modules, oriented as
// for decodeGrid): the better of its two copies, nothing when neither lies
// within distance 3 of a valid word or the grid is smaller than version 7.
// decodeGrid itself takes the version from the grid's size; this tells a
// caller which size to sample when the two disagree.
std::optional<int> readVersionInfo(const BitMatrix& modules);

// The bit-stream parser alone, on the data codewords of a code of a version
// (after correction and de-interleaving). Fills segments and the structured
// append header of out; false when the stream is malformed.
bool parseBitstream(const uint8_t* data, size_t length, int version, GridDecodeResult& out);

}  // namespace qr
