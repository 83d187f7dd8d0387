/*
 * Turns the default camera, a video file, or one or more pictures into 8-bit grey frames sent
 * through frameReady. makeFrameSource sorts the path with scanSourceKind and builds the matching
 * private subclass. Picture sources pull: a scheduler tick loads the next file and arms the next
 * tick. Camera and video sources are pushed frames by a QVideoSink, and drop them unless start()
 * has set running_. Picture sources also share a static map of the last picture read for each
 * path, which frameWasRead updates and a new source consults to pick its first picture.
 */
#include "platform/camera/FrameSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstring>
#include <map>
#include <vector>

#include "platform/foundation/Documents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"

namespace camera {

FrameSource::~FrameSource() = default;

SourceProblem FrameSource::noFramesProblem() const
{
    return {QStringLiteral("无法播放扫描源"), QStringLiteral("几秒内没有一帧画面")};
}

void FrameSource::frameWasRead(const QImage& /*frame*/) {}

// The problem is stored before the signal, so a slot that calls problem() sees the new one. When a
// constructor calls this, nothing is connected yet, so the owner has to ask problem() itself after
// creating a source.
void FrameSource::setProblem(SourceProblem problem)
{
    problem_ = std::move(problem);
    emit problemChanged();
}

namespace {

const QString kSourceHint = QStringLiteral(
    "可用命令行选项 --scan-source 路径（或环境变量 SCANPAD_SCAN_SOURCE）指定一张图片、一个图片文件夹或一个视频文件");

// Only the suffix decides; the file is not opened, so a damaged picture passes here and fails
// later in next(). The suffix is lowered to match Qt's list: "photo.JPG" is looked up as "jpg".
bool isImageFile(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

// ---- pictures: one file, or a folder in name order, one frame a tick ----

// The picture each path's readers read last, for the next source of the path.
std::map<QString, QString>& lastReadPictures()
{
    // Lives until the program ends, so it outlasts the sources that fill it. It has no lock, so
    // sources must stay on one thread.
    static std::map<QString, QString> pictures;
    return pictures;
}

class ImageListSource : public FrameSource {
public:
    // Members are initialised in declaration order, so key_ reads origin_ after the move, and
    // frames_ and failed_ take their sizes from the filled files_. These three lists share one
    // index and keep their length. An interval of zero or less becomes 0.1 s.
    ImageListSource(QString origin, QStringList files, double interval)
        : origin_(std::move(origin)), key_(QFileInfo(origin_).absoluteFilePath()), files_(std::move(files)),
          interval_(interval > 0 ? interval : 0.1), frames_(size_t(files_.size())),
          failed_(size_t(files_.size()), false)
    {
        if (files_.isEmpty()) {
            setProblem({QStringLiteral("扫描源中没有图片"), origin_});
            return;
        }
        position_ = positionAfter(lastReadPictures()[key_]);
    }

    SourceProblem noFramesProblem() const override
    {
        return {QStringLiteral("无法播放扫描源"), origin_ + QStringLiteral("\n几秒内没有一帧画面")};
    }

    // Copies of a QImage that share its data keep its cacheKey, so the reader must pass back the
    // frame it got. A converted or altered image has another key, matches nothing and leaves the
    // map as it was.
    void frameWasRead(const QImage& frame) override
    {
        for (const auto& [cacheKey, index] : recent_) {
            if (cacheKey == frame.cacheKey()) {
                lastReadPictures()[key_] = files_[index];
                return;
            }
        }
    }

    // The pending tick captures this, so it has to be cancelled before the object goes.
    ~ImageListSource() override { stop(); }

    void start() override
    {
        // A non-zero tick_ means a tick is pending, so a second start() does not set up a second
        // chain.
        if (tick_ || files_.isEmpty()) {
            return;
        }
        schedule(interval_);
    }

    void stop() override
    {
        if (tick_) {
            foundation::Scheduler::main().cancel(tick_);
            tick_ = 0;
        }
    }

private:
    void schedule(double seconds)
    {
        // Each tick arms the next only after next() returns, so loading time adds to the interval
        // and ticks do not pile up. A problem ends the chain.
        tick_ = foundation::Scheduler::main().after(seconds, [this] {
            tick_ = 0;
            next();
            if (!files_.isEmpty() && problem().isEmpty()) {
                schedule(interval_);
            }
        });
    }

    // Hands out the next readable picture; unreadable ones are passed over.
    void next()
    {
        // One lap at most: with 3 files and position_ 2, the order is 2, 0, 1. position_ moves on
        // before the file is tried, so a bad file does not hold up the next call.
        for (qsizetype tries = 0; tries < files_.size(); ++tries) {
            const size_t i = size_t(position_);
            position_ = (position_ + 1) % files_.size();
            if (failed_[i]) {
                continue;
            }
            QImage frame = frames_[i];
            if (frame.isNull()) {
                frame = toGrey(QImageReader(files_[qsizetype(i)]).read());
                if (frame.isNull()) {
                    foundation::log("---ImageListSource: cannot read the picture %s",
                                    qUtf8Printable(files_[qsizetype(i)]));
                    // Later laps skip this file without reading or logging it again.
                    failed_[i] = true;
                    continue;
                }
                // Kept for the next loop while the pictures stay small together.
                if (cachedBytes_ + frame.sizeInBytes() <= kCacheBytes) {
                    cachedBytes_ += frame.sizeInBytes();
                    frames_[i] = frame;
                }
            }
            // The reader says which frame it read: the last few handed out
            // are remembered by their pictures' keys.
            recent_.push_back({frame.cacheKey(), qsizetype(i)});
            // Eight frames cover about 0.8 s at the default interval; a result reported later than
            // that is not recorded.
            if (recent_.size() > 8) {
                recent_.erase(recent_.begin());
            }
            // Sent last, once recent_ holds the frame, so a slot may call frameWasRead at once.
            emit frameReady(frame);
            return;
        }
        setProblem({QStringLiteral("扫描源中没有可读的图片"), origin_});
    }

    // The first picture after the one read last: the next in name order (the
    // folder may have changed meanwhile), else the first.
    qsizetype positionAfter(const QString& lastRead) const
    {
        if (lastRead.isEmpty()) {
            return 0;
        }
        // Names are compared, not indices, so a deleted file does no harm: after b.png, the list
        // a.png, c.png gives index 1. After c.png nothing is greater, and the result is 0.
        const QString lastName = QFileInfo(lastRead).fileName();
        for (qsizetype i = 0; i < files_.size(); ++i) {
            if (QFileInfo(files_[i]).fileName() > lastName) {
                return i;
            }
        }
        return 0;
    }

    // 268435456 bytes: 268 grey pictures of 1000 x 1000 fit. Nothing is evicted, so pictures
    // beyond the limit are read from disk on each lap.
    static constexpr qsizetype kCacheBytes = 256 << 20;
    QString origin_;
    QString key_;  // the path made absolute: the stack of pictures
    QStringList files_;
    double interval_;
    std::vector<QImage> frames_;
    std::vector<bool> failed_;
    qsizetype position_ = 0;
    std::vector<std::pair<qint64, qsizetype>> recent_;  // frames handed out: picture key, index
    qsizetype cachedBytes_ = 0;
    foundation::Scheduler::Id tick_ = 0;
};

// ---- a video file, looping ----

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(const QString& path) : path_(path)
    {
        player_.setVideoSink(&sink_);
        player_.setLoops(QMediaPlayer::Infinite);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!running_) {
                return;
            }
            const QImage grey = greyFromVideoFrame(frame);
            if (!grey.isNull()) {
                emit frameReady(grey);
            }
        });
        QObject::connect(
            &player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& error) {
                foundation::log("---VideoFileSource: %s: %s", qUtf8Printable(path_), qUtf8Printable(error));
                setProblem({QStringLiteral("无法播放扫描源"), path_ + QStringLiteral("\n") + error});
            });
    }

    ~VideoFileSource() override { stop(); }

    SourceProblem noFramesProblem() const override
    {
        return {QStringLiteral("无法播放扫描源"), path_ + QStringLiteral("\n几秒内没有一帧画面（文件可能已损坏）")};
    }

    void start() override
    {
        // Set before play() so that the first frame is not dropped. The file is opened on the
        // first start() only; later ones reuse the player's source.
        running_ = true;
        if (player_.source().isEmpty()) {
            player_.setSource(QUrl::fromLocalFile(path_));
        }
        player_.play();
    }

    void stop() override
    {
        running_ = false;
        player_.stop();
    }

