// Format and version information: BCH code words and nearest-word decoding.
#include "qrcode/decoder/FormatInfo.h"

#include <array>
#include <bit>

namespace qr {
namespace {

constexpr uint32_t kFormatGenerator = 0x537;  // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
constexpr uint32_t kFormatMask = 0x5412;
constexpr uint32_t kVersionGenerator = 0x1F25;  // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1

// Remainder of data * x^shift divided by the generator of degree `shift`.
constexpr uint32_t bchRemainder(uint32_t data, uint32_t generator, int shift)
{
    uint32_t rem = data << shift;
    // Long division over GF(2), from the top bit down: each set bit at or above shift is cleared
    // by the generator aligned under it, so less than 2^shift is left. This needs the generator's
    // top bit to be exactly bit shift.
    for (int bit = 31; bit >= shift; --bit) {
        if (rem & (1u << bit))
            rem ^= generator << (bit - shift);
    }
    return rem;
}

// Level indicator bits of the format information: L 01, M 00, Q 11, H 10.
constexpr uint32_t kLevelBits[4] = {1, 0, 3, 2};

constexpr uint32_t makeFormatWord(int level, int mask)
{
    const uint32_t data = (kLevelBits[level & 3] << 3) | (uint32_t(mask) & 7);
    // The mask goes on last, over data and check bits alike. Level L with mask 0: data 01000 is 8,
    // shifted 0x2000, remainder 0x3D6, together 0x23D6, masked 0x77C4.
    return ((data << 10) | bchRemainder(data, kFormatGenerator, 10)) ^ kFormatMask;
}

constexpr uint32_t makeVersionWord(int version)
{
    const uint32_t data = uint32_t(version) & 0x3F;
    return (data << 12) | bchRemainder(data, kVersionGenerator, 12);
}

// All valid words, [level * 8 + mask] and [version].
struct Words {
    std::array<uint32_t, 32> format{};
    std::array<uint32_t, kMaxVersion + 1> version{};
    constexpr Words()
    {
        for (int i = 0; i < 32; ++i)
            format[size_t(i)] = makeFormatWord(i / 8, i % 8);
        // Entries 0 to 6 stay zero, as those versions carry no version information. Searches must
        // start at 7 too, or a nearly blank reading would match a zero entry.
        for (int v = 7; v <= kMaxVersion; ++v)
            version[size_t(v)] = makeVersionWord(v);
    }
};
constexpr Words kWords;

}  // namespace

uint32_t formatWord(EcLevel level, int mask)
{
    return makeFormatWord(static_cast<int>(level), mask);
}

uint32_t versionWord(int version)
{
    return makeVersionWord(version);
}

std::optional<FormatMatch> nearestFormat(uint32_t bits15)
{
    // Stray higher bits would count as errors in the popcount below.
    bits15 &= 0x7FFF;
    std::optional<FormatMatch> best;
    for (int lv = 0; lv < 4; ++lv) {
        for (int mask = 0; mask < 8; ++mask) {
            const EcLevel level = static_cast<EcLevel>(lv);
            // The table words carry the mask as well, so the reading is compared without
            // unmasking. Valid words differ in at least 7 bits, so at most one lies within 3.
            const int d = std::popcount(bits15 ^ kWords.format[size_t(lv * 8 + mask)]);
            if (d <= kMaxInfoBitErrors && (!best || d < best->distance))
                best = FormatMatch{FormatInfo{levelLetter(level), mask}, d};
        }
    }
    return best;
}

std::optional<VersionMatch> nearestVersion(uint32_t bits18)
{
    bits18 &= 0x3FFFF;
    std::optional<VersionMatch> best;
    for (int v = 7; v <= kMaxVersion; ++v) {
        const int d = std::popcount(bits18 ^ kWords.version[size_t(v)]);
        if (d <= kMaxInfoBitErrors && (!best || d < best->distance))
            best = VersionMatch{v, d};
    }
    return best;
}

std::optional<FormatInfo> decodeFormatBits(uint32_t bits15)
{
    if (auto m = nearestFormat(bits15))
        return m->info;
    return std::nullopt;
}

std::optional<int> decodeVersionBits(uint32_t bits18)
{
    if (auto m = nearestVersion(bits18))
        return m->version;
    return std::nullopt;
}

std::array<uint32_t, 2> readFormatCopies(const BitMatrix& grid)
{
    const int size = grid.width();
    auto bit = [&](int x, int y) { return grid.get(x, y) ? 1u : 0u; };
    uint32_t first = 0;
    uint32_t second = 0;
    // Bit i of the word; bit 14 is the most significant.
    for (int i = 0; i < 15; ++i) {
        // The first copy runs down column 8, then leftwards along row 8, stepping over row 6 and
        // column 6, where the timing patterns lie.
        uint32_t a;
        if (i < 6)
            a = bit(8, i);
        else if (i == 6)
            a = bit(8, 7);
        else if (i == 7)
            a = bit(8, 8);
        else if (i == 8)
            a = bit(7, 8);
        else
            a = bit(14 - i, 8);
        // Bits 0 to 7 run leftwards from the right edge in row 8; bits 8 to 14 run down column 8
        // from size - 7 to the bottom edge.
        const uint32_t b = i < 8 ? bit(size - 1 - i, 8) : bit(8, size - 15 + i);
        first |= a << i;
        second |= b << i;
    }
    return {first, second};
}

std::array<uint32_t, 2> readVersionCopies(const BitMatrix& grid)
{
    const int size = grid.width();
    uint32_t lowerLeft = 0;
    uint32_t upperRight = 0;
    for (int i = 0; i < 18; ++i) {
        const int across = i / 3;
        // Six groups of three bits, least significant first: at size 45, bit 4 has across 1 and
        // along 35. The copies are each other's transpose.
        const int along = size - 11 + i % 3;
        lowerLeft |= (grid.get(across, along) ? 1u : 0u) << i;
        upperRight |= (grid.get(along, across) ? 1u : 0u) << i;
    }
    return {lowerLeft, upperRight};
}

}  // namespace qr
