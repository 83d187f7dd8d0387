// Where the camera reader's frames come from: the default camera (Qt
// Multimedia), or a scan source named on the command line (--scan-source
// PATH) or in the environment (SCANPAD_SCAN_SOURCE): an image file, a folder
// of images (taken in name order, looping) or a video file (looping).
//
// Every source hands out 8-bit grey frames (QImage::Format_Grayscale8) on the
// main thread through frameReady. A source that cannot give frames (no
// camera, a missing path, a folder without pictures, a video that does not
// play) says why in problem(); the reader shows it, and shows
// noFramesProblem() when a source gives no frame for a few seconds without
// saying why (a damaged video, a camera that sends nothing).
//
// A picture source (one image, or a folder of them) stands for one camera
// pointed at a stack of pictures: the sources made for the same path one
// after another (one for each reader) go on from the picture after the last
// one a reader read, looping at the end.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QVideoFrame;

namespace camera {

// Why a source gives no frames: a title and a line of help. Empty when none.
struct SourceProblem {
    QString title;
    QString detail;
    bool isEmpty() const { return title.isEmpty(); }
};

class FrameSource : public QObject {
    Q_OBJECT
public:
    ~FrameSource() override;
    virtual void start() = 0;
    virtual void stop() = 0;
    SourceProblem problem() const { return problem_; }
    // What the reader shows when no frame came for a few seconds.
    virtual SourceProblem noFramesProblem() const;
    // A frame this source handed out gave the reader a result.
    virtual void frameWasRead(const QImage& frame);

signals:
    void frameReady(const QImage& grey);
    void problemChanged();

protected:
    void setProblem(SourceProblem problem);

private:
    SourceProblem problem_;
};

enum class ScanSourceKind {
    Camera,       // no path: the default camera
    ImageFile,    // a picture Qt reads
    ImageFolder,  // a folder: its pictures in name order
    VideoFile,    // any other file: played as video
    Missing,      // the path names nothing
};

// --scan-source PATH when given, else SCANPAD_SCAN_SOURCE, else empty.
QString scanSourcePath();
// The app's option (the --scan-source PATH of its command line); empty: none.
void setScanSourceOption(const QString& path);
ScanSourceKind scanSourceKind(const QString& path);
// The pictures of a folder (by the suffixes Qt reads), in name order, as paths.
QStringList imageFilesInFolder(const QString& folder);

// The source for a path (empty: the default camera). Image sources hand out
// a frame every frameInterval seconds through the main scheduler, the first
// one interval after start().
std::unique_ptr<FrameSource> makeFrameSource(const QString& path, double frameInterval = 0.1);
// makeFrameSource(scanSourcePath()).
std::unique_ptr<FrameSource> makeDefaultFrameSource();

// A picture as 8-bit grey (Format_Grayscale8); a null image stays null.
QImage toGrey(const QImage& image);
// A video frame's luma as 8-bit grey (other formats through their picture).
QImage greyFromVideoFrame(const QVideoFrame& frame);

// The message with no camera and no scan source.
SourceProblem noCameraProblem();

}  // namespace camera
