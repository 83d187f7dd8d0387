// The QR reader on rendered frames: libqrencode codes drawn at a module
// size, turned, tilted, blurred, noised or dimly lit, read back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qrcode/QrReader.h"
#include "support/grid/GridBuilder.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

namespace {

using testsupport::CodePlacement;
using testsupport::GreyFrame;
using testsupport::QrSegment;

// Passes the frame's own stride, not its width, so the same helper serves frames whose rows carry
// padding. The list keeps the reader's order, which the tests on several codes depend on.
qr::DecodedCodeList read(const GreyFrame& f)
{
    return qr::readQrCodes(f.data(), f.width, f.height, f.stride);
}

// The bytes of the segments that carry data, in order.
std::string textOf(const qr::DecodedCode& c)
{
    // Appending by iterator range keeps zero bytes inside a segment. An ECI or FNC1 segment with
    // empty data adds nothing, so a text can be compared without regard to such marks.
    std::string s;
    for (const qr::Segment& seg : c.segments)
        s.append(seg.data.begin(), seg.data.end());
    return s;
}

// Keeps a frame together with the corners drawCode returned for it. The corner test compares them
// with the reader's corners index by index, so both must use the same order.
struct Scene {
    GreyFrame frame;
    std::array<qr::PointF, 4> corners;  // where the code's corners were drawn
};

// One code in the middle of a frame with room for any rotation.
Scene sceneOf(const qr::BitMatrix& modules, CodePlacement p = {})
{
    // A square turned by 45 degrees spans 1.414 times its side, so the factor 1.5 leaves room for
    // any turn, and 16 pixels are added on top. With 21 modules, a quiet zone of 4 and 3 pixels a
    // module: 29 * 3 * 1.5 = 130.5, rounded up to 131, gives a side of 147.
    const int side = int(std::ceil((modules.width() + 2 * p.quietZone) * p.moduleSize * 1.5)) + 16;
    Scene s{GreyFrame(side, side, 235), {}};
    // Overwrites any centre the caller set; the other placement fields are used as given.
    p.centerX = side / 2.0;
    p.centerY = side / 2.0;
    s.corners = testsupport::drawCode(s.frame, modules, p);
    return s;
}

// Unwraps an encoder result. ASSERT_TRUE cannot be used in a function that returns a value, so a
// refusal is recorded as a failure and an empty matrix is returned instead of dereferencing an
// empty optional.
qr::BitMatrix grid(std::optional<qr::BitMatrix> m)
{
    EXPECT_TRUE(m.has_value()) << "libqrencode refused the input";
    return m ? *m : qr::BitMatrix();
}

// ---- What a code carries ----

struct SegmentCase {
    const char* name;
    std::vector<QrSegment> input;
    // A case that sets this expects one more segment than its input has: the mark comes back
    // first, with its number in value and no data.
    testsupport::QrFnc1 fnc1;
    // Expected segments: mode, data, value.
    std::vector<std::tuple<qr::SegmentMode, std::string, uint32_t>> expected;
};

TEST(QrReaderContent, SegmentsComeBackAsEncoded)
{
    using M = qr::SegmentMode;
    // Strings with a zero byte need the explicit length 5, because the constructor from a plain
    // literal would stop after "a". For ECI the number 26 travels in value on both sides and the
    // data stays empty.
    const std::vector<SegmentCase> cases = {
        {"numeric", {{QR_MODE_NUM, "0123456789012", 0}}, {}, {{M::Numeric, "0123456789012", 0}}},
        {"alphanumeric", {{QR_MODE_AN, "HELLO WORLD $%*+-./:", 0}}, {}, {{M::Alphanumeric, "HELLO WORLD $%*+-./:", 0}}},
        {"byte with zero and high bytes",
         {{QR_MODE_8, std::string("a\0b\xff\n", 5), 0}},
         {},
         {{M::Byte, std::string("a\0b\xff\n", 5), 0}}},
        {"kanji", {{QR_MODE_KANJI, "\x88\x9f\x88\xa0\x93\x5f", 0}}, {}, {{M::Kanji, "\x88\x9f\x88\xa0\x93\x5f", 0}}},
        {"mixed modes",
         {{QR_MODE_NUM, "31415", 0}, {QR_MODE_8, "pi", 0}, {QR_MODE_AN, "ABC", 0}},
         {},
         {{M::Numeric, "31415", 0}, {M::Byte, "pi", 0}, {M::Alphanumeric, "ABC", 0}}},
        {"ECI",
         {{QR_MODE_ECI, "", 26}, {QR_MODE_8, "\xc3\xa9t\xc3\xa9", 0}},
         {},
         {{M::Eci, "", 26}, {M::Byte, "\xc3\xa9t\xc3\xa9", 0}}},
        {"FNC1 second",
         {{QR_MODE_8, "AB-12", 0}},
         {testsupport::QrFnc1::Second, 37},
         {{M::Fnc1Second, "", 37}, {M::Byte, "AB-12", 0}}},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene s = sceneOf(grid(testsupport::encodeSegments(c.input, 0, 'M', c.fnc1)));
        const auto codes = read(s.frame);
        // Must be an ASSERT: codes[0] below would be out of range on an empty list. The same holds
        // for the segment count before the loop. A failure here ends the whole test, so later
        // cases do not run.
        ASSERT_EQ(codes.size(), 1u);
        const auto& segs = codes[0].segments;
        ASSERT_EQ(segs.size(), c.expected.size());
        for (size_t i = 0; i < segs.size(); ++i) {
            EXPECT_EQ(segs[i].mode, std::get<0>(c.expected[i])) << "segment " << i;
            EXPECT_EQ(std::string(segs[i].data.begin(), segs[i].data.end()), std::get<1>(c.expected[i]))
                << "segment " << i;
            EXPECT_EQ(segs[i].value, std::get<2>(c.expected[i])) << "segment " << i;
        }
        // A count of 0 marks a code that belongs to no structured append series; codes of a series
        // report the series length here.
        EXPECT_EQ(codes[0].count, 0);
    }
}

// A bit stream written by hand (libqrencode 4.1 refuses FNC1 in first
// position): the mode indicator, then a numeric segment of version 1..9.
std::vector<uint8_t> fnc1FirstNumeric(const std::string& digits)
{
    // One entry per bit, most significant first, packed into bytes only at the end, so fields may
    // start anywhere within a byte.
    std::vector<bool> bits;
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    put(5, 4);  // FNC1 in first position
    put(1, 4);  // numeric
    // The count field is 10 bits wide only up to version 9. The grid built from this stream must
    // stay in that range; version 10 would need 12 bits.
    put(uint32_t(digits.size()), 10);
    // Three digits take 10 bits, a remainder of two takes 7 and of one takes 4. The 29 digits used
    // below make nine full groups and "28", so 9 * 10 + 7 = 97 bits.
    for (size_t i = 0; i < digits.size(); i += 3) {
        // substr stops at the end of the string, which yields the short last group. Leading zeros
        // survive through the field width: "010" is stored as 10 in 10 bits and reads back as
        // three digits.
        const std::string group = digits.substr(i, 3);
        put(uint32_t(std::stoi(group)), group.size() == 3 ? 10 : group.size() == 2 ? 7 : 4);
    }
    put(0, 4);
    // Rounds up to whole bytes, with unused low bits left at zero. For 29 digits the stream is 4 +
    // 4 + 10 + 97 + 4 = 119 bits, which gives 15 bytes with one spare bit.
    std::vector<uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[i / 8] |= uint8_t(0x80 >> (i % 8));
    return bytes;
}

TEST(QrReaderContent, Fnc1InFirstPosition)
{
    const std::string digits = "01049123451234591597033130128";
    const auto data = fnc1FirstNumeric(digits);
    // Version 3 fits the 10-bit count written above. Mask 5 is chosen here so that the reader's
    // reported mask can be checked at the end.
    const Scene s = sceneOf(qr::buildGrid(3, qr::EcLevel::M, 5, data));
    const auto codes = read(s.frame);
    ASSERT_EQ(codes.size(), 1u);
    const auto& segs = codes[0].segments;
    // The mode indicator forms a segment of its own ahead of the digits. As textOf must equal the
    // digits exactly, that segment may not contribute any bytes.
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].mode, qr::SegmentMode::Fnc1First);
    EXPECT_EQ(segs[1].mode, qr::SegmentMode::Numeric);
    EXPECT_EQ(textOf(codes[0]), digits);
    EXPECT_EQ(codes[0].mask, 5);
}

