// libqrencode's symbols decoded by our grid decoder: every mode and header,
// every version and level, every mask, mirrored symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrcode/decoder/Codewords.h"
#include "support/grid/GridBuilder.h"
#include "qrcode/decoder/GridDecoder.h"
#include "qrcode/decoder/VersionTable.h"
#include "support/QrGrids.h"

using qr::SegmentMode;
using testsupport::QrFnc1;
using testsupport::QrSegment;

namespace {

// Encodes known segments with libqrencode, decodes the grids with qr::decodeGrid and compares
// segments, header fields, level, mask and version with what went in. Most tests go through
// testsupport::encodeSegments and check that a grid came back before decoding it; those that need
// the raw QRcode build a QRinput themselves and free both objects. The GridLayout tests go below
// decoding and compare the function module map and the grid builder with libqrencode module by
// module.
std::string text(const qr::Segment& s)
{
    return std::string(s.data.begin(), s.data.end());
}

// value comes last and defaults to 0, so data segments can be listed as mode and text alone; they
// are then required to carry 0.
struct Expected {
    SegmentMode mode;
    std::string data;
    uint32_t value = 0;
};

// The size assertion comes first because the loop indexes both lists by want. A failed ASSERT only
// leaves this helper, so the calling test carries on with its next check.
void expectSegments(const qr::GridDecodeResult& r, const std::vector<Expected>& want)
{
    ASSERT_EQ(r.segments.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.segments[i].mode, want[i].mode);
        EXPECT_EQ(text(r.segments[i]), want[i].data);
        EXPECT_EQ(r.segments[i].value, want[i].value);
    }
}

// Width and height change places, and module (x, y) moves to (y, x). That is a reflection in the
// main diagonal, which leaves the upper-left corner where it was.
qr::BitMatrix transpose(const qr::BitMatrix& m)
{
    qr::BitMatrix t(m.height(), m.width());
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            t.set(y, x, m.get(x, y));
    return t;
}

// Shift JIS: 点 (0x935F) and 茗 (0xE4AA), one from each kanji range.
const std::string kKanji = "\x93\x5F\xE4\xAA";

// One row of the table in ModesAndHeaders. want lists the segments in stream order, including
// those that carry no text, such as ECI and FNC1.
struct ModeCase {
    const char* name;
    std::vector<QrSegment> input;
    QrFnc1 fnc1;
    std::vector<Expected> want;
};

}  // namespace

