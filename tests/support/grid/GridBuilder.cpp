/*
 * Builds a complete QR symbol from data codewords. buildGrid pads and splits the data, adds check
 * codewords per block and interleaves them, then draws the function patterns and lays the masked
 * bits into the modules listed by placementOrder. Block layout, placement order and masks come
 * from the decoder's own headers, so both directions share these tables.
 */
#include "support/grid/GridBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "qrcode/decoder/Blocks.h"
#include "qrcode/decoder/Codewords.h"
#include "qrcode/decoder/FormatInfo.h"
#include "qrcode/decoder/Masks.h"
#include "qrcode/decoder/ReedSolomon.h"

namespace qr {
namespace {

// The ring is the larger of the two axis distances from the centre at (left + 3, top + 3). The
// loop reaches one module past the 7x7 pattern for the separator, part of which falls off the grid
// at a corner and is skipped.
void drawFinder(BitMatrix& g, int left, int top)
{
    for (int dy = -1; dy <= 7; ++dy) {
        for (int dx = -1; dx <= 7; ++dx) {
            const int x = left + dx;
            const int y = top + dy;
            if (x < 0 || y < 0 || x >= g.width() || y >= g.height())
                continue;
            const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            g.set(x, y, ring != 2 && ring != 4);  // ring 4 is the separator
        }
    }
}

}  // namespace

void writeFormatCopies(BitMatrix& g, uint32_t bits15)
{
    const int size = g.width();
    // Bit 0 is the lowest. The first copy goes down column 8, steps over timing row 6 (bit 6 lands
    // on row 7), turns at (8, 8) and runs left, stepping over column 6: bit 9 lands on x = 5, bit
    // 14 on x = 0.
    for (int i = 0; i < 15; ++i) {
        const bool on = (bits15 >> i) & 1;
        if (i < 6)
            g.set(8, i, on);
        else if (i == 6)
            g.set(8, 7, on);
        else if (i == 7)
            g.set(8, 8, on);
        else if (i == 8)
            g.set(7, 8, on);
        else
            g.set(14 - i, 8, on);
        // The second copy runs left from the right edge with bits 0 to 7, then down column 8 from
        // row size - 7 with the rest.
        if (i < 8)
            g.set(size - 1 - i, 8, on);
        else
            g.set(8, size - 15 + i, on);
    }
    g.set(8, size - 8, true);
}

BitMatrix buildGrid(int version, EcLevel level, int mask, std::span<const uint8_t> data)
{
    if (version < kMinVersion || version > kMaxVersion || mask < 0 || mask >= kMaskCount)
        return {};
    const int size = sizeOfVersion(version);
    const BlockLayout layout = blockLayout(version, level);

    // Data padded to capacity, split into blocks, each with its check codewords.
    std::vector<uint8_t> padded(data.begin(), data.begin() + std::min(data.size(), size_t(layout.dataCodewords())));
    // Counts pad codewords, not positions, so the first pad is 0xEC whatever the data's length.
    for (size_t i = 0; padded.size() < size_t(layout.dataCodewords()); ++i)
        padded.push_back(i % 2 == 0 ? 0xEC : 0x11);
    std::vector<uint8_t> codewords(size_t(layout.totalCodewords), 0);
    size_t offset = 0;
    for (int b = 0; b < layout.blockCount(); ++b) {
        const int n = layout.dataInBlock(b);
        std::span<const uint8_t> blockData(padded.data() + offset, size_t(n));
        offset += size_t(n);
        const std::vector<uint8_t> ec = rs::checkCodewords(blockData, layout.ecPerBlock);
        for (int i = 0; i < n; ++i)
            codewords[interleavedIndex(layout, b, i)] = blockData[size_t(i)];
        for (int i = 0; i < layout.ecPerBlock; ++i)
            codewords[interleavedIndex(layout, b, n + i)] = ec[size_t(i)];
    }

    BitMatrix g(size, size);
    // Function patterns.
    drawFinder(g, 0, 0);
    drawFinder(g, size - 7, 0);
    drawFinder(g, 0, size - 7);
    for (int i = 8; i < size - 8; ++i) {
        g.set(i, 6, i % 2 == 0);
        g.set(6, i, i % 2 == 0);
    }
    const BitMatrix& function = functionModules(version);
    const auto centres = alignmentCentres(version);
    for (uint8_t cx : centres) {
        for (uint8_t cy : centres) {
            // Skips the centres under the finders. In version 7 (size 45, centres 6, 22, 38) that
            // drops (6, 6), (6, 38) and (38, 6); (22, 6) stays and agrees with the timing row it
            // covers.
            if (function.get(cx, cy) && !(cx <= 8 && cy <= 8) && !(cx <= 8 && cy >= size - 9) &&
                !(cx >= size - 9 && cy <= 8)) {
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        g.set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
            }
        }
    }
    writeFormatCopies(g, formatWord(level, mask));
    // Two transposed 3 by 6 copies, ending at size - 9, next to the separators.
    if (version >= 7) {
        const uint32_t v = versionWord(version);
        for (int i = 0; i < 18; ++i) {
            const bool on = (v >> i) & 1;
            g.set(i / 3, size - 11 + i % 3, on);
            g.set(size - 11 + i % 3, i / 3, on);
        }
    }

    // Data modules: codeword bits most significant first, remainder bits 0,
    // then the mask.
    const std::vector<uint32_t>& order = placementOrder(version);
    for (size_t k = 0; k < order.size(); ++k) {
        const int x = int(order[k] & 0xFF);
        const int y = int(order[k] >> 8);
        bool dark = false;
        if (k / 8 < codewords.size())
            dark = (codewords[k / 8] >> (7 - k % 8)) & 1;
        // The inequality is an exclusive or with the mask, which also covers the remainder bits;
        // maskApplies takes the row first.
        g.set(x, y, dark != maskApplies(mask, y, x));
    }
    return g;
}

}  // namespace qr
