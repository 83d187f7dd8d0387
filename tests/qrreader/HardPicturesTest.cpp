// Pictures that photographs and prints make hard: heavy blur, a steep slant,
// a sheared code, round modules with bullseye finders, a small code printed
// inside a larger one. Each must read back whole; and pictures beyond any
// reading must give nothing rather than a wrong text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "qrcode/QrReader.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

namespace {

using testsupport::CodePlacement;
using testsupport::GreyFrame;

std::string textOf(const qr::DecodedCode& c)
{
    std::string s;
    for (const qr::Segment& seg : c.segments)
        s.append(seg.data.begin(), seg.data.end());
    return s;
}

std::vector<std::string> texts(const GreyFrame& f)
{
    std::vector<std::string> out;
    for (const qr::DecodedCode& c : qr::readQrCodes(f.data(), f.width, f.height, f.stride))
        out.push_back(textOf(c));
    std::sort(out.begin(), out.end());
    return out;
}

qr::BitMatrix code(const std::string& text, char level, int version)
{
    auto m = testsupport::encodeText(text, level, version);
    EXPECT_TRUE(m.has_value()) << "libqrencode refused " << text;
    return m ? *m : qr::BitMatrix(21, 21);
}

// One code in the middle of a 480 x 480 frame, then blurred (sigma in
// modules) and noised a little, as a camera gives it.
GreyFrame picture(const qr::BitMatrix& m, CodePlacement p, double blurModules, uint32_t seed = 3)
{
    GreyFrame f(480, 480, 235);
    p.centerX = p.centerY = 240;
    testsupport::drawCode(f, m, p);
    testsupport::gaussianBlur(f, std::hypot(0.5, blurModules * p.moduleSize));
    testsupport::addNoise(f, 2, seed);
    return f;
}

const std::string kText = "https://example.com/scanpad/item?id=20240917";

struct HardCase {
    const char* name;
    std::function<GreyFrame()> make;
    std::vector<std::string> expected;  // sorted
};

TEST(QrReaderHardPictures, Read)
{
    const qr::BitMatrix v4 = code(kText, 'M', 4);
    const std::vector<HardCase> cases = {
        // The light ring of each finder merges with the dark around it at
        // the usual threshold; lone light modules sink below it.
        {"blur of 0.6 module",
         [&] {
             CodePlacement p;
             p.moduleSize = 5;
             p.angleDeg = 12;
             return picture(v4, p, 0.6);
         },
         {kText}},
        {"blur of 0.55 module, level L",
         [&] {
             CodePlacement p;
             p.moduleSize = 4.5;
             p.angleDeg = -20;
             return picture(code(kText, 'L', 4), p, 0.55, 8);
         },
         {kText}},
        // Seen almost edge on: the far finders are half the size of the
        // near one and squashed.
        {"steep slant",
         [&] {
             CodePlacement p;
             p.moduleSize = 4.5;
             p.angleDeg = 30;
             p.tiltDeg = 55;
             p.tiltAxisDeg = 20;
             p.viewDistance = 2.2;
             return picture(v4, p, 0);
         },
         {kText}},
        // A thin parallelogram: no corner looks like a right angle.
        {"sheared",
         [&] {
             CodePlacement p;
             p.moduleSize = 4;
             p.angleDeg = 75;
             p.shear = 1.1;
             return picture(v4, p, 0);
         },
         {kText}},
        // Thin round dots read lighter than the threshold that the solid
        // finder patterns set around them.
        {"thin dots",
         [&] {
             CodePlacement p;
             p.moduleSize = 5;
             p.angleDeg = 40;
             p.dotSize = 0.55;
             return picture(v4, p, 0.25);
         },
         {kText}},
        {"dots and bullseye finders, tilted",
         [&] {
             CodePlacement p;
             p.moduleSize = 5;
             p.angleDeg = 40;
             p.dotSize = 0.55;
             p.roundFinders = true;
             p.tiltDeg = 20;
             p.tiltAxisDeg = 30;
             return picture(v4, p, 0.25);
         },
         {kText}},
        // A small code in the data area of a large one (level H, so the
        // large one still reads): both are in view and both are read.
        {"small code printed inside a larger one",
         [] {
             const qr::BitMatrix outer = code("outer code, level H, version 8", 'H', 8);
             const qr::BitMatrix inner = code("inner", 'M', 1);
             GreyFrame f(480, 480, 235);
             CodePlacement p;
             p.moduleSize = 6;
             p.angleDeg = 10;
             p.centerX = p.centerY = 240;
             testsupport::drawCode(f, outer, p);
             CodePlacement q = p;
             q.moduleSize = 2.5;
             q.quietZone = 2;
             const qr::PointF at = testsupport::placeModule(outer, p, {outer.width() * 0.55, outer.width() * 0.5});
             q.centerX = at.x;
             q.centerY = at.y;
             testsupport::drawCode(f, inner, q);
             testsupport::gaussianBlur(f, 0.5);
             return f;
         },
         {"inner", "outer code, level H, version 8"}},
    };
    for (const HardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(c.make()), c.expected);
    }
}

// Pictures that no reader could read right: the reader must give no text
// rather than one made up from guessed modules.
TEST(QrReaderHardPictures, BeyondReadingGivesNothing)
{
    const qr::BitMatrix v4 = code(kText, 'L', 4);
    const std::vector<HardCase> cases = {
        {"blur of a whole module",
         [&] {
             CodePlacement p;
             p.moduleSize = 5;
             return picture(v4, p, 1.0);
         },
         {}},
        // The finders and timing patterns stand, half the data is gone.
        {"most of the data under a blot",
         [&] {
             CodePlacement p;
             p.moduleSize = 5;
             GreyFrame f = picture(v4, p, 0.5);
             p.centerX = p.centerY = 240;  // where picture() puts it
             const qr::PointF c = testsupport::placeModule(v4, p, {22, 22});
             testsupport::drawBlob(f, c.x, c.y, 9 * p.moduleSize, 9 * p.moduleSize, 0, 25);
             return f;
         },
         {}},
        // Every data module drawn at random around intact fixed patterns.
        {"scrambled data",
         [&] {
             qr::BitMatrix m = v4;
             uint32_t h = 12345;
             for (int y = 9; y < m.height() - 9; ++y)
                 for (int x = 9; x < m.width(); ++x) {
                     h = h * 1103515245u + 12345u;
                     if ((h >> 16) & 1)
                         m.flip(x, y);
                 }
             CodePlacement p;
             p.moduleSize = 5;
             return picture(m, p, 0.45);
         },
         {}},
    };
    for (const HardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(c.make()), c.expected);
    }
}

}  // namespace
