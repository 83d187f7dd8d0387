// The bit-stream parser on hand-made streams, and such streams in whole
// symbols built around them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StreamWriter.h"
#include "support/grid/GridBuilder.h"
#include "qrcode/decoder/GridDecoder.h"

using qr::SegmentMode;

namespace {

// Writes QR bit streams by hand, runs them through qr::parseBitstream and compares the resulting
// segments with the expected ones. A StreamWriter collects values with their bit widths; the
// parsed result is copied into plain Seg records, so that mode, data and value can be compared one
// by one. The tests go from single streams, good and bad, through count widths and cut streams to
// whole symbols, where buildGrid adds the padding and decodeGrid has to read the stream back. A
// refused stream is as much an expected outcome as a parsed one.
struct Seg {
    SegmentMode mode;
    std::string data;
    uint32_t value = 0;
};

// Copies the data by its iterators, not as a C string, so zero bytes survive, as in the byte case
// 00 FF 80.
std::vector<Seg> segmentsOf(const qr::GridDecodeResult& r)
{
    std::vector<Seg> out;
    for (const auto& s : r.segments)
        out.push_back({s.mode, std::string(s.data.begin(), s.data.end()), s.value});
    return out;
}

void expectSame(const std::vector<Seg>& got, const std::vector<Seg>& want)
{
    // Stops here when the sizes differ, or the loop would index past the shorter list. ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].mode, want[i].mode);
        EXPECT_EQ(got[i].data, want[i].data);
        EXPECT_EQ(got[i].value, want[i].value);
    }
}

// One stream and its expected outcome. The version matters because it sets the width of the count
// fields, so write has to use the widths that belong to it.
struct ParseCase {
    const char* name;
    int version;
    std::function<void(StreamWriter&)> write;
    bool ok;
    std::vector<Seg> want;  // when ok
};

}  // namespace

