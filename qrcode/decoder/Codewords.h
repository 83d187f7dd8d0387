// Where the codewords stand in a symbol: the map of function modules and the
// zig-zag placement order of the data modules.
#pragma once

#include <cstdint>
#include <vector>

#include "qrcode/decoder/BitMatrix.h"

namespace qr {

// The function modules (true) of a version's symbol: finder patterns with
// their separators, timing patterns, alignment patterns, both format areas
// with the dark module, and for versions 7 and above both version areas.
// version 1..40; the map is built once per version and kept.
const BitMatrix& functionModules(int version);

// The data modules of a version's symbol in placement order, each as
// (y << 8) | x: codeword k takes entries 8k..8k+7, most significant bit first.
// Holds every module that is no function module, remainder bits included.
const std::vector<uint32_t>& placementOrder(int version);

// The codewords of a size x size grid of the version, read in placement
// order with the mask removed; remainder bits are dropped. Gives
// blockLayout(version, any).totalCodewords bytes, or none when the grid is
// not of the version's size.
std::vector<uint8_t> readCodewords(const BitMatrix& grid, int version, int mask);

}  // namespace qr
