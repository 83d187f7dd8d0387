// Format and version information, and grids that are not (quite) codes.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "qrcode/decoder/FormatInfo.h"
#include "support/grid/GridBuilder.h"
#include "qrcode/decoder/GridDecoder.h"
#include "support/QrGrids.h"

namespace {

// Checks that format and version words are read back despite up to three bit errors, and that
// grids which are not codes are refused. Two exhaustive tests compare the bit decoders with a
// brute-force search for the nearest word. The symbol tests encode a grid, damage a copy of it
// through flipFormatBit or writeVersionCopy, and decode it again. These two helpers hold their own
// module coordinates, so their bit numbering must agree with readFormatCopies and readVersionInfo.
const char kLetters[4] = {'L', 'M', 'Q', 'H'};

// Flips format bit i of copy 0 or copy 1 in a grid.
void flipFormatBit(qr::BitMatrix& g, int copy, int i)
{
    const int size = g.width();
    if (copy == 0) {
        // Bits 0 to 5 run down column 8. Bits 6 and 7 sit one row below their number because row 6
        // is the timing pattern; for the same reason bits 9 to 14 run along row 8 from column 5 to
        // 0, past column 6.
        if (i < 6)
            g.flip(8, i);
        else if (i == 6)
            g.flip(8, 7);
        else if (i == 7)
            g.flip(8, 8);
        else if (i == 8)
            g.flip(7, 8);
        else
            g.flip(14 - i, 8);
    } else {
        // In a 29-module grid bit 0 is at (28, 8), bit 7 at (21, 8), bit 8 at (8, 22) and bit 14
        // at (8, 28).
        if (i < 8)
            g.flip(size - 1 - i, 8);
        else
            g.flip(8, size - 15 + i);
    }
}

void writeVersionCopy(qr::BitMatrix& g, int copy, uint32_t bits18)
{
    const int size = g.width();
    // Bit 0 of copy 0 lands at (0, size - 11) and bit 17 at (5, size - 9); copy 1 swaps the
    // coordinates. Modules are set, not flipped, so a later call replaces an earlier one.
    for (int i = 0; i < 18; ++i) {
        const bool on = (bits18 >> i) & 1;
        if (copy == 0)
            g.set(i / 3, size - 11 + i % 3, on);
        else
            g.set(size - 11 + i % 3, i / 3, on);
    }
}

std::string firstText(const qr::GridDecodeResult& r)
{
    // Without segments the result is an empty string, so a comparison fails instead of reading
    // segments[0] out of range.
    return r.segments.empty() ? std::string() : std::string(r.segments[0].data.begin(), r.segments[0].data.end());
}

}  // namespace

TEST(FormatInfo, WordsOfTheStandardsTable)
{
    EXPECT_EQ(qr::formatWord(qr::EcLevel::M, 0), 0x5412u);
    EXPECT_EQ(qr::formatWord(qr::EcLevel::L, 0), 0x77C4u);
    EXPECT_EQ(qr::formatWord(qr::EcLevel::Q, 0), 0x355Fu);
    EXPECT_EQ(qr::formatWord(qr::EcLevel::H, 0), 0x1689u);
    EXPECT_EQ(qr::formatWord(qr::EcLevel::H, 7), 0x083Bu);
    // The version stands in the top six of the 18 bits: 0x07C94 >> 12 is 7, and 0x28C69 >> 12 is
    // 40.
    EXPECT_EQ(qr::versionWord(7), 0x07C94u);
    EXPECT_EQ(qr::versionWord(8), 0x085BCu);
    EXPECT_EQ(qr::versionWord(40), 0x28C69u);
}

