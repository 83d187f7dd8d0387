// The image scanner: zbar's 1D symbologies and our QR reader in one result
// set, the reader's configuration, and the text a symbol gives.
#include <gtest/gtest.h>

#include <zbar.h>

#include "CameraSupport.h"
#include "platform/camera/ImageScanner.h"

using camera::ImageScanner;
using camera::ScanResultSet;

namespace {

ScanResultSet scan(ImageScanner& scanner, const testsupport::GreyFrame& frame)
{
    return scanner.scan(frame.data(), frame.width, frame.height, frame.stride);
}

QByteArray bytes(const char* s, int n = -1)
{
    return n < 0 ? QByteArray(s) : QByteArray(s, n);
}

}  // namespace

TEST(ImageScanner, EachSymbologyGivesItsTypeAndData)
{
    struct Case {
        const char* name;
        testsupport::GreyFrame frame;
        int type;
        const char* typeName;
        QByteArray data;
    };
    const Case cases[] = {
        {"EAN-13", camtest::barcodeFrame(camtest::ean13("400638133393")), zbar::ZBAR_EAN13, "EAN-13", "4006381333931"},
        {"Code 128", camtest::barcodeFrame(camtest::code128B("Scan-Pad 128/x")), zbar::ZBAR_CODE128, "CODE-128",
         "Scan-Pad 128/x"},
        // Code set A: the control characters, NUL included, come through as bytes.
        {"Code 128 with NUL", camtest::barcodeFrame(camtest::code128Values({103, 33, 64, 34})), zbar::ZBAR_CODE128,
         "CODE-128", bytes("A\0B", 3)},
        // One symbol only: zbar's own QR reader is off, ours reads it.
        {"QR", camtest::qrFrame("http://127.0.0.1/find?q=42"), 64, "QR-Code", "http://127.0.0.1/find?q=42"},
    };
    ImageScanner scanner;
    for (const Case& c : cases) {
        const ScanResultSet results = scan(scanner, c.frame);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].type, c.type) << c.name;
        EXPECT_EQ(results[0].typeName, c.typeName) << c.name;
        EXPECT_EQ(results[0].data, c.data) << c.name;
        EXPECT_FALSE(results[0].points.empty()) << c.name;
    }
}

TEST(ImageScanner, InterleavedTwoOfFiveIsReadUntilTheReaderSwitchesItOff)
{
    const testsupport::GreyFrame i25 = camtest::barcodeFrame(camtest::interleaved2of5("1234567890"));
    const testsupport::GreyFrame ean = camtest::barcodeFrame(camtest::ean13("590123412345"));
    ImageScanner scanner;

    // The library's defaults read it (so the picture is a good one) ...
    ScanResultSet results = scan(scanner, i25);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type, zbar::ZBAR_I25);
    EXPECT_EQ(results[0].data, QByteArray("1234567890"));

    // ... and symbology 25, configuration 0, value 0 switches it off alone.
    EXPECT_EQ(scanner.setConfig(25, 0, 0), 0);
    EXPECT_TRUE(scan(scanner, i25).empty());
    EXPECT_EQ(scanner.config(zbar::ZBAR_I25, zbar::ZBAR_CFG_ENABLE), 0);
    EXPECT_EQ(scanner.config(zbar::ZBAR_EAN13, zbar::ZBAR_CFG_ENABLE), 1);
    EXPECT_EQ(scanner.config(zbar::ZBAR_CODE128, zbar::ZBAR_CFG_ENABLE), 1);
    EXPECT_EQ(scanner.config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE), 0);  // ours reads QR codes
    results = scan(scanner, ean);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].data, QByteArray("5901234123457"));

    // Numbers zbar does not name are refused, not handed on (zbar would
    // index its tables with them).
    EXPECT_NE(scanner.setConfig(7, zbar::ZBAR_CFG_UNCERTAINTY, 0), 0);
    EXPECT_NE(scanner.setConfig(zbar::ZBAR_EAN13, 999, 0), 0);
    EXPECT_NE(scanner.setConfig(-1, zbar::ZBAR_CFG_ENABLE, 0), 0);
    EXPECT_EQ(scanner.config(99, zbar::ZBAR_CFG_ENABLE), std::nullopt);
    EXPECT_EQ(scanner.config(zbar::ZBAR_PDF417, zbar::ZBAR_CFG_ENABLE), std::nullopt);
    EXPECT_EQ(scanner.config(zbar::ZBAR_EAN13, zbar::ZBAR_CFG_ENABLE), 1);
}