TEST(QrReaderContent, VersionsAndLevels)
{
    for (int version : {1, 7, 40})
        for (char level : {'L', 'M', 'Q', 'H'}) {
            SCOPED_TRACE(std::string("version ") + std::to_string(version) + " level " + level);
            // Short enough for version 1 at level H (7 bytes).
            const std::string text = "v" + std::to_string(version) + level + (version > 1 ? " scanpad" : "");
            CodePlacement p;
            // Version 40 has 177 modules a side, so 2.5 pixels each make the code about 443 pixels
            // wide instead of 531.
            p.moduleSize = version == 40 ? 2.5 : 3;
            p.supersample = version == 40 ? 2 : 3;
            const Scene s = sceneOf(grid(testsupport::encodeText(text, level, version)), p);
            const auto codes = read(s.frame);
            ASSERT_EQ(codes.size(), 1u);
            EXPECT_EQ(codes[0].version, version);
            EXPECT_EQ(codes[0].level, level);
            EXPECT_EQ(textOf(codes[0]), text);
        }
}

TEST(QrReaderContent, AllEightMasks)
{
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        // Text, version and level stay fixed while the last argument forces the mask, so a failure
        // points to one mask pattern. Reading the right text also proves that the mask was undone,
        // not just reported.
        const Scene s = sceneOf(grid(testsupport::encodeSegments({{QR_MODE_8, "mask test", 0}}, 2, 'Q', {}, mask)));
        const auto codes = read(s.frame);
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0].mask, mask);
        EXPECT_EQ(textOf(codes[0]), "mask test");
    }
}