// All 2^15 words: the nearest valid word when it lies within 3, else nothing.
// Some words lie 4 from two valid words at once; they are refused.
TEST(FormatInfo, EveryWordDecodesToItsNearestWithinThree)
{
    uint32_t words[4][8];
    // lv indexes kLetters and is cast to EcLevel, so the enumerators must keep the order L, M, Q,
    // H.
    for (int lv = 0; lv < 4; ++lv)
        for (int mask = 0; mask < 8; ++mask)
            words[lv][mask] = qr::formatWord(static_cast<qr::EcLevel>(lv), mask);
    int ambiguousAtFour = 0;
    for (uint32_t w = 0; w < (1u << 15); ++w) {
        int best = 99;
        int bestCount = 0;
        qr::FormatInfo bestInfo{};
        for (int lv = 0; lv < 4; ++lv) {
            for (int mask = 0; mask < 8; ++mask) {
                const int d = std::popcount(w ^ words[lv][mask]);
                if (d < best) {
                    // A strictly nearer word restarts the count, so bestCount ends as the number
                    // of valid words tied at the smallest distance.
                    best = d;
                    bestCount = 1;
                    bestInfo = {kLetters[lv], mask};
                } else if (d == best) {
                    ++bestCount;
                }
            }
        }
        const auto got = qr::decodeFormatBits(w);
        // Valid words differ in at least 7 bits, so no word is within 3 of two of them, and
        // bestCount must be 1.
        if (best <= 3) {
            ASSERT_TRUE(got) << std::hex << w;
            EXPECT_EQ(bestCount, 1);
            EXPECT_EQ(got->level, bestInfo.level);
            EXPECT_EQ(got->mask, bestInfo.mask);
        } else {
            ASSERT_FALSE(got) << std::hex << w;
            ambiguousAtFour += best == 4 && bestCount > 1;
        }
    }
    // Proves that the sweep met words tied at distance 4, so their refusal was really exercised.
    EXPECT_GT(ambiguousAtFour, 0);
    // Bits above the 15 are not part of the word.
    const auto high = qr::decodeFormatBits(0x5412 | 0xF0000);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->level, 'M');
}

TEST(VersionInfo, EveryWordDecodesToItsNearestWithinThree)
{
    uint32_t words[41] = {};
    for (int v = 7; v <= 40; ++v)
        words[v] = qr::versionWord(v);
    for (uint32_t w = 0; w < (1u << 18); ++w) {
        int best = 99;
        int bestVersion = 0;
        for (int v = 7; v <= 40; ++v) {
            const int d = std::popcount(w ^ words[v]);
            if (d < best) {
                best = d;
                bestVersion = v;
            }
        }
        const auto got = qr::decodeVersionBits(w);
        // Version words differ in at least 8 bits, so a word within 3 has one nearest version and
        // ties need no count.
        if (best <= 3) {
            ASSERT_TRUE(got) << std::hex << w;
            EXPECT_EQ(*got, bestVersion);
        } else {
            ASSERT_FALSE(got) << std::hex << w;
        }
    }
}

TEST(FormatInfo, DamagedCopiesInASymbol)
{
    const auto original = testsupport::encodeSegments({{QR_MODE_8, "format"}}, 3, 'Q');
    ASSERT_TRUE(original);
    const auto clean = qr::decodeGrid(*original);
    ASSERT_TRUE(clean);

    // Three bit errors in each copy, at different places.
    qr::BitMatrix g = *original;
    for (int i : {0, 7, 14})
        flipFormatBit(g, 0, i);
    for (int i : {2, 8, 11})
        flipFormatBit(g, 1, i);
    auto r = qr::decodeGrid(g);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->level, 'Q');
    // The encoder chose the mask, so the expected value comes from the undamaged decode.
    EXPECT_EQ(r->mask, clean->mask);
    EXPECT_EQ(firstText(*r), "format");

    // One copy wiped out: the other decides.
    for (int copy = 0; copy < 2; ++copy) {
        g = *original;
        for (int i = 0; i < 15; i += 2)
            flipFormatBit(g, copy, i);
        r = qr::decodeGrid(g);
        ASSERT_TRUE(r) << copy;
        EXPECT_EQ(firstText(*r), "format");
    }

    // Both copies four bits off: nothing.
    g = *original;
    for (int copy = 0; copy < 2; ++copy)
        for (int i : {1, 4, 9, 13})
            flipFormatBit(g, copy, i);
    // Valid words can be 7 apart, so four flips may land within 3 of a wrong one. These assertions
    // make sure that both copies are unreadable before the whole grid is tried.
    ASSERT_FALSE(qr::decodeFormatBits(qr::readFormatCopies(g)[0]));
    ASSERT_FALSE(qr::decodeFormatBits(qr::readFormatCopies(g)[1]));
    EXPECT_FALSE(qr::decodeGrid(g));
}

// The nearer copy names the wrong mask (an exact valid word); the other
// copy, two bits off, names the right one: the decoder falls back to it.
TEST(FormatInfo, NearerCopyThatDoesNotDecodeYieldsToTheOther)
{
    const auto original = testsupport::encodeSegments({{QR_MODE_8, "fallback"}}, 2, 'M');
    ASSERT_TRUE(original);
    const auto clean = qr::decodeGrid(*original);
    ASSERT_TRUE(clean);
    qr::BitMatrix g = *original;
    // The modulo keeps the mask in 0 to 7: mask 7 becomes 0. The level stays M, so only the mask
    // is wrong.
    const uint32_t wrong = qr::formatWord(qr::EcLevel::M, (clean->mask + 1) % 8);
    const uint32_t current = qr::readFormatCopies(g)[0];
    for (int i = 0; i < 15; ++i)
        if (((wrong ^ current) >> i) & 1)
            flipFormatBit(g, 0, i);
    flipFormatBit(g, 1, 3);
    flipFormatBit(g, 1, 12);
    // Also confirms that flipFormatBit numbers the bits as readFormatCopies does.
    ASSERT_EQ(qr::readFormatCopies(g)[0], wrong);
    const auto r = qr::decodeGrid(g);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mask, clean->mask);
    EXPECT_EQ(firstText(*r), "fallback");
}

