// Format information (level and mask, BCH(15,5) under the mask 0x5412) and
// version information (versions 7..40, BCH(18,6)): their code words, the
// nearest valid word to what was read, and where both copies stand in the grid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qrcode/decoder/BitMatrix.h"
#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/VersionTable.h"

namespace qr {

// Farthest a read word may lie from a valid one and still count as it.
constexpr int kMaxInfoBitErrors = 3;

// The 15 bits as they stand in the symbol, masking with 0x5412 applied.
uint32_t formatWord(EcLevel level, int mask);
// The 18 bits of a version's information (versions 7..40).
uint32_t versionWord(int version);

struct FormatMatch {
    FormatInfo info;
    int distance;  // bit errors corrected
};
std::optional<FormatMatch> nearestFormat(uint32_t bits15);

struct VersionMatch {
    int version;
    int distance;
};
std::optional<VersionMatch> nearestVersion(uint32_t bits18);

// The two copies of the format information in a square grid of at least 21
// modules: [0] around the upper-left finder pattern, [1] split between the
// lower-left and upper-right ones.
std::array<uint32_t, 2> readFormatCopies(const BitMatrix& grid);

// The two copies of the version information in a square grid of at least 45
// modules: [0] above the lower-left finder pattern, [1] left of the
// upper-right one.
std::array<uint32_t, 2> readVersionCopies(const BitMatrix& grid);

}  // namespace qr
