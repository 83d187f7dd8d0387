// Fixed figures of QR codes, versions 1..40: symbol size, codeword counts,
// error-correction block structure per level, alignment pattern centres.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qr {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 40;

constexpr int sizeOfVersion(int version)
{
    return 17 + 4 * version;
}

// The version whose symbol is size x size modules, or nothing.
std::optional<int> versionOfSize(int size);

// Error-correction levels in the order of their recovery capacity.
enum class EcLevel : uint8_t { L = 0, M = 1, Q = 2, H = 3 };

char levelLetter(EcLevel level);
// 'L', 'M', 'Q', 'H' -> the level; anything else gives nothing.
std::optional<EcLevel> levelOfLetter(char letter);

// How the codewords of one version and level split into Reed-Solomon blocks.
// All blocks carry ecPerBlock check codewords; the first shortBlocks blocks
// carry shortData data codewords, the longBlocks after them one more.
struct BlockLayout {
    int totalCodewords = 0;
    int ecPerBlock = 0;
    int shortBlocks = 0;
    int longBlocks = 0;
    int shortData = 0;

    int blockCount() const { return shortBlocks + longBlocks; }
    int dataCodewords() const { return shortBlocks * shortData + longBlocks * (shortData + 1); }
    int dataInBlock(int block) const { return block < shortBlocks ? shortData : shortData + 1; }
};

// version 1..40; anything else gives an empty layout (totalCodewords 0).
BlockLayout blockLayout(int version, EcLevel level);

// Row/column coordinates of the alignment pattern centres (empty for
// version 1 and for versions out of range).
std::span<const uint8_t> alignmentCentres(int version);

}  // namespace qr