TEST(GridRoundTrip, ModesAndHeaders)
{
    // Built byte by byte because the first value is 0, which would end a string literal passed as
    // a C string.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(char(b));
    // The digit cases leave an incomplete last group: 10 digits are three groups of three and one
    // over, 5 are one group and two over. Leading zeros must survive. The ECI numbers sit at the
    // edges of the designator lengths: 127 is the largest in one byte, 128 the first in two and
    // 16383 the last. A letter as FNC1 application indicator is held as its code plus 100, so 'a'
    // gives 197.
    const std::vector<ModeCase> cases = {
        {"numeric 3k+1 digits", {{QR_MODE_NUM, "0123456789"}}, {}, {{SegmentMode::Numeric, "0123456789"}}},
        {"numeric 3k+2 digits", {{QR_MODE_NUM, "00700"}}, {}, {{SegmentMode::Numeric, "00700"}}},
        {"alphanumeric odd", {{QR_MODE_AN, "AC-42 $%*+./:"}}, {}, {{SegmentMode::Alphanumeric, "AC-42 $%*+./:"}}},
        {"alphanumeric even", {{QR_MODE_AN, "HELLO WORLD"}}, {}, {{SegmentMode::Alphanumeric, "HELLO WORLD"}}},
        {"byte, all 256 values", {{QR_MODE_8, allBytes}}, {}, {{SegmentMode::Byte, allBytes}}},
        {"kanji", {{QR_MODE_KANJI, kKanji}}, {}, {{SegmentMode::Kanji, kKanji}}},
        {"mixed",
         {{QR_MODE_NUM, "12345"}, {QR_MODE_AN, "AB"}, {QR_MODE_8, "xyz"}, {QR_MODE_KANJI, kKanji}},
         {},
         {{SegmentMode::Numeric, "12345"},
          {SegmentMode::Alphanumeric, "AB"},
          {SegmentMode::Byte, "xyz"},
          {SegmentMode::Kanji, kKanji}}},
        {"ECI one byte",
         {{QR_MODE_ECI, "", 26}, {QR_MODE_8, "\xC3\xA9"}},
         {},
         {{SegmentMode::Eci, "", 26}, {SegmentMode::Byte, "\xC3\xA9"}}},
        {"ECI one byte, largest",
         {{QR_MODE_ECI, "", 127}, {QR_MODE_8, "a"}},
         {},
         {{SegmentMode::Eci, "", 127}, {SegmentMode::Byte, "a"}}},
        {"ECI two bytes",
         {{QR_MODE_ECI, "", 128}, {QR_MODE_8, "a"}},
         {},
         {{SegmentMode::Eci, "", 128}, {SegmentMode::Byte, "a"}}},
        {"ECI two bytes, largest",
         {{QR_MODE_ECI, "", 16383}, {QR_MODE_8, "a"}},
         {},
         {{SegmentMode::Eci, "", 16383}, {SegmentMode::Byte, "a"}}},
        // Three-byte designators (16384 and up) are left to BitstreamTest:
        // libqrencode 4.1 writes them with 0000 1100 in place of 110 as the
        // leading bits.
        {"two ECIs",
         {{QR_MODE_ECI, "", 20}, {QR_MODE_8, "a"}, {QR_MODE_ECI, "", 4}, {QR_MODE_8, "b"}},
         {},
         {{SegmentMode::Eci, "", 20}, {SegmentMode::Byte, "a"}, {SegmentMode::Eci, "", 4}, {SegmentMode::Byte, "b"}}},
        // FNC1 in first position is left to BitstreamTest: libqrencode 4.1
        // refuses to encode any input that carries it.
        {"FNC1 second, number",
         {{QR_MODE_AN, "AB1"}},
         {QrFnc1::Second, 37},
         {{SegmentMode::Fnc1Second, "", 37}, {SegmentMode::Alphanumeric, "AB1"}}},
        {"FNC1 second, letter",
         {{QR_MODE_8, "ab"}},
         {QrFnc1::Second, 'a' + 100},
         {{SegmentMode::Fnc1Second, "", 'a' + 100}, {SegmentMode::Byte, "ab"}}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Version 0 leaves the size to libqrencode, so two letters and all 256 byte values can go
        // through the same call.
        const auto grid = testsupport::encodeSegments(c.input, 0, 'M', c.fnc1);
        ASSERT_TRUE(grid);
        const auto r = qr::decodeGrid(*grid);
        ASSERT_TRUE(r);
        expectSegments(*r, c.want);
        EXPECT_EQ(r->saCount, 0);
        EXPECT_FALSE(r->mirrored);
        // An undamaged grid must need no correction. Without this check a few misplaced modules
        // could be repaired by Reed-Solomon and go unnoticed.
        EXPECT_EQ(r->correctedErrors, 0);
        EXPECT_EQ(r->level, 'M');
    }
}

TEST(GridRoundTrip, StructuredAppendHeaders)
{
    const std::vector<std::vector<QrSegment>> parts = {
        {{QR_MODE_8, "first "}}, {{QR_MODE_NUM, "2222"}}, {{QR_MODE_AN, "THIRD"}}};
    // The parity is handed in here, so the decoder has to report 0xA5 as it stands in the header,
    // whatever the data are.
    const auto codes = testsupport::encodeStructured(parts, 2, 'L', 0xA5);
    ASSERT_EQ(codes.size(), 3u);
    const std::vector<Expected> want[3] = {
        {{SegmentMode::Byte, "first "}}, {{SegmentMode::Numeric, "2222"}}, {{SegmentMode::Alphanumeric, "THIRD"}}};
    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto r = qr::decodeGrid(codes[i]);
        ASSERT_TRUE(r);
        // saIndex counts from 0 while saCount is the full number of symbols, so the last of the
        // three has index 2 and count 3.
        EXPECT_EQ(r->saIndex, i);
        EXPECT_EQ(r->saCount, 3);
        EXPECT_EQ(r->saParity, 0xA5);
        // The header stays in the list as a segment of its own, first.
        ASSERT_FALSE(r->segments.empty());
        EXPECT_EQ(r->segments[0].mode, SegmentMode::StructuredAppend);
        EXPECT_TRUE(r->segments[0].data.empty());
        // A result holding only the segments after the header, so that expectSegments can compare
        // them by position. The check for an empty list above keeps begin() + 1 valid.
        qr::GridDecodeResult rest;
        rest.segments.assign(r->segments.begin() + 1, r->segments.end());
        expectSegments(rest, want[i]);
    }
}

