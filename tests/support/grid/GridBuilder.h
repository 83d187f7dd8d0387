// The reverse of decodeGrid's stages, for tests and fuzzing: data codewords
// -> Reed-Solomon blocks -> interleaved codewords -> a complete masked symbol
// with all function patterns, format and version information.
#pragma once

#include <cstdint>
#include <span>

#include "qrcode/decoder/BitMatrix.h"
#include "qrcode/decoder/VersionTable.h"

namespace qr {

// version 1..40, mask 0..7. data: the data codewords; fewer than the
// version and level hold are padded with 0xEC 0x11 ..., more are cut off.
// Gives an empty matrix for a version or mask out of range.
BitMatrix buildGrid(int version, EcLevel level, int mask, std::span<const uint8_t> data);

// Writes the 15 format bits into both copies and the dark module.
void writeFormatCopies(BitMatrix& grid, uint32_t bits15);

}  // namespace qr
