// Frame sources: what a scan-source path names, the pictures of a folder in
// name order and looping, sources that give no frames, grey video frames.
#include <QFile>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>

#include <gtest/gtest.h>

#include "AviFile.h"
#include "CameraSupport.h"
#include "platform/camera/FrameSource.h"
#include "platform/foundation/Documents.h"
#include "support/ManualScheduler.h"

using camera::ScanSourceKind;

namespace {

// A frame whose first pixel tells it apart.
testsupport::GreyFrame marked(uint8_t mark)
{
    testsupport::GreyFrame frame(8, 6, 200);
    frame.row(0)[0] = mark;
    return frame;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(FrameSource, WhatAScanSourcePathNames)
{
    QTemporaryDir dir;
    const QString png = QDir(dir.path()).filePath("a.png");
    ASSERT_TRUE(testsupport::writePng(marked(1), png.toStdString()));
    const QString video = QDir(dir.path()).filePath("clip.avi");
    writeFile(video, "not really a video");

    EXPECT_EQ(camera::scanSourceKind(QString()), ScanSourceKind::Camera);
    EXPECT_EQ(camera::scanSourceKind(dir.path()), ScanSourceKind::ImageFolder);
    EXPECT_EQ(camera::scanSourceKind(png), ScanSourceKind::ImageFile);
    EXPECT_EQ(camera::scanSourceKind(video), ScanSourceKind::VideoFile);
    EXPECT_EQ(camera::scanSourceKind(dir.path() + "/nothing-here"), ScanSourceKind::Missing);

    // The option wins over the environment; without either, the camera.
    {
        camtest::ScanSourceEnv env(png);
        EXPECT_EQ(camera::scanSourcePath(), png);
        camera::setScanSourceOption(dir.path());
        EXPECT_EQ(camera::scanSourcePath(), dir.path());
        camera::setScanSourceOption(QString());
        EXPECT_EQ(camera::scanSourcePath(), png);
    }
    camtest::ScanSourceEnv none{QString()};
    EXPECT_EQ(camera::scanSourcePath(), QString());
}

TEST(FrameSource, FolderGivesItsPicturesInNameOrderAndLoops)
{
    testsupport::ManualScheduler clock;
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(testsupport::writePng(marked(2), d.filePath("b.png").toStdString()));
    ASSERT_TRUE(testsupport::writePng(marked(1), d.filePath("a.png").toStdString()));
    ASSERT_TRUE(testsupport::writePng(marked(3), d.filePath("c.png").toStdString()));
    writeFile(d.filePath("b2.png"), "broken picture");    // unreadable: passed over
    writeFile(d.filePath("notes.txt"), "not a picture");  // no picture suffix: not listed
    d.mkdir("sub.png");

    EXPECT_EQ(camera::imageFilesInFolder(dir.path()),
              QStringList({d.filePath("a.png"), d.filePath("b.png"), d.filePath("b2.png"), d.filePath("c.png")}));

    auto source = camera::makeFrameSource(dir.path(), 0.25);
    std::vector<int> marks;
    QObject::connect(source.get(), &camera::FrameSource::frameReady, [&](const QImage& frame) {
        EXPECT_EQ(frame.format(), QImage::Format_Grayscale8);
        marks.push_back(frame.pixelColor(0, 0).red());
    });
    source->start();
    foundation::Scheduler::main().advance(0.2);
    EXPECT_TRUE(marks.empty());  // the first frame one interval after the start
    foundation::Scheduler::main().advance(0.05 + 0.25 * 6);
    EXPECT_EQ(marks, std::vector<int>({1, 2, 3, 1, 2, 3, 1}));
    EXPECT_TRUE(source->problem().isEmpty());

    source->stop();
    foundation::Scheduler::main().advance(1);
    EXPECT_EQ(marks.size(), 7u);
}

TEST(FrameSource, SourcesWithoutFramesSayWhy)
{
    testsupport::ManualScheduler clock;
    QTemporaryDir dir;
    const QDir d(dir.path());

    const auto missing = camera::makeFrameSource(d.filePath("gone"));
    EXPECT_EQ(missing->problem().title, QStringLiteral("找不到扫描源"));
    EXPECT_EQ(missing->problem().detail, d.filePath("gone"));

    d.mkdir("empty");
    const auto empty = camera::makeFrameSource(d.filePath("empty"));
    EXPECT_EQ(empty->problem().title, QStringLiteral("扫描源中没有图片"));

    // Pictures that cannot be read: known after the first attempt.
    d.mkdir("broken");
    writeFile(d.filePath("broken/x.png"), "broken");
    auto broken = camera::makeFrameSource(d.filePath("broken"));
    int frames = 0;
    int changes = 0;
    QObject::connect(broken.get(), &camera::FrameSource::frameReady, [&] { ++frames; });
    QObject::connect(broken.get(), &camera::FrameSource::problemChanged, [&] { ++changes; });
    EXPECT_TRUE(broken->problem().isEmpty());
    broken->start();
    foundation::Scheduler::main().advance(1);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(broken->problem().title, QStringLiteral("扫描源中没有可读的图片"));
    EXPECT_EQ(foundation::Scheduler::main().pending(), 0u);  // it stops looking

    // No camera and no source.
    EXPECT_EQ(camera::noCameraProblem().title, QStringLiteral("未找到摄像头"));
    EXPECT_TRUE(camera::noCameraProblem().detail.contains("--scan-source"));
}

TEST(FrameSource, VideoFramesGiveTheirLuma)
{
    const QSize size(4, 2);
    // Planar, semi-planar and packed YUV: the luma bytes as they are.
    struct Case {
        QVideoFrameFormat::PixelFormat format;
        int step;
        int offset;
    };
    const Case cases[] = {
        {QVideoFrameFormat::Format_NV12, 1, 0},
        {QVideoFrameFormat::Format_YUV420P, 1, 0},
        {QVideoFrameFormat::Format_YUYV, 2, 0},
        {QVideoFrameFormat::Format_UYVY, 2, 1},
    };
    for (const Case& c : cases) {
        QVideoFrame frame(QVideoFrameFormat(size, c.format));
        ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly)) << int(c.format);
        for (int p = 0; p < frame.planeCount(); ++p) {
            std::memset(frame.bits(p), 0x80, size_t(frame.mappedBytes(p)));
        }
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                frame.bits(0)[y * frame.bytesPerLine(0) + x * c.step + c.offset] = uchar(10 * (y * 4 + x) + 5);
            }
        }
        frame.unmap();
        const QImage grey = camera::greyFromVideoFrame(frame);
        ASSERT_EQ(grey.size(), size) << int(c.format);
        ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                EXPECT_EQ(grey.constScanLine(y)[x], 10 * (y * 4 + x) + 5) << int(c.format) << " " << x << "," << y;
            }
        }
    }

    // Other formats through their picture: white stays white, black black.
    QVideoFrame rgb(QVideoFrameFormat(size, QVideoFrameFormat::Format_XRGB8888));
    ASSERT_TRUE(rgb.map(QVideoFrame::WriteOnly));
    std::memset(rgb.bits(0), 0xff, size_t(rgb.mappedBytes(0)));
    std::memset(rgb.bits(0), 0x00, 4);  // the first pixel black
    rgb.unmap();
    const QImage grey = camera::greyFromVideoFrame(rgb);
    ASSERT_EQ(grey.size(), size);
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.pixelColor(0, 0).red(), 0);
    EXPECT_EQ(grey.pixelColor(3, 1).red(), 255);

    EXPECT_TRUE(camera::greyFromVideoFrame(QVideoFrame()).isNull());
}

