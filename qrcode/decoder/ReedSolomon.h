// Reed-Solomon codes of QR symbols over GF(256) (field polynomial 0x11D,
// generator roots alpha^0 .. alpha^(ec-1)). A block is its data codewords
// followed by its ec check codewords, the first codeword the highest power.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qr::rs {

// The ec check codewords of the data (ec 1..254).
std::vector<uint8_t> checkCodewords(std::span<const uint8_t> data, int ec);

// True when every syndrome of the block is zero.
bool isCodeword(std::span<const uint8_t> block, int ec);

// Corrects up to ec / 2 wrong codewords in place and gives their number.
// Gives nothing and leaves the block untouched when it finds more errors
// than that, errors outside the block, or a correction that does not give a
// codeword. block.size() must be at most 255 and greater than ec.
std::optional<int> correct(std::span<uint8_t> block, int ec);

}  // namespace qr::rs