TEST(GridRoundTrip, StructuredAppendSixteenCodesComputedParity)
{
    std::vector<std::vector<QrSegment>> parts;
    std::string all;
    // Sixteen is the most symbols a structured append set can have, because index and count have
    // four bits each.
    for (int i = 0; i < 16; ++i) {
        parts.push_back({{QR_MODE_8, "p" + std::to_string(i)}});
        all += "p" + std::to_string(i);
    }
    // The expected parity is the XOR of the bytes of the whole message, not of one part, so all
    // sixteen symbols must carry the same value. The first part, "p0", contributes 0x70 ^ 0x30 =
    // 0x40.
    uint8_t parity = 0;
    for (char c : all)
        parity ^= uint8_t(c);
    const auto codes = testsupport::encodeStructured(parts, 1, 'M');
    ASSERT_EQ(codes.size(), 16u);
    for (size_t i = 0; i < codes.size(); ++i) {
        const auto r = qr::decodeGrid(codes[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->saIndex, i);
        EXPECT_EQ(r->saCount, 16);
        EXPECT_EQ(r->saParity, parity);
    }
}

// Every version and level, the data filling the symbol but for a few
// codewords: libqrencode only keeps the version when our table's capacity is
// right, and every block of the layout carries data.
TEST(GridRoundTrip, EveryVersionAndLevel)
{
    const char levels[4] = {'L', 'M', 'Q', 'H'};
    for (int version = 1; version <= 40; ++version) {
        for (int lv = 0; lv < 4; ++lv) {
            SCOPED_TRACE(std::to_string(version) + levels[lv]);
            const qr::BlockLayout layout = qr::blockLayout(version, static_cast<qr::EcLevel>(lv));
            // Byte mode header: 4 + 8 or 16 bits, and the terminator.
            const int header = version <= 9 ? 2 : 3;
            std::string payload;
            // 37 is odd, so the bytes go through all 256 values before they repeat. Neighbouring
            // codewords differ, and a mistake in their order shows up in the text.
            for (int i = 0; i < layout.dataCodewords() - header; ++i)
                payload.push_back(char((i * 37 + version) & 0xFF));
            const auto grid = testsupport::encodeSegments({{QR_MODE_8, payload}}, version, levels[lv]);
            ASSERT_TRUE(grid);
            ASSERT_EQ(grid->width(), qr::sizeOfVersion(version)) << "libqrencode took a larger version";
            const auto r = qr::decodeGrid(*grid);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->version, version);
            EXPECT_EQ(r->level, levels[lv]);
            ASSERT_EQ(r->segments.size(), 1u);
            EXPECT_EQ(text(r->segments[0]), payload);
            // One more data byte does not fit: libqrencode must go up a version.
            if (version < 40) {
                // Even without a terminator the extra byte needs four bits more than there are.
                // For 1-L, 4 + 8 + 18 * 8 is 156 bits against 152. Version 40 is left out because
                // no larger one exists.
                const auto bigger = testsupport::encodeSegments({{QR_MODE_8, payload + "x"}}, version, levels[lv]);
                ASSERT_TRUE(bigger);
                EXPECT_GT(bigger->width(), grid->width());
            }
        }
    }
}

