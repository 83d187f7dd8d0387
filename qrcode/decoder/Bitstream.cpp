// The bit-stream parser: data codewords of a symbol -> its segments.
#include <array>

#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/VersionTable.h"

namespace qr {
namespace {

// Cursor over the codewords, counted in bits rather than bytes. It borrows the buffer, so the data
// must outlive the reader. pos_ cannot pass bits_, which keeps the unsigned subtraction in
// remaining() from wrapping.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t length) : data_(data), bits_(length * 8) {}

    size_t remaining() const { return bits_ - pos_; }

    // Reads n bits (0..32), most significant first; false when fewer remain.
    bool read(int n, uint32_t& value)
    {
        // Checked before any bit is taken: a failed read leaves both the position and value as
        // they were.
        if (n < 0 || n > 32 || size_t(n) > remaining())
            return false;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const uint8_t byte = data_[pos_ / 8];
            // Bit 0 of the stream is the top bit of the first byte: at pos_ 10 this takes byte 1,
            // shifted right by 5.
            v = (v << 1) | ((byte >> (7 - pos_ % 8)) & 1u);
        }
        value = v;
        return true;
    }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t pos_ = 0;
};

// Bits of the character count indicator, by mode and version range.
int countBits(SegmentMode mode, int version)
{
    // Versions 1..9, 10..26 and 27..40 have their own widths: a byte segment's count takes 8 bits
    // in version 9 but 16 in version 10.
    const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
    case SegmentMode::Numeric:
        return std::array{10, 12, 14}[size_t(range)];
    case SegmentMode::Alphanumeric:
        return std::array{9, 11, 13}[size_t(range)];
    case SegmentMode::Byte:
        return std::array{8, 16, 16}[size_t(range)];
    case SegmentMode::Kanji:
        return std::array{8, 10, 12}[size_t(range)];
    default:
        return 0;
    }
}

// A character's position is its code: 'A' is 10, the space 36, ':' 44. The 46th element is the
// terminating zero.
constexpr char kAlphanumeric[46] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

bool readNumeric(BitReader& in, uint32_t count, std::vector<uint8_t>& out)
{
    // Three digits in 10 bits, a last pair in 7, a last single digit in 4.
    while (count > 0) {
        const int digits = count >= 3 ? 3 : int(count);
        const int bits = digits == 3 ? 10 : digits == 2 ? 7 : 4;
        const uint32_t limit = digits == 3 ? 1000 : digits == 2 ? 100 : 10;
        uint32_t v;
        // The bit fields can hold more than their digits can: 10 bits reach 1023, so 1000..1023
        // mark a damaged stream.
        if (!in.read(bits, v) || v >= limit)
            return false;
        char text[3];
        // Filled from the last digit backwards so that leading zeros survive: 7 in a group of
        // three gives "007".
        for (int i = digits - 1; i >= 0; --i) {
            text[i] = char('0' + v % 10);
            v /= 10;
        }
        out.insert(out.end(), text, text + digits);
        count -= uint32_t(digits);
    }
    return true;
}

bool readAlphanumeric(BitReader& in, uint32_t count, std::vector<uint8_t>& out)
{
    // Two characters in 11 bits (45 * first + second), a last one in 6.
    while (count >= 2) {
        uint32_t v;
        // 11 bits reach 2047, but the highest pair is 44 * 45 + 44 = 2024; the limit keeps both
        // table indexes below 45. "AB" is 45 * 10 + 11 = 461.
        if (!in.read(11, v) || v >= 45 * 45)
            return false;
        out.push_back(uint8_t(kAlphanumeric[v / 45]));
        out.push_back(uint8_t(kAlphanumeric[v % 45]));
        count -= 2;
    }
    if (count == 1) {
        uint32_t v;
        if (!in.read(6, v) || v >= 45)
            return false;
        out.push_back(uint8_t(kAlphanumeric[v]));
    }
    return true;
}

bool readBytes(BitReader& in, uint32_t count, std::vector<uint8_t>& out)
{
    // Testing the whole length first rejects an oversized count before anything is stored, and
    // means the reads in the loop cannot fail.
    if (size_t(count) * 8 > in.remaining())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        in.read(8, v);
        out.push_back(uint8_t(v));
    }
    return true;
}

bool readKanji(BitReader& in, uint32_t count, std::vector<uint8_t>& out)
{
    if (size_t(count) * 13 > in.remaining())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        in.read(13, v);
        // Undoes the packing of a two-byte Shift JIS code into 13 bits: 3487 is 18 * 192 + 31,
        // which gives 0x121F + 0x8140 = 0x935F.
        uint32_t code = 256 * (v / 192) + v % 192 + 0x8140;
        // Shift JIS lead bytes jump from 0x9F to 0xE0: 5951 gives 0x9FFF, and 5952 gives 0xA040,
        // moved up to 0xE040.
        if (code > 0x9FFF)
            code += 0x4000;
        out.push_back(uint8_t(code >> 8));
        out.push_back(uint8_t(code & 0xFF));
    }
    return true;
}