TEST(Bitstream, HandMadeStreams)
{
    // The first case reads: mode 1 in 4 bits, count 6 in 10 bits, then 12 and 345 in 10 bits each,
    // then the terminator 0000. The group 12 stands for three digits and gives "012", so leading
    // zeros must be kept. Two digits left over take 7 bits and one takes 4. Alphanumeric pairs are
    // first * 45 + second: 10 * 45 + 12 is "AC", and 41 * 45 + 4 is "-4". Streams that stop
    // without a terminator are good when fewer than four bits, or only zeros, remain.
    const std::vector<ParseCase> cases = {
        {"numeric, groups of 3",
         1,
         [](StreamWriter& w) { w.put(1, 4).put(6, 10).put(12, 10).put(345, 10).put(0, 4); },
         true,
         {{SegmentMode::Numeric, "012345"}}},
        {"numeric, last pair",
         1,
         [](StreamWriter& w) { w.put(1, 4).put(5, 10).put(999, 10).put(7, 7); },
         true,
         {{SegmentMode::Numeric, "99907"}}},
        {"numeric, last digit",
         1,
         [](StreamWriter& w) { w.put(1, 4).put(1, 10).put(9, 4); },
         true,
         {{SegmentMode::Numeric, "9"}}},
        {"alphanumeric",
         1,
         [](StreamWriter& w) { w.put(2, 4).put(5, 9).put(10 * 45 + 12, 11).put(41 * 45 + 4, 11).put(44, 6); },
         true,
         {{SegmentMode::Alphanumeric, "AC-4:"}}},
        {"byte",
         1,
         [](StreamWriter& w) { w.bytesSegment(std::string("\x00\xFF\x80", 3), 1); },
         true,
         {{SegmentMode::Byte, std::string("\x00\xFF\x80", 3)}}},
        {"kanji, both ranges and their ends",
         1,
         [](StreamWriter& w) {
             // A value splits into value / 192 and value % 192 as high and low byte, added to
             // 0x8140, or to 0xC140 from 5952 on. 0xD9F is 3487 = 18 * 192 + 31, so 0x121F +
             // 0x8140 = 0x935F. The values 5950 and 5952 lie on either side of the switch and give
             // 0x9FFE and 0xE040; 0 and 8191 are the ends of the 13 bits.
             w.put(8, 4).put(6, 8).put(0xD9F, 13).put(0x1AAA, 13).put(0, 13).put(5950, 13).put(5952, 13).put(8191, 13);
         },
         true,
         {{SegmentMode::Kanji, "\x93\x5F\xE4\xAA\x81\x40\x9F\xFE\xE0\x40\xEB\xBF"}}},
        {"ECI one byte", 1, [](StreamWriter& w) { w.put(7, 4).put(127, 8); }, true, {{SegmentMode::Eci, "", 127}}},
        {"ECI two bytes",
         1,
         [](StreamWriter& w) { w.put(7, 4).put(0x80, 8).put(0x80, 8).put(7, 4).put(0xBFFF, 16); },
         true,
         {{SegmentMode::Eci, "", 128}, {SegmentMode::Eci, "", 16383}}},
        {"ECI three bytes",
         1,
         [](StreamWriter& w) { w.put(7, 4).put(0xC04000, 24).put(7, 4).put(0xC00000 | 999999, 24); },
         true,
         {{SegmentMode::Eci, "", 16384}, {SegmentMode::Eci, "", 999999}}},
        {"ECI above 999999", 1, [](StreamWriter& w) { w.put(7, 4).put(0xC00000 | 1000000, 24); }, false, {}},
        {"ECI lead byte 111xxxxx", 1, [](StreamWriter& w) { w.put(7, 4).put(0xE0, 8).put(0, 24); }, false, {}},
        {"FNC1 first",
         1,
         [](StreamWriter& w) { w.put(5, 4).put(1, 4).put(2, 10).put(1, 7); },
         true,
         {{SegmentMode::Fnc1First, ""}, {SegmentMode::Numeric, "01"}}},
        {"FNC1 second",
         1,
         [](StreamWriter& w) { w.put(9, 4).put(165, 8).bytesSegment("z", 1); },
         true,
         {{SegmentMode::Fnc1Second, "", 165}, {SegmentMode::Byte, "z"}}},
        {"data after the terminator is padding",
         1,
         [](StreamWriter& w) { w.bytesSegment("a", 1).put(0, 4).put(0xF, 4).put(0xEC11, 16); },
         true,
         {{SegmentMode::Byte, "a"}}},
        {"no terminator, stream ends after a segment",
         1,
         [](StreamWriter& w) { w.put(4, 4).put(1, 8).put('q', 8).put(0, 4); },
         true,
         {{SegmentMode::Byte, "q"}}},
        {"no terminator, three bits left",
         1,
         [](StreamWriter& w) { w.put(7, 4).put(3, 8).put(0b1010, 4).put(0b101, 3); },
         false,
         {}},  // 1010 is mode 10 with a full four bits
        {"two bits left after the last segment",
         1,
         [](StreamWriter& w) { w.bytesSegment("a", 1).put(1, 4).put(1, 10).put(3, 4).put(0b11, 2); },
         true,
         {{SegmentMode::Byte, "a"}, {SegmentMode::Numeric, "3"}}},
        {"empty stream", 1, [](StreamWriter&) {}, true, {}},
        {"mode 6", 1, [](StreamWriter& w) { w.put(6, 4).put(0, 12); }, false, {}},
        {"mode 10 after a good segment",
         1,
         [](StreamWriter& w) { w.bytesSegment("ok", 1).put(10, 4).put(0, 12); },
         false,
         {}},
        {"mode 15", 1, [](StreamWriter& w) { w.put(15, 4).put(0, 12); }, false, {}},
        {"byte count beyond the data",
         1,
         [](StreamWriter& w) { w.put(4, 4).put(5, 8).put('a', 8).put('b', 8); },
         false,
         {}},
        {"count field cut", 1, [](StreamWriter& w) { w.put(0x11, 8).put(4, 4); }, false, {}},
        {"numeric digits cut", 1, [](StreamWriter& w) { w.put(1, 4).put(9, 10).put(123, 10); }, false, {}},
        {"alphanumeric pair cut", 1, [](StreamWriter& w) { w.put(2, 4).put(2, 9).put(0, 3); }, false, {}},
        {"kanji cut", 1, [](StreamWriter& w) { w.put(8, 4).put(2, 8).put(0xD9F, 13); }, false, {}},
        {"ECI designator cut", 1, [](StreamWriter& w) { w.put(7, 4).put(0xC0, 8).put(0, 4); }, false, {}},
        {"structured append header cut", 1, [](StreamWriter& w) { w.put(3, 4).put(0x12, 8); }, false, {}},
        {"FNC1 second indicator cut", 1, [](StreamWriter& w) { w.put(0x99, 8).put(0, 0); }, false, {}},
        {"numeric group of 3 above 999", 1, [](StreamWriter& w) { w.put(1, 4).put(3, 10).put(1000, 10); }, false, {}},
        {"numeric pair above 99", 1, [](StreamWriter& w) { w.put(1, 4).put(2, 10).put(100, 7); }, false, {}},
        {"numeric digit above 9", 1, [](StreamWriter& w) { w.put(1, 4).put(1, 10).put(10, 4); }, false, {}},
        {"alphanumeric pair above 2024", 1, [](StreamWriter& w) { w.put(2, 4).put(2, 9).put(2025, 11); }, false, {}},
        {"alphanumeric single above 44", 1, [](StreamWriter& w) { w.put(2, 4).put(1, 9).put(45, 6); }, false, {}},
        {"version 0", 0, [](StreamWriter& w) { w.bytesSegment("a", 1); }, false, {}},
        {"version 41", 41, [](StreamWriter& w) { w.bytesSegment("a", 40); }, false, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWriter w;
        c.write(w);
        qr::GridDecodeResult r;
        r.saCount = 9;  // stale values must not survive
        r.segments.push_back({});
        const bool ok = qr::parseBitstream(w.bytes.data(), w.bytes.size(), c.version, r);
        // A mismatch ends the whole test, so the cases after it do not run; the trace names the
        // one that failed.
        ASSERT_EQ(ok, c.ok);
        if (ok)
            expectSame(segmentsOf(r), c.want);
        else
            EXPECT_TRUE(r.segments.empty());
        // Holds for refused streams too: the stale 9 has to be reset before parsing can fail.
        EXPECT_EQ(r.saCount, 0);
    }
}

TEST(Bitstream, StructuredAppendFirstHeaderCounts)
{
    StreamWriter w;
    // The third field holds the count minus one: 3 means four symbols. The index counts from 0, so
    // 2 is the third of them.
    w.put(3, 4).put(2, 4).put(3, 4).put(0x5A, 8);  // index 2, count 4
    w.bytesSegment("x", 1);
    w.put(3, 4).put(7, 4).put(15, 4).put(0x11, 8);  // a second header: kept, not used
    qr::GridDecodeResult r;
    ASSERT_TRUE(qr::parseBitstream(w.bytes.data(), w.bytes.size(), 1, r));
    EXPECT_EQ(r.saIndex, 2);
    EXPECT_EQ(r.saCount, 4);
    EXPECT_EQ(r.saParity, 0x5A);
    // Both headers appear as segments in stream order, although index, count and parity come from
    // the first alone.
    expectSame(segmentsOf(r),
               {{SegmentMode::StructuredAppend, ""}, {SegmentMode::Byte, "x"}, {SegmentMode::StructuredAppend, ""}});

    StreamWriter sixteen;
    sixteen.put(3, 4).put(15, 4).put(15, 4).put(0xFF, 8);
    // Uses the same result again, so the header values of the earlier parse must give way. A field
    // of 15 is the most four bits can hold and means 16 symbols.
    ASSERT_TRUE(qr::parseBitstream(sixteen.bytes.data(), sixteen.bytes.size(), 1, r));
    EXPECT_EQ(r.saIndex, 15);
    EXPECT_EQ(r.saCount, 16);
    EXPECT_EQ(r.saParity, 0xFF);
}

// The count widths change at versions 10 and 27; a stream written with one
// range's widths parses as written only in that range.
TEST(Bitstream, CountWidthsFollowTheVersion)
{
    // Both ends of the three ranges: 1 to 9, 10 to 26 and 27 to 40.
    for (int version : {1, 9, 10, 26, 27, 40}) {
        SCOPED_TRACE(version);
        StreamWriter w;
        // Numeric, alphanumeric, byte and kanji all appear in one stream, so a wrong width for one
        // of them shifts what follows it.
        w.put(1, 4).put(2, StreamWriter::countBits(1, version)).put(42, 7);
        w.put(2, 4).put(1, StreamWriter::countBits(2, version)).put(10, 6);
        w.bytesSegment("b", version);
        w.put(8, 4).put(1, StreamWriter::countBits(8, version)).put(0xD9F, 13);
        w.put(0, 4);
        const std::vector<Seg> want = {{SegmentMode::Numeric, "42"},
                                       {SegmentMode::Alphanumeric, "A"},
                                       {SegmentMode::Byte, "b"},
                                       {SegmentMode::Kanji, "\x93\x5F"}};
        qr::GridDecodeResult r;
        ASSERT_TRUE(qr::parseBitstream(w.bytes.data(), w.bytes.size(), version, r));
        expectSame(segmentsOf(r), want);
        // Picks a version from another range: 9 is read as 10, 26 as 27, and 27 or 40 as 9.
        const int other = version <= 9 ? 10 : version <= 26 ? 27 : 9;
        qr::GridDecodeResult wrong;
        // Reading with the wrong widths may fail or yield nonsense; either will do. Written for
        // version 9 and read as 10, the numeric count 2 takes two more bits, the 01 that begins
        // 42, and becomes 9.
        if (qr::parseBitstream(w.bytes.data(), w.bytes.size(), other, wrong)) {
            const auto got = segmentsOf(wrong);
            // The size is compared first, which keeps got[0] and got.back() from being reached on
            // an empty list.
            EXPECT_FALSE(got.size() == want.size() && got[0].data == "42" && got.back().data == "\x93\x5F");
        }
    }
}

// Streams cut anywhere short of their end never parse as the whole stream
// and never read past what they are given (AddressSanitizer watches the
// copy, which holds exactly the cut length).
TEST(Bitstream, EveryCutOfAStream)
{
    StreamWriter w;
    w.put(3, 4).put(1, 4).put(1, 4).put(0x33, 8).put(7, 4).put(0xC04000, 24).put(9, 4).put(37, 8);
    w.put(1, 4).put(4, 10).put(123, 10).put(4, 4).put(2, 4).put(2, 9).put(100, 11);
    w.bytesSegment("bytes", 1).put(8, 4).put(1, 8).put(0x1AAA, 13);
    // Taken before the terminator is added, so it is the length of the segments alone. They fill
    // 189 bits: 24 bytes with 5 bits used in the last, and 24 * 8 - (8 - 5) = 189.
    const size_t usedBits = w.bytes.size() * 8 - (w.bits ? size_t(8 - w.bits) : 0);
    w.put(0, 4);
    qr::GridDecodeResult full;
    ASSERT_TRUE(qr::parseBitstream(w.bytes.data(), w.bytes.size(), 1, full));
    // Seven segments: structured append, ECI, FNC1 second, numeric, alphanumeric, byte and kanji.
    ASSERT_EQ(full.segments.size(), 7u);
    for (size_t cut = 0; cut < w.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> part(w.bytes.begin(), w.bytes.begin() + long(cut));
        qr::GridDecodeResult r;
        // Refusing a cut stream is fine. It can still parse when the cut falls at the end of a
        // segment: 6 bytes are 48 bits, exactly the structured append header and the ECI.
        if (!qr::parseBitstream(part.data(), part.size(), 1, r))
            continue;
        // What parses is the whole segments before the cut.
        ASSERT_LE(r.segments.size(), full.segments.size());
        // The longest cut, 24 bytes, has 192 bits and loses only part of the terminator, so all
        // seven segments may still be there. Shorter cuts must lose at least one.
        if (cut * 8 < usedBits) {
            EXPECT_LT(r.segments.size(), full.segments.size());
        }
        // The segments that remain must be an exact prefix of the full list; a shortened last
        // segment would show up here.
        for (size_t i = 0; i < r.segments.size(); ++i) {
            EXPECT_EQ(r.segments[i].mode, full.segments[i].mode);
            EXPECT_EQ(r.segments[i].data, full.segments[i].data);
            EXPECT_EQ(r.segments[i].value, full.segments[i].value);
        }
    }
}

// Hand-made streams in whole symbols (Reed-Solomon blocks intact): what the
// parser refuses, decodeGrid refuses too; what it reads, decodeGrid reads.
TEST(Bitstream, HandMadeStreamsInSymbols)
{
    struct Case {
        const char* name;
        int version;
        qr::EcLevel level;
        std::function<void(StreamWriter&)> write;
        bool ok;
        std::vector<Seg> want;
    };
    // The first two cases differ only in the terminator. Without it the stream is 4 + 9 + 11 = 24
    // bits, three full bytes, so the next four bits are the 1110 of the padding byte 0xEC, which
    // is no valid mode. The last case claims 200 bytes, far more than a version 1 symbol can hold.
    const std::vector<Case> cases = {
        // "AB" in 24 bits: the padding follows at once.
        {"no terminator before the padding",
         2,
         qr::EcLevel::M,
         [](StreamWriter& w) { w.put(2, 4).put(2, 9).put(10 * 45 + 11, 11); },
         false,
         {}},
        {"terminator before the padding",
         2,
         qr::EcLevel::M,
         [](StreamWriter& w) { w.put(2, 4).put(2, 9).put(10 * 45 + 11, 11).put(0, 4); },
         true,
         {{SegmentMode::Alphanumeric, "AB"}}},
        {"FNC1 first, GS1 numbers",
         3,
         qr::EcLevel::Q,
         [](StreamWriter& w) { w.put(5, 4).put(1, 4).put(6, 10).put(10, 10).put(491, 10).put(0, 4); },
         true,
         {{SegmentMode::Fnc1First, ""}, {SegmentMode::Numeric, "010491"}}},
        {"ECI three bytes",
         7,
         qr::EcLevel::H,
         [](StreamWriter& w) { w.put(7, 4).put(0xC00000 | 810000, 24).bytesSegment("eci", 7).put(0, 4); },
         true,
         {{SegmentMode::Eci, "", 810000}, {SegmentMode::Byte, "eci"}}},
        {"mode 6", 1, qr::EcLevel::L, [](StreamWriter& w) { w.put(6, 4).put(0, 20); }, false, {}},
        {"mode 12 after data",
         12,
         qr::EcLevel::M,
         [](StreamWriter& w) { w.bytesSegment("fine", 12).put(12, 4); },
         false,
         {}},
        {"byte count beyond the symbol",
         1,
         qr::EcLevel::L,
         [](StreamWriter& w) { w.put(4, 4).put(200, 8); },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWriter w;
        c.write(w);
        // The builder pads with 0xEC 0x11: a stream without terminator
        // then runs into mode 1110.
        const qr::BitMatrix grid = qr::buildGrid(c.version, c.level, 3, w.bytes);
        // The decoder is given the grid alone, so the version compared below has to come out of
        // the symbol itself.
        const auto r = qr::decodeGrid(grid);
        // An empty result stands for a refused stream, even though the error correction blocks
        // around it are intact.
        ASSERT_EQ(bool(r), c.ok);
        if (r) {
            expectSame(segmentsOf(*r), c.want);
            EXPECT_EQ(r->version, c.version);
            EXPECT_FALSE(r->mirrored);
        }
    }
}
