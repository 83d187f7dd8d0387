// Helpers of the camera tests: generated code pictures, a folder of them as
// the reader's scan source, and the main screen's reader driven frame by frame.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "BarcodeImages.h"
#include "platform/camera/ReaderController.h"
#include "platform/foundation/Scheduler.h"
#include "support/EventLoop.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

namespace camtest {

// Draws a QR code (8-bit mode, level M) centred at (cx, cy).
inline void drawQr(testsupport::GreyFrame& frame, const qr::BitMatrix& grid, double cx, double cy, double module = 4)
{
    testsupport::CodePlacement at;
    at.centerX = cx;
    at.centerY = cy;
    at.moduleSize = module;
    testsupport::drawCode(frame, grid, at);
}

inline testsupport::GreyFrame qrFrame(const std::string& text, int width = 640, int height = 480)
{
    testsupport::GreyFrame frame(width, height);
    const auto grid = testsupport::encodeText(text, 'M');
    EXPECT_TRUE(grid.has_value()) << text;
    if (grid) {
        drawQr(frame, *grid, width / 2.0, height / 2.0);
    }
    return frame;
}

// A QR code with FNC1 in second position and application indicator 255: the
// text conversion begins its text with the byte 255 - 100 = 0x9B, which is no
// UTF-8. The scanner's symbol for it has no text.
inline testsupport::GreyFrame nonUtf8QrFrame(int width = 640, int height = 480)
{
    testsupport::GreyFrame frame(width, height);
    const auto grid = testsupport::encodeSegments({{QR_MODE_8, "abc"}}, 0, 'M',
                                                  testsupport::QrFnc1{testsupport::QrFnc1::Second, 255});
    EXPECT_TRUE(grid.has_value());
    if (grid) {
        drawQr(frame, *grid, width / 2.0, height / 2.0);
    }
    return frame;
}

// A folder of pictures, named so that name order is the order of adding.
class FrameFolder {
public:
    FrameFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path(); }
    QString add(const testsupport::GreyFrame& frame)
    {
        const QString name = QStringLiteral("frame-%1.png").arg(++count_, 3, 10, QLatin1Char('0'));
        const QString file = QDir(dir_.path()).filePath(name);
        EXPECT_TRUE(testsupport::writePng(frame, file.toStdString())) << file.toStdString();
        return file;
    }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

// SCANPAD_SCAN_SOURCE for the life of the object (restored afterwards).
class ScanSourceEnv {
public:
    explicit ScanSourceEnv(const QString& path)
        : had_(qEnvironmentVariableIsSet("SCANPAD_SCAN_SOURCE")), old_(qgetenv("SCANPAD_SCAN_SOURCE"))
    {
        if (path.isNull()) {
            qunsetenv("SCANPAD_SCAN_SOURCE");
        } else {
            qputenv("SCANPAD_SCAN_SOURCE", path.toUtf8());
        }
    }
    ~ScanSourceEnv()
    {
        if (had_) {
            qputenv("SCANPAD_SCAN_SOURCE", old_);
        } else {
            qunsetenv("SCANPAD_SCAN_SOURCE");
        }
    }

private:
    bool had_;
    QByteArray old_;
};

// The image sources' pace (makeFrameSource's default frame interval).
constexpr double kFrameInterval = 0.1;

// One tick of the (manual) scheduler's clock that lets a picture source hand
// out its next frame, then waits until the reader's worker has scanned what
// it holds and its result has been handled on the main thread.
inline void feedOneFrame(const std::shared_ptr<camera::ReaderController>& reader)
{
    foundation::Scheduler::main().advance(kFrameInterval);
    testsupport::pumpUntil([&] { return !reader || !reader->isDecoding(); }, 10000);
    testsupport::pumpFor(0);
}

// Feeds frames one at a time until done() holds or maxFrames went by.
template <class Done>
bool feedUntil(const std::shared_ptr<camera::ReaderController>& reader, Done done, int maxFrames = 40)
{
    for (int i = 0; i < maxFrames && !done(); ++i) {
        feedOneFrame(reader);
    }
    return done();
}

}  // namespace camtest