// Character count lengths change at versions 10 and 27: the counts' widest
// values at each side of the boundaries.
TEST(GridRoundTrip, CountLengthsAtVersionBoundaries)
{
    // Two pairs, one on each side of a boundary. The numeric count, for example, has 10 bits at
    // version 9, 12 at 10 and 26, and 14 at 27.
    for (int version : {9, 10, 26, 27}) {
        SCOPED_TRACE(version);
        // Four modes in a row, since a count read with the wrong length shifts everything after it
        // and spoils the later segments too.
        const std::vector<QrSegment> input = {{QR_MODE_NUM, std::string(40, '7')},
                                              {QR_MODE_AN, "A1:"},
                                              {QR_MODE_8, std::string(150, 'b')},
                                              {QR_MODE_KANJI, kKanji}};
        const auto grid = testsupport::encodeSegments(input, version, 'L');
        ASSERT_TRUE(grid);
        // If libqrencode had moved to a larger version, the count lengths under test would be
        // those of another range.
        ASSERT_EQ(grid->width(), qr::sizeOfVersion(version));
        const auto r = qr::decodeGrid(*grid);
        ASSERT_TRUE(r);
        expectSegments(*r, {{SegmentMode::Numeric, std::string(40, '7')},
                            {SegmentMode::Alphanumeric, "A1:"},
                            {SegmentMode::Byte, std::string(150, 'b')},
                            {SegmentMode::Kanji, kKanji}});
    }
}

TEST(GridRoundTrip, EveryMask)
{
    for (int version : {1, 2, 7, 14, 23, 40}) {
        for (char level : {'L', 'H'}) {
            QRinput* input =
                testsupport::makeInput({{QR_MODE_8, "mask test " + std::to_string(version)}}, version, level);
            ASSERT_NE(input, nullptr);
            QRcode* code = QRcode_encodeInput(input);
            // The QRcode does not depend on the input once it is encoded, so the input can go
            // before the result is checked.
            QRinput_free(input);
            ASSERT_NE(code, nullptr);
            for (int mask = 0; mask < 8; ++mask) {
                SCOPED_TRACE(std::to_string(version) + level + " mask " + std::to_string(mask));
                // One encoded symbol serves all eight masks, so code has to live until the mask
                // loop ends.
                const auto r = qr::decodeGrid(testsupport::remasked(code, level, mask));
                ASSERT_TRUE(r);
                EXPECT_EQ(r->mask, mask);
                ASSERT_EQ(r->segments.size(), 1u);
                EXPECT_EQ(text(r->segments[0]), "mask test " + std::to_string(version));
            }
            QRcode_free(code);
        }
    }
}

TEST(GridRoundTrip, MirroredGridDecodesAsItsTranspose)
{
    // Versions 7 and 25 also carry version information. Its two blocks are transposes of each
    // other, so mirroring leaves them as they were.
    for (int version : {1, 7, 25}) {
        SCOPED_TRACE(version);
        const auto grid = testsupport::encodeSegments({{QR_MODE_8, "mirror"}}, version, 'Q');
        ASSERT_TRUE(grid);
        const auto straight = qr::decodeGrid(*grid);
        ASSERT_TRUE(straight);
        EXPECT_FALSE(straight->mirrored);
        // Mirroring reverses the first format copy: bit 0 at (8, 0) changes places with bit 14 at
        // (0, 8). The decoder has to recognise this and still return the text in its normal order.
        const auto mirrored = qr::decodeGrid(transpose(*grid));
        ASSERT_TRUE(mirrored);
        EXPECT_TRUE(mirrored->mirrored);
        ASSERT_EQ(mirrored->segments.size(), 1u);
        EXPECT_EQ(text(mirrored->segments[0]), "mirror");
    }
}