TEST(FrameSource, VideoFileGivesGreyFramesOfItsPictures)
{
    // Two seconds of a QR code as Motion-JPEG.
    std::vector<testsupport::GreyFrame> pictures(20, camtest::qrFrame("from a video", 320, 240));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("clip.avi");
    writeFile(path, camtest::mjpegAvi(pictures, 10));
    ASSERT_EQ(camera::scanSourceKind(path), ScanSourceKind::VideoFile);

    auto source = camera::makeFrameSource(path);
    QImage first;
    QObject::connect(source.get(), &camera::FrameSource::frameReady, [&](const QImage& frame) {
        if (first.isNull()) {
            first = frame;
        }
    });
    source->start();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !first.isNull() || !source->problem().isEmpty(); }, 15000));
    source->stop();
    ASSERT_TRUE(source->problem().isEmpty()) << source->problem().detail.toStdString();
    EXPECT_EQ(first.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(first.size(), QSize(320, 240));
    camera::ImageScanner scanner;
    const camera::ScanResultSet results =
        scanner.scan(first.constBits(), first.width(), first.height(), int(first.bytesPerLine()));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].data, QByteArray("from a video"));

    // A file that is no video says so.
    const QString junk = QDir(dir.path()).filePath("junk.mp4");
    writeFile(junk, QByteArray(4096, 'x'));
    auto bad = camera::makeFrameSource(junk);
    bad->start();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !bad->problem().isEmpty(); }, 15000));
    EXPECT_EQ(bad->problem().title, QStringLiteral("无法播放扫描源"));
}

