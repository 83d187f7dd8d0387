// Function-pattern map and codeword extraction.
#include "qrcode/decoder/Codewords.h"

#include <array>
#include <mutex>

#include "qrcode/decoder/Masks.h"
#include "qrcode/decoder/VersionTable.h"

namespace qr {
namespace {

// Marks a rectangle, clipped to the grid. Rectangles may overlap, since marking a module twice
// changes nothing.
void markRect(BitMatrix& m, int x0, int y0, int w, int h)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (x >= 0 && y >= 0 && x < m.width() && y < m.height())
                m.set(x, y, true);
}

// Builds the map by marking one pattern after another on an all-data grid; what stays false is
// where buildPlacementOrder puts codeword bits.
BitMatrix buildFunctionModules(int version)
{
    const int size = sizeOfVersion(version);
    BitMatrix m(size, size);
    // Finder patterns with their separators.
    markRect(m, 0, 0, 8, 8);
    markRect(m, size - 8, 0, 8, 8);
    markRect(m, 0, size - 8, 8, 8);
    // Timing patterns.
    markRect(m, 8, 6, size - 16, 1);
    // The timing lines run between the finder blocks: in version 1, of size 21, they cover modules
    // 8..12.
    markRect(m, 6, 8, 1, size - 16);
    // Format areas; the lower one holds the dark module at (8, size - 8).
    markRect(m, 0, 8, 9, 1);
    // Meets the row strip above at (8, 8), which belongs to both.
    markRect(m, 8, 0, 1, 9);
    markRect(m, size - 8, 8, 8, 1);
    markRect(m, 8, size - 8, 1, 8);
    // Alignment patterns, except where they would overlap a finder pattern.
    const auto centres = alignmentCentres(version);
    const size_t n = centres.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Three corners of the lattice of centres fall on finder patterns; the bottom-right
            // one does not and is kept. With no centres the loops do not run, so n - 1 is not
            // evaluated.
            const bool corner = (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
            if (!corner)
                markRect(m, centres[i] - 2, centres[j] - 2, 5, 5);
        }
    }
    // Version areas.
    if (version >= 7) {
        // Two blocks of 18 modules, one the transpose of the other, next to the lower-left and
        // upper-right finders.
        markRect(m, 0, size - 11, 6, 3);
        markRect(m, size - 11, 0, 3, 6);
    }
    return m;
}

std::vector<uint32_t> buildPlacementOrder(int version, const BitMatrix& function)
{
    const int size = sizeOfVersion(version);
    std::vector<uint32_t> order;
    order.reserve(size_t(size) * size_t(size));
    bool upward = true;
    // Column pairs from the right edge leftwards, alternately upwards and
    // downwards, the right column of a pair first; the vertical timing
    // pattern's column 6 is stepped over.
    for (int right = size - 1; right > 0; right -= 2) {
        // Size 21 gives pairs starting at 20, 18, ... 8, then 5, 3, 1. Without the step, column 6
        // would be paired with 5 and the pairs further left would be shifted by one.
        if (right == 6)
            right = 5;
        for (int step = 0; step < size; ++step) {
            const int y = upward ? size - 1 - step : step;
            for (int dx = 0; dx < 2; ++dx) {
                const int x = right - dx;
                if (!function.get(x, y))
                    order.push_back(uint32_t(y) << 8 | uint32_t(x));
            }
        }
        // Turns even after the jump over column 6, so the zig-zag carries on unbroken.
        upward = !upward;
    }
    return order;
}

}  // namespace

// Built on first use, under a flag per version, so concurrent callers wait for one build. The
// reference stays valid because the array is static and an entry is not rebuilt.
const std::vector<uint32_t>& placementOrder(int version)
{
    static std::array<std::vector<uint32_t>, kMaxVersion + 1> orders;
    static std::array<std::once_flag, kMaxVersion + 1> built;
    if (version < kMinVersion || version > kMaxVersion)
        version = kMinVersion;
    // functionModules has flags of its own, so calling it from inside this call_once cannot block
    // on the same flag.
    std::call_once(built[size_t(version)],
                   [version] { orders[size_t(version)] = buildPlacementOrder(version, functionModules(version)); });
    return orders[size_t(version)];
}

const BitMatrix& functionModules(int version)
{
    static std::array<BitMatrix, kMaxVersion + 1> maps;
    static std::array<std::once_flag, kMaxVersion + 1> built;
    if (version < kMinVersion || version > kMaxVersion)
        version = kMinVersion;  // callers check; never index out of range
    std::call_once(built[size_t(version)], [version] { maps[size_t(version)] = buildFunctionModules(version); });
    return maps[size_t(version)];
}

std::vector<uint8_t> readCodewords(const BitMatrix& grid, int version, int mask)
{
    std::vector<uint8_t> out;
    const int size = sizeOfVersion(version);
    if (version < kMinVersion || version > kMaxVersion || grid.width() != size || grid.height() != size)
        return out;
    const std::vector<uint32_t>& order = placementOrder(version);
    // The total is the same for every level; L merely fills the parameter.
    const size_t total = size_t(blockLayout(version, EcLevel::L).totalCodewords);
    out.assign(total, 0);
    // Stopping at total leaves out the remainder bits: version 2 has 359 data modules, of which 44
    // codewords use 352.
    for (size_t k = 0; k < total && 8 * k + 8 <= order.size(); ++k) {
        uint32_t byte = 0;
        for (size_t b = 0; b < 8; ++b) {
            const uint32_t at = order[8 * k + b];
            const int x = int(at & 0xFF);
            const int y = int(at >> 8);
            // The mask inverts the modules it applies to, and comparing for inequality inverts
            // them back. maskApplies takes the row before the column, unlike get.
            const bool dark = grid.get(x, y) != maskApplies(mask, y, x);
            byte = (byte << 1) | (dark ? 1u : 0u);
        }
        out[k] = uint8_t(byte);
    }
    return out;
}

}  // namespace qr