// The size decides the version; version information only tells a sampler
// which size to use.
TEST(VersionInfo, SizeDecidesAndReadVersionInfoReports)
{
    const auto original = testsupport::encodeSegments({{QR_MODE_8, "version"}}, 9, 'L');
    ASSERT_TRUE(original);
    ASSERT_EQ(original->width(), 53);
    EXPECT_EQ(qr::readVersionInfo(*original), 9);

    qr::BitMatrix g = *original;
    // The constant has bits 5, 11 and 17 set, the largest damage that can still be read.
    writeVersionCopy(g, 0, qr::versionWord(9) ^ 0b100000100000100000);  // three bits off
    EXPECT_EQ(qr::readVersionInfo(g), 9);
    // Copy 0 still has its three errors, so version 9 now has to come from the damaged copy alone.
    writeVersionCopy(g, 1, 0x3FFFF);  // far from every word
    EXPECT_EQ(qr::readVersionInfo(g), 9);
    ASSERT_TRUE(qr::decodeGrid(g));

    // Both copies naming another version: the grid still decodes as 9.
    writeVersionCopy(g, 0, qr::versionWord(12));
    writeVersionCopy(g, 1, qr::versionWord(12) ^ 1);
    EXPECT_EQ(qr::readVersionInfo(g), 12);
    auto r = qr::decodeGrid(g);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, 9);
    EXPECT_EQ(firstText(*r), "version");

    // Both unreadable.
    writeVersionCopy(g, 0, 0);
    writeVersionCopy(g, 1, 0x3FFFF);
    EXPECT_FALSE(qr::readVersionInfo(g));
    EXPECT_TRUE(qr::decodeGrid(g));

    // Grids below version 7 carry none.
    const auto small = testsupport::encodeText("v6", 'L', 6);
    ASSERT_TRUE(small);
    EXPECT_FALSE(qr::readVersionInfo(*small));
    // 45 is the width of version 7, but the height does not match.
    EXPECT_FALSE(qr::readVersionInfo(qr::BitMatrix(45, 44)));
}

TEST(GridDecoder, GridsOfNoCodeSizeGiveNothing)
{
    const auto real = testsupport::encodeText("size", 'L', 1);
    ASSERT_TRUE(real);
    // Code sizes are 17 + 4 * version, from 21 to 177. So 17 and 181 would be versions 0 and 41,
    // and the others are off the step or not square.
    for (auto [w, h] : {std::pair{0, 0},
                        {17, 17},
                        {20, 20},
                        {21, 22},
                        {22, 21},
                        {22, 22},
                        {23, 23},
                        {24, 24},
                        {176, 176},
                        {178, 178},
                        {181, 181},
                        {1000, 1000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        qr::BitMatrix g(w, h);
        // The real code in its upper-left corner, where it fits.
        for (int y = 0; y < std::min(h, 21); ++y)
            for (int x = 0; x < std::min(w, 21); ++x)
                g.set(x, y, real->get(x, y));
        EXPECT_FALSE(qr::decodeGrid(g));
    }
    EXPECT_FALSE(qr::decodeGrid(qr::BitMatrix()));
}

TEST(GridDecoder, NoiseAndFlatGridsGiveNothing)
{
    // The fixed seed gives the same noise in every run, so the refusals below are repeatable.
    std::mt19937 rng(99);
    for (int version = 1; version <= 40; ++version) {
        const int n = qr::sizeOfVersion(version);
        for (bool dark : {false, true}) {
            qr::BitMatrix flat(n, n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    flat.set(x, y, dark);
            EXPECT_FALSE(qr::decodeGrid(flat)) << version;
        }
        // Noise with valid format information: it reaches Reed-Solomon.
        qr::BitMatrix noise(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                noise.set(x, y, rng() & 1);
        // Must follow the noise loop, which also fills the format modules. version % 8 takes the
        // grids through all eight masks.
        qr::writeFormatCopies(noise, qr::formatWord(qr::EcLevel::L, version % 8));
        EXPECT_FALSE(qr::decodeGrid(noise)) << version;
    }
}
