// Block interleaving: the codewords of a symbol hold the data codewords of
// all blocks column by column (first codeword of every block, then the second,
// ...; the short blocks have no codeword in the last data column), then the
// check codewords the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qrcode/decoder/VersionTable.h"

namespace qr {

// Each block as it was encoded: its data codewords, then its check
// codewords. codewords holds at least layout.totalCodewords bytes, or the
// result is empty.
std::vector<std::vector<uint8_t>> splitBlocks(const std::vector<uint8_t>& codewords, const BlockLayout& layout);

// Where codeword `index` of block `block` (data first, then check
// codewords) stands in the interleaved sequence.
size_t interleavedIndex(const BlockLayout& layout, int block, int index);

}  // namespace qr