// ---- Several codes in one frame ----

// Codes placed in the cells of a 2 x 2 grid (cell 0 top left, 1 top right,
// 2 bottom left, 3 bottom right).
GreyFrame gridFrame(const std::vector<qr::BitMatrix>& codes, const std::vector<int>& cells)
{
    GreyFrame f(640, 480, 235);
    // cells needs an entry from 0 to 3 for each code. Cell 3 gives the centre 160 + 320 = 480, 120
    // + 240 = 360. Each further code is turned by 7 degrees more, so the codes do not share one
    // orientation.
    for (size_t i = 0; i < codes.size(); ++i) {
        CodePlacement p;
        p.moduleSize = 3;
        p.centerX = 160 + 320 * (cells[i] % 2);
        p.centerY = 120 + 240 * (cells[i] / 2);
        p.angleDeg = 7.0 * double(i);
        testsupport::drawCode(f, codes[i], p);
    }
    return f;
}

TEST(QrReaderSeveral, StructuredAppendSeriesInOneFrame)
{
    for (int n : {2, 3, 4}) {
        SCOPED_TRACE(n);
        std::vector<std::vector<QrSegment>> parts;
        for (int i = 0; i < n; ++i)
            parts.push_back({{QR_MODE_8, "part " + std::to_string(i) + " of the series", 0}});
        const auto codes = testsupport::encodeStructured(parts, 3, 'M');
        ASSERT_EQ(codes.size(), size_t(n));
        // Code i in cell cells[i]: the list order follows the cells, not the index.
        std::vector<int> cells = {3, 0, 2, 1};
        // Keeps the first n cells. For n = 2 that is {3, 0}: part 0 lies bottom right and part 1
        // top left, so part 1 must be listed first.
        cells.resize(size_t(n));
        const auto found = read(gridFrame(codes, cells));
        ASSERT_EQ(found.size(), size_t(n));
        // The inverse of cells: which part lies in each cell, or -1 for an empty one. For n = 3 it
        // becomes {1, -1, 2, 0}.
        std::vector<int> byCell(4, -1);
        for (int i = 0; i < n; ++i)
            byCell[size_t(cells[size_t(i)])] = i;
        // Counts found codes, not cells. It moves on only at a filled cell, so walking the cells
        // in order gives the expected list order.
        size_t k = 0;
        for (int cell = 0; cell < 4; ++cell) {
            if (byCell[size_t(cell)] < 0)
                continue;
            const int i = byCell[size_t(cell)];
            const auto& c = found[k++];
            EXPECT_EQ(c.index, i);
            EXPECT_EQ(c.count, n);
            // The parity has to agree across the series; its value is the encoder's choice and is
            // not checked.
            EXPECT_EQ(c.parity, found[0].parity);
            EXPECT_EQ(textOf(c), "part " + std::to_string(i) + " of the series");
        }
    }
}