private:
    QString path_;
    QMediaPlayer player_;
    QVideoSink sink_;
    bool running_ = false;
};

// ---- the default camera ----

class CameraSource : public FrameSource {
public:
    CameraSource()
    {
        // The device is chosen once, here. Without one, camera_ stays null, and start() and stop()
        // test for that.
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            setProblem(noCameraProblem());
            return;
        }
        camera_ = std::make_unique<QCamera>(device);
        session_.setCamera(camera_.get());
        session_.setVideoSink(&sink_);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (!running_) {
                return;
            }
            const QImage grey = greyFromVideoFrame(frame);
            if (!grey.isNull()) {
                emit frameReady(grey);
            }
        });
        QObject::connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& error) {
            foundation::log("---CameraSource: %s", qUtf8Printable(error));
            setProblem({QStringLiteral("摄像头无法使用"), error + QStringLiteral("\n") + kSourceHint});
        });
    }

    ~CameraSource() override { stop(); }

    SourceProblem noFramesProblem() const override
    {
        return {QStringLiteral("摄像头无法使用"), QStringLiteral("几秒内没有一帧画面\n") + kSourceHint};
    }

    void start() override
    {
        running_ = true;
        if (camera_) {
            camera_->start();
        }
    }

    void stop() override
    {
        running_ = false;
        if (camera_) {
            camera_->stop();
        }
    }

