// Reed-Solomon correction of single blocks, and of whole symbols with
// damaged codewords.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "qrcode/decoder/Blocks.h"
#include "qrcode/decoder/Codewords.h"
#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/ReedSolomon.h"
#include "qrcode/decoder/VersionTable.h"
#include "support/QrGrids.h"

namespace {

std::vector<uint8_t> codeword(std::mt19937& rng, int dataLength, int ec)
{
    std::vector<uint8_t> block(static_cast<size_t>(dataLength));
    for (auto& b : block)
        b = uint8_t(rng());
    const auto check = qr::rs::checkCodewords(block, ec);
    block.insert(block.end(), check.begin(), check.end());
    return block;
}

// Adds `count` errors at distinct positions, each a nonzero value.
void damage(std::mt19937& rng, std::vector<uint8_t>& block, int count)
{
    std::vector<size_t> positions(block.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < count; ++i)
        block[positions[size_t(i)]] ^= uint8_t(1 + rng() % 255);
}

int distance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d += a[i] != b[i];
    return d;
}

}  // namespace

TEST(ReedSolomon, CorrectsUpToHalfTheCheckCodewords)
{
    std::mt19937 rng(7);
    // Every check-codeword count of the QR version table.
    for (int ec : {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30}) {
        for (int dataLength : {1, 19, 122}) {
            SCOPED_TRACE(std::to_string(ec) + "/" + std::to_string(dataLength));
            for (int errors = 0; errors <= ec / 2; ++errors) {
                const auto good = codeword(rng, dataLength, ec);
                ASSERT_TRUE(qr::rs::isCodeword(good, ec));
                auto block = good;
                damage(rng, block, errors);
                const auto fixed = qr::rs::correct(block, ec);
                ASSERT_TRUE(fixed) << errors << " errors";
                EXPECT_EQ(*fixed, errors);
                EXPECT_EQ(block, good);
            }
        }
    }
}

// A short code whose codewords can all be listed: the decoder gives the
// codeword within ec/2 of what it is handed when there is one, and refuses
// (block untouched) when there is none.
TEST(ReedSolomon, BoundedDistanceAgainstAllCodewords)
{
    std::mt19937 rng(11);
    for (int ec : {2, 3, 4, 5, 6}) {
        SCOPED_TRACE(ec);
        std::vector<std::vector<uint8_t>> all;
        for (int d = 0; d < 256; ++d) {
            std::vector<uint8_t> c{uint8_t(d)};
            const auto check = qr::rs::checkCodewords(c, ec);
            c.insert(c.end(), check.begin(), check.end());
            all.push_back(c);
        }
        int refusedJustBeyond = 0;
        for (int trial = 0; trial < 4000; ++trial) {
            std::vector<uint8_t> word;
            if (trial % 2 == 0) {
                word = all[rng() % 256];
                damage(rng, word, ec / 2 + 1);  // one error more than correctable
            } else {
                word.resize(size_t(ec) + 1);
                for (auto& b : word)
                    b = uint8_t(rng());
            }
            int best = 1 << 20;
            const std::vector<uint8_t>* nearest = nullptr;
            for (const auto& c : all) {
                const int d = distance(word, c);
                if (d < best) {
                    best = d;
                    nearest = &c;
                }
            }
            auto block = word;
            const auto fixed = qr::rs::correct(block, ec);
            if (best <= ec / 2) {
                ASSERT_TRUE(fixed);
                EXPECT_EQ(*fixed, best);
                EXPECT_EQ(block, *nearest);
            } else {
                EXPECT_FALSE(fixed);
                EXPECT_EQ(block, word);
                refusedJustBeyond += trial % 2 == 0;
            }
        }
        EXPECT_GT(refusedJustBeyond, 0);
    }
}

// Beyond capacity on a QR-sized block: whatever the decoder accepts is a
// codeword within ec/2 of the input; nothing else comes back.
TEST(ReedSolomon, BeyondCapacityNeverGivesAFarWord)
{
    std::mt19937 rng(5);
    for (int ec : {7, 10, 30}) {
        SCOPED_TRACE(ec);
        int refused = 0;
        const int trials = 600;
        for (int trial = 0; trial < trials; ++trial) {
            const auto good = codeword(rng, 40, ec);
            auto block = good;
            damage(rng, block, ec / 2 + 1 + trial % (ec / 2 + 1));
            const auto input = block;
            const auto fixed = qr::rs::correct(block, ec);
            if (!fixed) {
                ++refused;
                EXPECT_EQ(block, input);
                continue;
            }
            EXPECT_TRUE(qr::rs::isCodeword(block, ec));
            EXPECT_LE(*fixed, ec / 2);
            EXPECT_EQ(distance(block, input), *fixed);
            EXPECT_NE(block, good);
        }
        // Odd counts leave a spare check codeword; mis-corrections are rare.
        EXPECT_GT(refused, trials * 9 / 10);
    }
}