TEST(QrReaderSeveral, ListedTopToBottomThenLeftToRight)
{
    const auto a = grid(testsupport::encodeText("first code", 'M'));
    const auto b = grid(testsupport::encodeText("second code", 'M'));
    // b upper right, a lower left: b comes first.
    auto codes = read(gridFrame({a, b}, {2, 1}));
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(textOf(codes[0]), "second code");
    EXPECT_EQ(textOf(codes[1]), "first code");
    // Side by side, the right one a little higher: one row, left first.
    GreyFrame f(640, 300, 235);
    // The centres differ by 20 pixels in height, while even the smallest code is 21 * 3 = 63
    // pixels tall. The two overlap vertically and must count as one row; sorting by height alone
    // would put the right one first.
    CodePlacement p;
    p.moduleSize = 3;
    p.centerX = 170;
    p.centerY = 160;
    testsupport::drawCode(f, a, p);
    p.centerX = 470;
    p.centerY = 140;
    testsupport::drawCode(f, b, p);
    codes = read(f);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(textOf(codes[0]), "first code");
    EXPECT_EQ(textOf(codes[1]), "second code");
}

// ---- Corners ----

struct CornerCase {
    const char* name;
    double angle;
    double tilt;
    double tiltAxis;
    bool mirrored;
};

// Corner k belongs to the code, not to the frame: on a code drawn upside down, corner 0 is still
// expected where the drawing put corner 0. Mirrored codes must keep the same naming.
TEST(QrReaderCorners, OuterCornersNamedAsTheCodeStandsUpright)
{
    const std::vector<CornerCase> cases = {
        {"upright", 0, 0, 0, false},       {"quarter turn", 90, 0, 0, false},
        {"upside down", 180, 0, 0, false}, {"three quarters", 270, 0, 0, false},
        {"oblique", 33, 0, 0, false},      {"tilted", 20, 32, 25, false},
        {"mirrored", 0, 0, 0, true},       {"mirrored and turned", 120, 0, 0, true},
    };
    const auto modules = grid(testsupport::encodeText("corners of the code", 'M', 2));
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CodePlacement p;
        p.moduleSize = 4;
        p.angleDeg = c.angle;
        p.tiltDeg = c.tilt;
        p.tiltAxisDeg = c.tiltAxis;
        p.mirrored = c.mirrored;
        const Scene s = sceneOf(modules, p);
        const auto codes = read(s.frame);
        ASSERT_EQ(codes.size(), 1u);
        for (int k = 0; k < 4; ++k) {
            const qr::Point got = codes[0].corners[size_t(k)];
            // Two pixels are half a module here. The version 2 code is 25 * 4 = 100 pixels wide,
            // so corners named in the wrong order miss by far more than the tolerance.
            EXPECT_NEAR(got.x, s.corners[size_t(k)].x, 2.0) << "corner " << k;
            EXPECT_NEAR(got.y, s.corners[size_t(k)].y, 2.0) << "corner " << k;
        }
    }
}

// ---- Poor pictures ----

struct LookCase {
    const char* name;
    double moduleSize;
    double angle;
    double tilt;
    // Sigma in pixels, not modules: 1.7 at 5 pixels a module is about a third of a module.
    double blur;
    double noise;
    bool dim;  // low contrast, unevenly lit
};