TEST(FrameSource, SourcesOfOneFolderGoOnAfterThePictureLastRead)
{
    // One camera over a stack of pictures: each new source of the folder (one
    // for each reader) starts after the picture a reader read last.
    testsupport::ManualScheduler clock;
    QTemporaryDir dir;
    const QDir d(dir.path());
    for (int mark : {1, 2, 3}) {
        ASSERT_TRUE(
            testsupport::writePng(marked(uint8_t(mark)), d.filePath(QString("p%1.png").arg(mark)).toStdString()));
    }
    // A source's frames, handed out one a tick; the reader reads the frame
    // with the mark `readMark` (none when 0).
    auto run = [&](int ticks, int readMark) {
        auto source = camera::makeFrameSource(dir.path(), 0.1);
        std::vector<int> marks;
        QObject::connect(source.get(), &camera::FrameSource::frameReady, [&](const QImage& frame) {
            marks.push_back(frame.pixelColor(0, 0).red());
            if (marks.back() == readMark) {
                source->frameWasRead(frame);
            }
        });
        source->start();
        foundation::Scheduler::main().advance(0.1 * ticks + 0.01);
        source->stop();
        return marks;
    };
    EXPECT_EQ(run(1, 1), std::vector<int>({1}));
    EXPECT_EQ(run(1, 2), std::vector<int>({2}));
    EXPECT_EQ(run(3, 1), std::vector<int>({3, 1, 2}));  // read 1 while 2 was already out
    EXPECT_EQ(run(2, 0), std::vector<int>({2, 3}));     // a reader that read nothing moves nothing
    EXPECT_EQ(run(1, 2), std::vector<int>({2}));

    // The folder changed: on after the name read last, and round again.
    ASSERT_TRUE(QFile::remove(d.filePath("p3.png")));
    ASSERT_TRUE(testsupport::writePng(marked(4), d.filePath("p2b.png").toStdString()));
    EXPECT_EQ(run(3, 4), std::vector<int>({4, 1, 2}));
    EXPECT_EQ(run(1, 0), std::vector<int>({1}));  // after p2b comes nothing: the first

    // Another folder is another stack.
    QTemporaryDir other;
    ASSERT_TRUE(testsupport::writePng(marked(9), QDir(other.path()).filePath("x.png").toStdString()));
    auto second = camera::makeFrameSource(other.path(), 0.1);
    int mark = 0;
    QObject::connect(second.get(), &camera::FrameSource::frameReady,
                     [&](const QImage& frame) { mark = frame.pixelColor(0, 0).red(); });
    second->start();
    foundation::Scheduler::main().advance(0.11);
    EXPECT_EQ(mark, 9);
}