// Our map of function modules against libqrencode's: bit 7 of its modules
// marks every module that is not data.
TEST(GridLayout, FunctionModulesMatchLibqrencode)
{
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(version);
        QRinput* input = testsupport::makeInput({{QR_MODE_8, "x"}}, version, 'L');
        QRcode* code = QRcode_encodeInput(input);
        QRinput_free(input);
        ASSERT_NE(code, nullptr);
        // The maps can only be compared for the same version, and libqrencode may pick a larger
        // one than it was asked for.
        ASSERT_EQ(code->version, version);
        const qr::BitMatrix& function = qr::functionModules(version);
        ASSERT_EQ(function.width(), code->width);
        // Counted and checked once, so a wrong map gives one failure per version instead of one
        // for each module.
        int mismatches = 0;
        for (int y = 0; y < code->width; ++y)
            for (int x = 0; x < code->width; ++x)
                mismatches += function.get(x, y) != bool(code->data[y * code->width + x] & 0x80);
        EXPECT_EQ(mismatches, 0);
        // Every data module is in the placement order, in whole codewords
        // plus the version's 0, 3, 4 or 7 remainder bits.
        const size_t modules = qr::placementOrder(version).size();
        // The level only divides the codewords into data and check codewords. Their total depends
        // on the version alone, so L stands for all four.
        const int total = qr::blockLayout(version, qr::EcLevel::L).totalCodewords;
        // Version 1 has 208 data modules, exactly 26 codewords. Version 2 has 359, which is 44
        // codewords and 7 remainder bits.
        EXPECT_EQ(modules / 8, size_t(total));
        EXPECT_TRUE(modules % 8 == 0 || modules % 8 == 3 || modules % 8 == 4 || modules % 8 == 7);
        QRcode_free(code);
    }
}

// Our symbol builder (used to make hand-made streams into grids) gives
// libqrencode's symbol module for module from the same data codewords.
TEST(GridLayout, BuilderMatchesLibqrencode)
{
    // These versions cover each remainder length (0, 3, 4 and 7 bits) and both sides of version 7,
    // where version information begins.
    for (int version : {1, 2, 6, 7, 13, 22, 32, 40}) {
        for (char level : {'L', 'M', 'Q', 'H'}) {
            SCOPED_TRACE(std::to_string(version) + level);
            const std::string payload = "b" + std::to_string(version);
            QRinput* input = testsupport::makeInput({{QR_MODE_8, payload}}, version, level);
            QRcode* code = QRcode_encodeInput(input);
            QRinput_free(input);
            ASSERT_NE(code, nullptr);
            const qr::BitMatrix original = testsupport::toBitMatrix(code);
            QRcode_free(code);
            // Decoded only to learn which mask libqrencode chose; the builder must be given the
            // same one to match.
            const auto r = qr::decodeGrid(original);
            ASSERT_TRUE(r);
            // libqrencode's data codewords: the byte segment, terminator, padding.
            const qr::BlockLayout layout = qr::blockLayout(version, *qr::levelOfLetter(level));
            std::vector<uint8_t> data;
            uint64_t acc = 0;
            int bits = 0;
            // Appends the low n bits of v, highest first. acc and bits keep the unfinished byte
            // between calls, so fields may cross byte boundaries. For "b1" in version 1 the calls
            // below give 0x40 0x26 0x23 0x10.
            auto put = [&](uint32_t v, int n) {
                for (int i = n - 1; i >= 0; --i) {
                    acc = (acc << 1) | ((v >> i) & 1);
                    if (++bits == 8) {
                        data.push_back(uint8_t(acc));
                        acc = 0;
                        bits = 0;
                    }
                }
            };
            // The byte mode indicator, 0100. Mode and count have to match what libqrencode writes
            // for a single byte segment, or the symbols differ from the first codeword on.
            put(4, 4);
            put(uint32_t(payload.size()), version <= 9 ? 8 : 16);
            for (char c : payload)
                put(uint8_t(c), 8);
            put(0, 4);
            if (bits)
                put(0, 8 - bits);
            ASSERT_LE(data.size(), size_t(layout.dataCodewords()));
            // data ends soon after the terminator and is usually shorter than the capacity, so the
            // match also depends on buildGrid filling the remaining data codewords as libqrencode
            // does.
            const qr::BitMatrix built = qr::buildGrid(version, *qr::levelOfLetter(level), r->mask, data);
            ASSERT_EQ(built.width(), original.width());
            int mismatches = 0;
            for (int y = 0; y < built.height(); ++y)
                for (int x = 0; x < built.width(); ++x)
                    mismatches += built.get(x, y) != original.get(x, y);
            EXPECT_EQ(mismatches, 0);
        }
    }
}