TEST(QrReaderPictures, DegradedFramesStillRead)
{
    const std::vector<LookCase> cases = {
        {"modules of 2 pixels", 2, 3, 0, 0.4, 2, false},
        {"turned 45 degrees, small", 2.5, 45, 0, 0.5, 0, false},
        {"strong perspective", 4, 15, 35, 0.5, 0, false},
        {"blurred", 5, 5, 0, 1.7, 0, false},
        {"noisy", 4, 5, 0, 0.5, 12, false},
        {"low contrast, uneven light", 4, 5, 0, 0.6, 3, true},
    };
    const std::string text = "https://example.com/scanpad?id=123456789";
    const auto modules = grid(testsupport::encodeText(text, 'M', 4));
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        CodePlacement p;
        p.moduleSize = c.moduleSize;
        p.angleDeg = c.angle;
        p.tiltDeg = c.tilt;
        p.tiltAxisDeg = 60;
        Scene s = sceneOf(modules, p);
        // The order matters: noise comes last, so that neither the blur smooths it away nor the
        // contrast step shrinks it. The fixed seed makes each run see the same picture.
        testsupport::gaussianBlur(s.frame, c.blur);
        if (c.dim) {
            testsupport::squeezeContrast(s.frame, 90, 150);
            testsupport::applyLighting(s.frame, 0.6, 1.3, 0.9, 1.1);
        }
        if (c.noise > 0)
            testsupport::addNoise(s.frame, c.noise, 11);
        const auto codes = read(s.frame);
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(textOf(codes[0]), text);
    }
}

// ---- Frames without a code, bad arguments ----

TEST(QrReaderRobustness, FramesWithoutCodesGiveNothing)
{
    EXPECT_TRUE(read(GreyFrame(640, 480, 200)).empty());
    GreyFrame noise(320, 240, 128);
    testsupport::addNoise(noise, 70, 5);
    EXPECT_TRUE(read(noise).empty());
    // Random 3 x 3 blocks: runs of all lengths, finder-like by chance.
    GreyFrame blocks(320, 240, 255);
    for (int y = 0; y < blocks.height; ++y)
        for (int x = 0; x < blocks.width; ++x) {
            // Integer division gives the nine pixels of a block one number: x = 4, y = 7 gives 2 *
            // 1000 + 1 = 2001. Column numbers stay below 107, so no two blocks share one. The
            // multiplications wrap at 32 bits, and the top bit of the result picks black or white.
            uint32_t h = uint32_t((y / 3) * 1000 + x / 3) * 2654435761u;
            h ^= h >> 15;
            blocks.row(y)[x] = (h * 2246822519u) >> 31 ? 0 : 255;
        }
    EXPECT_TRUE(read(blocks).empty());
    // Only part of a code: its finders are there, the rest is cut off.
    const auto modules = grid(testsupport::encodeText("cut off", 'M', 3));
    // The code's centre lies on the frame's bottom right corner. Version 3 is 29 * 4 = 116 pixels
    // wide, so unturned only 58 pixels, or 14.5 modules, fall inside each way.
    GreyFrame part(100, 100, 235);
    CodePlacement p;
    p.moduleSize = 4;
    p.centerX = 100;
    p.centerY = 100;
    testsupport::drawCode(part, modules, p);
    EXPECT_TRUE(read(part).empty());
}

TEST(QrReaderRobustness, BadArgumentsGiveNothingAndPaddedRowsWork)
{
    const Scene s = sceneOf(grid(testsupport::encodeText("padded rows", 'M')));
    // Each call spoils one argument and keeps the others plausible, so each check is met on its
    // own: no data, zero width, negative width, then a stride shorter than a row.
    EXPECT_TRUE(qr::readQrCodes(nullptr, 100, 100, 100).empty());
    EXPECT_TRUE(qr::readQrCodes(s.frame.data(), 0, s.frame.height, s.frame.stride).empty());
    EXPECT_TRUE(qr::readQrCodes(s.frame.data(), -5, s.frame.height, s.frame.stride).empty());
    EXPECT_TRUE(qr::readQrCodes(s.frame.data(), s.frame.width, s.frame.height, s.frame.width - 1).empty());
    // These arguments are consistent, but 10 pixels cannot hold the 21 modules of the smallest
    // code.
    EXPECT_TRUE(qr::readQrCodes(s.frame.data(), 10, 10, 10).empty());
    // The same picture in rows 13 bytes longer than the width.
    GreyFrame padded(s.frame.width, s.frame.height, 0, 13);
    // Copied row by row because the strides differ; one block copy would shift each row against
    // the one above. A reader that stepped by width instead of stride would see a slanted picture.
    for (int y = 0; y < s.frame.height; ++y)
        std::copy_n(s.frame.row(y), s.frame.width, padded.row(y));
    const auto codes = read(padded);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(textOf(codes[0]), "padded rows");
}

}  // namespace
