// The camera reader: a view controller presented modally full screen that
// shows the live picture of its frame source and decodes its frames on a
// worker thread of its own, one frame at a time. A frame that arrives while
// the worker is busy waits in place of the one before it (only the newest
// waits; the others are dropped). Results are handed to the delegate on the
// main thread; once the reader's dismissal has begun it reports nothing more.
//
//   auto reader = std::make_shared<camera::ReaderController>();
//   reader->setReaderDelegate(this);
//   reader->scanner().disableSymbology(camera::Symbology::Interleaved2of5);
//   reader->setShowsZBarControls(false);
//   reader->view()->addSubview(myToolbar);
//   presentModalViewController(reader, true);
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

#include "platform/camera/FrameSource.h"
#include "platform/camera/ImageScanner.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

namespace camera {

class ReaderController;

class ReaderDelegate {
public:
    virtual ~ReaderDelegate() = default;
    // A frame gave at least one symbol: its whole result set, in order.
    virtual void readerControllerDidReadSymbols(ReaderController* reader, const ScanResultSet& results) = 0;
    // The cancel button of the reader's own controls (shown only while
    // showsZBarControls is on). By default the reader is dismissed.
    virtual void readerControllerDidCancel(ReaderController* reader);
};

// The reader's full-screen picture: the newest frame, scaled to fit the view
// (whole, not stretched), or, when the source gives none, why.
class ReaderPreview : public ui::View {
    Q_OBJECT
public:
    explicit ReaderPreview(ui::Rect frame = {});
    void showFrame(const QImage& frame);
    void showProblem(const SourceProblem& problem);
    QImage shownFrame() const { return frame_; }
    SourceProblem shownProblem() const { return problem_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
    SourceProblem problem_;
};

class ReaderController : public ui::ViewController {
public:
    ReaderController();  // frames from makeDefaultFrameSource()
    explicit ReaderController(std::unique_ptr<FrameSource> source);
    ~ReaderController() override;

    void setReaderDelegate(ReaderDelegate* delegate) { delegate_ = delegate; }  // not owned
    ReaderDelegate* readerDelegate() const { return delegate_; }

    // The image scanner the worker uses; configure it before presenting.
    ImageScanner& scanner();

    // The reader's own controls (a bottom bar with a cancel button); on by default.
    void setShowsZBarControls(bool shows);
    bool showsZBarControls() const { return showsControls_; }

    FrameSource* frameSource() const;
    ReaderPreview* preview();

    // What happened to the frames since presentation (diagnostics, tests).
    struct Counters {
        uint64_t received = 0;  // frames the source handed out while running
        uint64_t decoded = 0;   // frames the worker scanned
        uint64_t dropped = 0;   // frames replaced by a newer one before their turn
        uint64_t reports = 0;   // result sets handed to the delegate
    };
    Counters counters() const;
    bool isDecoding() const;  // the worker holds a frame

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool wantsFullScreenLayout() const override { return true; }

private:
    struct Engine;
    friend struct Engine;
    void deliver(const QImage& frame, const ScanResultSet& results);
    void updateControls();

    std::unique_ptr<Engine> engine_;
    ReaderDelegate* delegate_ = nullptr;
    bool showsControls_ = true;
    ReaderPreview* preview_ = nullptr;  // held by the view
    ui::Toolbar* controls_ = nullptr;   // held by the view while shown
};

}  // namespace camera
