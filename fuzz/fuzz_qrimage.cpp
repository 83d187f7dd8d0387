// Arbitrary bytes -> a small grey frame (at most 256 x 256) -> readQrCodes.
//
// Byte 0 says how the frame is made (its low two bits):
//   0  raw: bytes 1, 2 give width and height, the rest are the pixels
//      (repeated to fill the frame);
//   1  blocks: bytes 1, 2 give the size, byte 3 a block size of 1..8 pixels,
//      the rest are the blocks' colours, a bit each: module-like runs of
//      every length;
//   2  a code: bytes 1, 2 pick version, level, mask, module size and turn;
//      a symbol built around the next bytes (data codewords) is drawn with a
//      quiet zone, then the remaining bytes set pixels, three a pixel
//      (x, y, grey), so the detector meets nearly valid codes;
//   3  as 2, with the pixels' bits xor-ed by the remaining bytes in turn.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qrcode/QrReader.h"
#include "support/grid/GridBuilder.h"

namespace {

constexpr int kMaxSide = 256;

struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

Frame rawFrame(const uint8_t* d, size_t n)
{
    Frame f;
    if (n < 3)
        return f;
    f.width = 1 + d[1] % kMaxSide;
    f.height = 1 + d[2] % kMaxSide;
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    const size_t rest = n - 3;
    for (size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = rest ? d[3 + i % rest] : 0;
    return f;
}

Frame blockFrame(const uint8_t* d, size_t n)
{
    Frame f;
    if (n < 4)
        return f;
    f.width = 1 + d[1] % kMaxSide;
    f.height = 1 + d[2] % kMaxSide;
    const int block = 1 + d[3] % 8;
    f.pixels.assign(size_t(f.width) * size_t(f.height), 255);
    const size_t bits = (n - 4) * 8;
    if (bits == 0)
        return f;
    const int across = (f.width + block - 1) / block;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const size_t b = (size_t(y / block) * size_t(across) + size_t(x / block)) % bits;
            if ((d[4 + b / 8] >> (b % 8)) & 1)
                f.pixels[size_t(y) * f.width + x] = 0;
        }
    return f;
}

Frame codeFrame(const uint8_t* d, size_t n, bool xorRest)
{
    Frame f;
    if (n < 3)
        return f;
    const int moduleSize = 1 + (d[1] & 3);
    const int quiet = 1 + ((d[1] >> 2) & 3);
    const int mask = (d[1] >> 4) & 7;
    const auto level = static_cast<qr::EcLevel>(d[2] & 3);
    int version = 1 + (d[2] >> 2) % 40;
    while (version > 1 && (qr::sizeOfVersion(version) + 2 * quiet) * moduleSize > kMaxSide)
        --version;
    const int dim = qr::sizeOfVersion(version);
    const qr::BlockLayout layout = qr::blockLayout(version, level);
    const size_t dataLen = std::min(n - 3, size_t(layout.dataCodewords()));
    const qr::BitMatrix grid = qr::buildGrid(version, level, mask, {d + 3, dataLen});
    if (grid.width() != dim)
        return f;
    f.width = f.height = std::min(kMaxSide, (dim + 2 * quiet) * moduleSize);
    f.pixels.assign(size_t(f.width) * size_t(f.height), 230);
    // A quarter of the frames turned by an angle of the mask bits' choosing.
    const double angle = (d[1] >> 7) ? mask * 0.4 : 0.0;
    const double c = std::cos(angle), s = std::sin(angle), mid = f.width / 2.0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const double px = x + 0.5 - mid, py = y + 0.5 - mid;
            const double u = (c * px + s * py + mid) / moduleSize - quiet;
            const double v = (-s * px + c * py + mid) / moduleSize - quiet;
            if (u >= 0 && v >= 0 && u < dim && v < dim && grid.get(int(u), int(v)))
                f.pixels[size_t(y) * f.width + x] = 25;
        }
    size_t i = 3 + dataLen;
    if (xorRest) {
        for (size_t k = 0; i < n; ++i, ++k)
            f.pixels[(k * 7919) % f.pixels.size()] ^= d[i];
    } else {
        for (; i + 3 <= n; i += 3)
            f.pixels[size_t(d[i + 1] % f.height) * f.width + d[i] % f.width] = d[i + 2];
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Frame f;
    switch (data[0] & 3) {
    case 0:
        f = rawFrame(data, size);
        break;
    case 1:
        f = blockFrame(data, size);
        break;
    default:
        f = codeFrame(data, size, (data[0] & 3) == 3);
        break;
    }
    if (f.pixels.empty())
        return 0;
    const qr::DecodedCodeList codes = qr::readQrCodes(f.pixels.data(), f.width, f.height, f.width);
    for (const qr::DecodedCode& c : codes)
        if (c.count > 16 || c.index >= 16)
            __builtin_trap();  // a structured-append header out of range
    return 0;
}