// ECI designator: 0xxxxxxx, 10xxxxxx xxxxxxxx or 110xxxxx xxxxxxxx xxxxxxxx.
bool readEci(BitReader& in, uint32_t& value)
{
    // The leading one bits of the first byte tell how many bytes follow; its other bits are the
    // high part of the value, so 0x81 0x00 is 256.
    uint32_t first;
    if (!in.read(8, first))
        return false;
    uint32_t rest;
    if ((first & 0x80) == 0) {
        value = first;
    } else if ((first & 0xC0) == 0x80) {
        if (!in.read(8, rest))
            return false;
        value = ((first & 0x3F) << 8) | rest;
    } else if ((first & 0xE0) == 0xC0) {
        if (!in.read(16, rest))
            return false;
        value = ((first & 0x1F) << 16) | rest;
    } else {
        return false;
    }
    // The three-byte form has room for 21 bits, more than the six decimal digits an ECI number may
    // have.
    return value <= 999999;
}

// Appends to out as it goes and may return false with segments already stored; parseBitstream
// clears them.
bool parseSegments(const uint8_t* data, size_t length, int version, GridDecodeResult& out)
{
    if (version < kMinVersion || version > kMaxVersion || (data == nullptr && length > 0))
        return false;

    BitReader in(data, length);
    bool haveStructuredAppend = false;
    for (;;) {
        // Fewer than four bits left: the terminator was cut short by the
        // end of the symbol's capacity.
        uint32_t modeBits;
        // A zero mode is the terminator. Whatever follows it is padding and stays unread. Empty
        // data ends here too, as a success with no segments.
        if (!in.read(4, modeBits) || modeBits == 0)
            return true;

        Segment segment;
        // Any four-bit value is cast, known or not; the default case below turns away those
        // without a meaning here.
        segment.mode = static_cast<SegmentMode>(modeBits);
        switch (segment.mode) {
        case SegmentMode::Numeric:
        case SegmentMode::Alphanumeric:
        case SegmentMode::Byte:
        case SegmentMode::Kanji: {
            uint32_t count;
            // The width depends on the version, so a wrong version misplaces everything after this
            // field. A count of 0 is accepted and gives a segment with empty data.
            if (!in.read(countBits(segment.mode, version), count))
                return false;
            bool ok = false;
            if (segment.mode == SegmentMode::Numeric)
                ok = readNumeric(in, count, segment.data);
            else if (segment.mode == SegmentMode::Alphanumeric)
                ok = readAlphanumeric(in, count, segment.data);
            else if (segment.mode == SegmentMode::Byte)
                ok = readBytes(in, count, segment.data);
            else
                ok = readKanji(in, count, segment.data);
            if (!ok)
                return false;
            break;
        }
        case SegmentMode::StructuredAppend: {
            uint32_t index, countLess1, parity;
            if (!in.read(4, index) || !in.read(4, countLess1) || !in.read(8, parity))
                return false;
            // The first header wins; a later one is read past, to keep the position right, but
            // changes nothing in the sa fields.
            if (!haveStructuredAppend) {
                haveStructuredAppend = true;
                out.saIndex = uint8_t(index);
                // The stream holds the count less one, so 0..15 becomes 1..16. A saCount of 0
                // therefore means that no header was seen.
                out.saCount = uint8_t(countLess1 + 1);
                out.saParity = uint8_t(parity);
            }
            break;
        }
        // The mode bits are the whole of this segment; no payload follows.
        case SegmentMode::Fnc1First:
            break;
        case SegmentMode::Eci:
            if (!readEci(in, segment.value))
                return false;
            break;
        case SegmentMode::Fnc1Second:
            if (!in.read(8, segment.value))
                return false;
            break;
        default:
            return false;  // modes 6, 10..15: not a stream we can read
        }
        // Mode markers are kept as segments as well, in stream order, so that a consumer can see
        // which data they precede.
        out.segments.push_back(std::move(segment));
    }
}

}  // namespace

bool parseBitstream(const uint8_t* data, size_t length, int version, GridDecodeResult& out)
{
    // out may still hold an earlier result, and parseSegments only appends.
    out.segments.clear();
    out.saIndex = out.saCount = out.saParity = 0;
    if (parseSegments(data, length, version, out))
        return true;
    // Drops what was parsed before the failure, so that the caller gets either the full list or an
    // empty one.
    out.segments.clear();
    out.saIndex = out.saCount = out.saParity = 0;
    return false;
}

}  // namespace qr