TEST(ImageScanner, ZbarSymbolsComeFirstThenTheQrResultsInTheConversionsOrder)
{
    // The EAN-13 stands at the top right, the QR codes at the top left and
    // at the bottom: the EAN-13 still leads, the QR codes follow top to bottom.
    testsupport::GreyFrame frame(800, 600);
    camtest::drawBars(frame, camtest::ean13("400638133393"), 440, 40, 3, 160);
    camtest::drawQr(frame, *testsupport::encodeText("first", 'M'), 160, 150);
    camtest::drawQr(frame, *testsupport::encodeText("second", 'M'), 400, 450);

    ImageScanner scanner;
    const ScanResultSet results = scan(scanner, frame);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].typeName, "EAN-13");
    EXPECT_EQ(results[0].data, QByteArray("4006381333931"));
    EXPECT_EQ(results[1].data, QByteArray("first"));
    EXPECT_EQ(results[2].data, QByteArray("second"));
}

TEST(ImageScanner, RowPaddingAndBadFrames)
{
    // The same pictures with padded rows read the same.
    testsupport::GreyFrame padded(640, 480, 255, 13);
    camtest::drawBars(padded, camtest::code128B("padded"), 120, 40, 3, 150);
    camtest::drawQr(padded, *testsupport::encodeText("qr padded", 'M'), 320, 360);
    ImageScanner scanner;
    const ScanResultSet results = scan(scanner, padded);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].data, QByteArray("padded"));
    EXPECT_EQ(results[1].data, QByteArray("qr padded"));

    // Frames that hold no pixels give an empty set.
    const uint8_t pixel[16] = {};
    EXPECT_TRUE(scanner.scan(nullptr, 4, 4, 4).empty());
    EXPECT_TRUE(scanner.scan(pixel, 0, 4, 4).empty());
    EXPECT_TRUE(scanner.scan(pixel, 4, -1, 4).empty());
    EXPECT_TRUE(scanner.scan(pixel, 4, 4, 3).empty());  // stride below the width
    EXPECT_TRUE(scanner.scan(pixel, 4, 4, 4).empty());  // all black: no symbol
}

TEST(ImageScanner, QrTextsThatStopAtAZeroOrAreNoUtf8)
{
    ImageScanner scanner;

    // Only the second code of a two-code series in view: a partial result
    // whose text begins with a 0 byte, so its text is the empty text.
    const std::vector<qr::BitMatrix> series =
        testsupport::encodeStructured({{{QR_MODE_8, "part one "}}, {{QR_MODE_8, "part two"}}}, 2, 'M');
    ASSERT_EQ(series.size(), 2u);
    testsupport::GreyFrame second(640, 480);
    camtest::drawQr(second, series[1], 320, 240);
    ScanResultSet results = scan(scanner, second);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].typeName, "Partial");
    EXPECT_EQ(results[0].data, bytes("\0part two", 9));
    EXPECT_EQ(camera::symbolText(results[0].data), QString());

    // FNC1 with application indicator 255: the text starts with byte 0x9B.
    results = scan(scanner, camtest::nonUtf8QrFrame());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].data, bytes("\x9b"
                                     "abc"));
    EXPECT_EQ(camera::symbolText(results[0].data), std::nullopt);
}

TEST(SymbolText, BytesUpToTheFirstZeroReadAsUtf8)
{
    struct Case {
        QByteArray data;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"", QString("")},
        {"4006381333931", QString("4006381333931")},
        {"{a}\r\n[b]\x1d"
         "c",
         QString("{a}\r\n[b]\x1d"
                 "c")},
        {"\xe8\xae\xa2\xe5\x8d\x95 42", QStringLiteral("订单 42")},
        {"\xf0\x9f\x93\xa6", QString::fromUtf8("\xf0\x9f\x93\xa6")},  // four bytes, above the BMP
        {"\xf4\x8f\xbf\xbf", QString::fromUtf8("\xf4\x8f\xbf\xbf")},  // U+10FFFF
        {bytes("ab\0cd", 5), QString("ab")},
        {bytes("\0ab", 3), QString("")},
        {bytes("ok\0\xff", 4), QString("ok")},  // what follows the 0 byte is not read
        {"\x9b"
         "abc",
         std::nullopt},                          // a continuation byte as a lead
        {"ab\xc1\x81", std::nullopt},            // overlong two-byte form
        {"\xe0\x80\xaf", std::nullopt},          // overlong three-byte form
        {"\xed\xa0\x80", std::nullopt},          // a surrogate
        {"\xf4\x90\x80\x80", std::nullopt},      // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", std::nullopt},  // five-byte lead
        {"abc\xe8\xae", std::nullopt},           // cut short at the end
        {"\xe8"
         "a"
         "\xa2",
         std::nullopt},  // broken by an ASCII byte
        {"\xff", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera::symbolText(c.data), c.text) << c.data.toHex().constData();
    }
}