private:
    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
    bool running_ = false;
};

// ---- a path that names nothing ----

class MissingSource : public FrameSource {
public:
    explicit MissingSource(const QString& path) { setProblem({QStringLiteral("找不到扫描源"), path}); }
    void start() override {}
    void stop() override {}
};

}  // namespace

SourceProblem noCameraProblem()
{
    return {QStringLiteral("未找到摄像头"), kSourceHint};
}

namespace {
QString gScanSourceOption;
}

void setScanSourceOption(const QString& path)
{
    gScanSourceOption = path;
}

QString scanSourcePath()
{
    if (!gScanSourceOption.isEmpty()) {
        return gScanSourceOption;
    }
    return qEnvironmentVariable("SCANPAD_SCAN_SOURCE");
}

// The folder test comes before the suffix test, so a folder named "shots.png" is still a folder.
// An existing file with no picture suffix counts as video, whatever it holds.
ScanSourceKind scanSourceKind(const QString& path)
{
    if (path.isEmpty()) {
        return ScanSourceKind::Camera;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return ScanSourceKind::Missing;
    }
    if (info.isDir()) {
        return ScanSourceKind::ImageFolder;
    }
    return isImageFile(path) ? ScanSourceKind::ImageFile : ScanSourceKind::VideoFile;
}

// Subfolders are not entered. The name order is what positionAfter relies on to find the next
// picture.
QStringList imageFilesInFolder(const QString& folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (isImageFile(path)) {
            files << path;
        }
    }
    return files;
}

// A folder is listed once, here, so files added later are seen only by the next source made. The
// result is never null: a missing path gets a source that holds just a problem.
std::unique_ptr<FrameSource> makeFrameSource(const QString& path, double frameInterval)
{
    switch (scanSourceKind(path)) {
    case ScanSourceKind::Camera:
        return std::make_unique<CameraSource>();
    case ScanSourceKind::ImageFile:
        return std::make_unique<ImageListSource>(path, QStringList{path}, frameInterval);
    case ScanSourceKind::ImageFolder:
        return std::make_unique<ImageListSource>(path, imageFilesInFolder(path), frameInterval);
    case ScanSourceKind::VideoFile:
        return std::make_unique<VideoFileSource>(path);
    case ScanSourceKind::Missing:
        break;
    }
    return std::make_unique<MissingSource>(path);
}

std::unique_ptr<FrameSource> makeDefaultFrameSource()
{
    return makeFrameSource(scanSourcePath());
}

QImage toGrey(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_Grayscale8) {
        return image;
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Copies the luma plane directly where the format allows it, which avoids a colour conversion. A
// null result means no usable picture, and the sinks' handlers drop it.
QImage greyFromVideoFrame(const QVideoFrame& source)
{
    QVideoFrame frame = source;
    if (!frame.isValid()) {
        return {};
    }
    const int w = frame.width();
    const int h = frame.height();
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    // Formats whose first plane is 8-bit luma (planar and semi-planar YUV),
    // and the packed ones with luma in every other byte.
    int lumaStep = 0;
    // UYVY stores U before the first Y, so pixel 3 is at byte 1 + 3 * 2 = 7; in YUYV it is at byte
    // 6.
    int lumaOffset = 0;
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
    case QVideoFrameFormat::Format_Y8:
        lumaStep = 1;
        break;
    case QVideoFrameFormat::Format_YUYV:
        lumaStep = 2;
        break;
    case QVideoFrameFormat::Format_UYVY:
        lumaStep = 2;
        lumaOffset = 1;
        break;
    default:
        break;
    }
    if (lumaStep == 0 || w <= 0 || h <= 0) {
        return toGrey(frame.toImage());
    }
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return {};
    }
    QImage grey;
    const uchar* bits = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    // A row must hold every luma sample: 640 pixels of YUYV need 1280 bytes. With a shorter
    // stride, grey stays null.
    if (bits && stride >= w * lumaStep) {
        grey = QImage(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            // Rows may be padded, so they are stepped by stride: with w 638 and stride 640, row 2
            // starts at 1280, not 1276.
            const uchar* in = bits + qsizetype(y) * stride + lumaOffset;
            uchar* out = grey.scanLine(y);
            if (lumaStep == 1) {
                std::memcpy(out, in, size_t(w));
            } else {
                for (int x = 0; x < w; ++x) {
                    out[x] = in[qsizetype(x) * lumaStep];
                }
            }
        }
    }
    // Every path after a successful map() comes through here. grey owns its pixels, so it outlives
    // the mapping.
    frame.unmap();
    return grey;
}

}  // namespace camera