// A block whose syndromes are those of errors past its end: a codeword of
// a longer block, cut to its last 20 codewords, where the cut-off part had
// five nonzero codewords. No codeword of the short block lies within five
// of it, and the decoder must not place errors outside the block.
TEST(ReedSolomon, RefusesErrorsLocatedOutsideTheBlock)
{
    const int ec = 10;
    std::vector<uint8_t> data(20, 0);
    for (int i = 0; i < 5; ++i)
        data[size_t(i)] = uint8_t(0x31 + 17 * i);
    data[15] = 0x42;
    auto longBlock = data;
    const auto check = qr::rs::checkCodewords(data, ec);
    longBlock.insert(longBlock.end(), check.begin(), check.end());
    ASSERT_TRUE(qr::rs::isCodeword(longBlock, ec));
    std::vector<uint8_t> cut(longBlock.begin() + 10, longBlock.end());
    const auto before = cut;
    EXPECT_FALSE(qr::rs::correct(cut, ec));
    EXPECT_EQ(cut, before);
    EXPECT_FALSE(qr::rs::isCodeword(cut, ec));
}

TEST(ReedSolomon, BadArgumentsAreRefused)
{
    std::vector<uint8_t> big(256, 0);
    EXPECT_FALSE(qr::rs::correct(big, 10));
    std::vector<uint8_t> small(10, 1);
    EXPECT_FALSE(qr::rs::correct(small, 10));
    EXPECT_FALSE(qr::rs::correct(small, 0));
    EXPECT_FALSE(qr::rs::correct(small, -3));
    EXPECT_FALSE(qr::rs::correct({}, 2));
}

namespace {

// Flips codeword `index` of the interleaved sequence by a nonzero value.
void flipCodeword(qr::BitMatrix& grid, int version, size_t index, uint8_t value)
{
    const auto& order = qr::placementOrder(version);
    for (int bit = 0; bit < 8; ++bit)
        if ((value >> (7 - bit)) & 1) {
            const uint32_t at = order[8 * index + size_t(bit)];
            grid.flip(int(at & 0xFF), int(at >> 8));
        }
}

// Damages `perBlock[b]` codewords of each block b of the symbol.
void damageBlocks(std::mt19937& rng, qr::BitMatrix& grid, int version, const qr::BlockLayout& layout,
                  const std::vector<int>& perBlock)
{
    for (int b = 0; b < layout.blockCount(); ++b) {
        std::vector<int> positions(size_t(layout.dataInBlock(b) + layout.ecPerBlock));
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = int(i);
        std::shuffle(positions.begin(), positions.end(), rng);
        for (int i = 0; i < perBlock[size_t(b)]; ++i)
            flipCodeword(grid, version, qr::interleavedIndex(layout, b, positions[size_t(i)]),
                         uint8_t(1 + rng() % 255));
    }
}

}  // namespace

TEST(ReedSolomon, SymbolsWithDamagedCodewords)
{
    std::mt19937 rng(3);
    const char letters[4] = {'L', 'M', 'Q', 'H'};
    int wrong = 0;
    int refused = 0;
    for (int version : {1, 2, 5, 7, 10, 21, 40}) {
        for (int lv = 0; lv < 4; ++lv) {
            SCOPED_TRACE(std::to_string(version) + letters[lv]);
            const std::string payload = "d" + std::to_string(version) + letters[lv];
            const auto original = testsupport::encodeSegments({{QR_MODE_8, payload}}, version, letters[lv]);
            ASSERT_TRUE(original);
            ASSERT_EQ(original->width(), qr::sizeOfVersion(version));
            const qr::BlockLayout layout = qr::blockLayout(version, static_cast<qr::EcLevel>(lv));
            const int t = layout.ecPerBlock / 2;

            // Every block at its capacity.
            qr::BitMatrix grid = *original;
            damageBlocks(rng, grid, version, layout, std::vector<int>(size_t(layout.blockCount()), t));
            const auto r = qr::decodeGrid(grid);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->correctedErrors, t * layout.blockCount());
            ASSERT_EQ(r->segments.size(), 1u);
            EXPECT_EQ(std::string(r->segments[0].data.begin(), r->segments[0].data.end()), payload);

            // One block past its capacity: nothing, or (after a rare
            // mis-correction that still parses) never other data.
            for (int trial = 0; trial < 3; ++trial) {
                std::vector<int> perBlock(size_t(layout.blockCount()), 0);
                perBlock[rng() % perBlock.size()] = t + 1 + trial;
                grid = *original;
                damageBlocks(rng, grid, version, layout, perBlock);
                const auto over = qr::decodeGrid(grid);
                if (!over) {
                    ++refused;
                } else if (over->segments.size() != 1 ||
                           std::string(over->segments[0].data.begin(), over->segments[0].data.end()) != payload) {
                    ++wrong;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(refused, 0);
}
