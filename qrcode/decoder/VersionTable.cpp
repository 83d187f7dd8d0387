// Figures of the QR code standard's version table.
#include "qrcode/decoder/VersionTable.h"

#include <array>

namespace qr {
namespace {

// Codewords (data + check) in a symbol, by version.
constexpr std::array<uint16_t, 41> kTotalCodewords = {0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,
                                                      404,  466,  532,  581,  655,  733,  815,  901,  991,  1085, 1156,
                                                      1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185, 2323, 2465,
                                                      2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};

// Check codewords per block, [level][version].
constexpr uint8_t kEcPerBlock[4][41] = {
    {0,  7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {0,  13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {0,  17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

// Number of blocks, [level][version].
constexpr uint8_t kBlocks[4][41] = {
    {0, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {0,  1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {0,  1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Alignment pattern centres, by version; 0 ends a list.
constexpr uint8_t kAlignment[41][8] = {
    {},
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

}  // namespace

std::optional<int> versionOfSize(int size)
{
    if (size < sizeOfVersion(kMinVersion) || size > sizeOfVersion(kMaxVersion) || (size - 17) % 4 != 0)
        return std::nullopt;
    return (size - 17) / 4;
}

char levelLetter(EcLevel level)
{
    static constexpr char kLetters[4] = {'L', 'M', 'Q', 'H'};
    return kLetters[static_cast<int>(level) & 3];
}

std::optional<EcLevel> levelOfLetter(char letter)
{
    switch (letter) {
    case 'L':
        return EcLevel::L;
    case 'M':
        return EcLevel::M;
    case 'Q':
        return EcLevel::Q;
    case 'H':
        return EcLevel::H;
    default:
        return std::nullopt;
    }
}

BlockLayout blockLayout(int version, EcLevel level)
{
    BlockLayout layout;
    if (version < kMinVersion || version > kMaxVersion)
        return layout;
    const int lv = static_cast<int>(level) & 3;
    const int total = kTotalCodewords[size_t(version)];
    const int blocks = kBlocks[lv][version];
    layout.totalCodewords = total;
    layout.ecPerBlock = kEcPerBlock[lv][version];
    layout.longBlocks = total % blocks;
    layout.shortBlocks = blocks - layout.longBlocks;
    layout.shortData = total / blocks - layout.ecPerBlock;
    return layout;
}

std::span<const uint8_t> alignmentCentres(int version)
{
    if (version < 2 || version > kMaxVersion)
        return {};
    const uint8_t* list = kAlignment[version];
    size_t n = 0;
    while (n < 8 && list[n] != 0)
        ++n;
    return {list, n};
}

}  // namespace qr
