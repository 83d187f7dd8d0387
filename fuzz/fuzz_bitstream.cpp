// Arbitrary bytes as the data codewords of a symbol, parsed for every
// version: the parser must never read past them, and whatever it accepts must
// be well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qrcode/decoder/GridDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int version = 0; version <= 41; ++version) {
        qr::GridDecodeResult out;
        const bool ok = qr::parseBitstream(data, size, version, out);
        if ((version < 1 || version > 40) && ok)
            abort();
        if (!ok && (!out.segments.empty() || out.saCount != 0))
            abort();
        for (const qr::Segment& s : out.segments) {
            if (s.mode == qr::SegmentMode::Kanji && s.data.size() % 2 != 0)
                abort();
            if (s.mode == qr::SegmentMode::Eci && s.value > 999999)
                abort();
            if (s.data.size() > size * 3)  // never more characters than bits allow
                abort();
        }
        if (out.saCount > 16)
            abort();
    }
    return 0;
}
