// Arbitrary bytes -> a module grid of a valid size -> decodeGrid.
//
// Byte 0 picks the version (low 6 bits, taken into 1..40) and how the rest
// is used (top bits):
//   00/01  raw: the remaining bytes are the grid's modules, eight a byte;
//   10     encoded: byte 1 picks level and mask, the next bytes are data
//          codewords of a symbol built around them, and what is left flips
//          modules (two bytes a position), so Reed-Solomon and the parser see
//          streams that survive correction;
//   11     as 10, transposed (a mirrored code).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "support/grid/GridBuilder.h"
#include "qrcode/decoder/GridDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int version = 1 + (data[0] & 0x3F) % 40;
    const int n = qr::sizeOfVersion(version);
    const int how = data[0] >> 6;

    qr::BitMatrix grid;
    if (how < 2) {
        grid = qr::BitMatrix(n, n);
        const size_t bits = (size - 1) * 8;
        for (size_t i = 0; i < size_t(n) * size_t(n) && i < bits; ++i)
            grid.set(int(i % size_t(n)), int(i / size_t(n)), (data[1 + i / 8] >> (i % 8)) & 1);
    } else {
        const auto level = static_cast<qr::EcLevel>(data[1] & 3);
        const int mask = (data[1] >> 2) & 7;
        const int dataCodewords = qr::blockLayout(version, level).dataCodewords();
        const size_t take = std::min(size - 2, size_t(dataCodewords));
        grid = qr::buildGrid(version, level, mask, {data + 2, take});
        for (size_t i = 2 + take; i + 1 < size; i += 2) {
            const size_t at = (size_t(data[i]) << 8 | data[i + 1]) % (size_t(n) * size_t(n));
            grid.flip(int(at % size_t(n)), int(at / size_t(n)));
        }
        if (how == 3) {
            qr::BitMatrix t(n, n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    t.set(y, x, grid.get(x, y));
            grid = t;
        }
    }

    const auto result = qr::decodeGrid(grid);
    if (result) {
        if (result->version != version || result->mask < 0 || result->mask > 7)
            abort();
        if (result->saCount > 16)
            abort();
    }
    return 0;
}
