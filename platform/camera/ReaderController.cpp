#include "platform/camera/ReaderController.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Label.h"

namespace camera {

void ReaderDelegate::readerControllerDidCancel(ReaderController* reader)
{
    if (reader && !reader->isBeingDismissed()) {
        reader->dismissModalViewControllerAnimated(true);
    }
}

// ---- the preview ----

ReaderPreview::ReaderPreview(ui::Rect frame) : ui::View(frame)
{
    setBackgroundColor(ui::Color::black());
}

void ReaderPreview::showFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void ReaderPreview::showProblem(const SourceProblem& problem)
{
    problem_ = problem;
    update();
}

void ReaderPreview::paintEvent(QPaintEvent* event)
{
    ui::View::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!frame_.isNull() && problem_.isEmpty()) {
        // The whole frame, as large as it fits, in its own proportions: what
        // is decoded is what shows (a landscape camera on the upright screen
        // gets black bands above and below).
        const QSizeF shown = QSizeF(frame_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(),
                            shown.height());
        p.drawImage(target, frame_);
        return;
    }
    if (problem_.isEmpty()) {
        return;  // frames not yet there: black
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = QRectF(rect()).adjusted(24, 0, -24, 0);
    const QRectF titleBox(area.left(), height() * 0.36, area.width(), 30);
    p.setPen(Qt::white);
    QFont big = ui::systemFont(20);
    big.setBold(true);
    p.setFont(big);
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter, problem_.title);
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    p.setFont(ui::systemFont(13));
    const QRectF detailBox(area.left(), titleBox.bottom() + 12, area.width(), height() * 0.4);
    p.drawText(detailBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, problem_.detail);
}

// ---- the engine: source, worker thread, the one waiting frame ----

// A source that gives no frame for this long without saying why is shown as
// giving none.
constexpr double kNoFrameSeconds = 3.0;

struct ReaderController::Engine {
    ReaderController* owner;
    std::unique_ptr<FrameSource> source;
    std::shared_ptr<ImageScanner> scanner = std::make_shared<ImageScanner>();
    QThread thread;
    QObject* worker = nullptr;  // lives in thread; the context of the decode calls
    QObject receiver;           // main thread; the context of the results
    bool running = false;
    bool busy = false;
    std::optional<QImage> waiting;
    Counters counters;
    foundation::Scheduler::Id noFrameCheck = 0;
    bool showsNoFrames = false;  // the preview tells of no frames (not a problem of the source's)

    Engine(ReaderController* o, std::unique_ptr<FrameSource> s) : owner(o), source(std::move(s))
    {
        thread.setObjectName(QStringLiteral("scanpad-reader"));
        worker = new QObject;
        worker->moveToThread(&thread);
        QObject::connect(source.get(), &FrameSource::frameReady, &receiver,
                         [this](const QImage& frame) { onFrame(frame); });
        QObject::connect(source.get(), &FrameSource::problemChanged, &receiver, [this] {
            showsNoFrames = false;
            owner->preview()->showProblem(source->problem());
        });
    }

    ~Engine()
    {
        cancelNoFrameCheck();
        source->stop();
        QObject::disconnect(source.get(), nullptr, &receiver, nullptr);
        thread.quit();
        thread.wait();  // at most the frame being scanned
        delete worker;
    }

    void start()
    {
        if (!thread.isRunning()) {
            thread.start();
        }
        running = true;
        source->start();
        // Frames must come within a few seconds, or the reader says so.
        cancelNoFrameCheck();
        const uint64_t receivedBefore = counters.received;
        noFrameCheck = foundation::Scheduler::main().after(kNoFrameSeconds, [this, receivedBefore] {
            noFrameCheck = 0;
            if (running && counters.received == receivedBefore && source->problem().isEmpty()) {
                foundation::log("---ReaderController: no frame from the scan source in %g seconds", kNoFrameSeconds);
                showsNoFrames = true;
                owner->preview()->showProblem(source->noFramesProblem());
            }
        });
    }

    void stop()
    {
        running = false;
        waiting.reset();
        cancelNoFrameCheck();
        source->stop();
    }

    void cancelNoFrameCheck()
    {
        if (noFrameCheck) {
            foundation::Scheduler::main().cancel(noFrameCheck);
            noFrameCheck = 0;
        }
    }

    void onFrame(const QImage& frame)
    {
        if (!running || frame.isNull()) {
            return;
        }
        ++counters.received;
        if (showsNoFrames) {
            showsNoFrames = false;  // late, but here: the picture replaces the message
            owner->preview()->showProblem(source->problem());
        }
        owner->preview()->showFrame(frame);
        if (busy) {
            if (waiting) {
                ++counters.dropped;
            }
            waiting = frame;
            return;
        }
        dispatch(frame);
    }

    void dispatch(QImage frame)
    {
        if (frame.format() != QImage::Format_Grayscale8) {
            frame = toGrey(frame);
        }
        busy = true;
        std::shared_ptr<ImageScanner> s = scanner;
        QObject* back = &receiver;
        QMetaObject::invokeMethod(
            worker,
            [this, s, frame, back] {
                ScanResultSet results =
                    s->scan(frame.constBits(), frame.width(), frame.height(), int(frame.bytesPerLine()));
                // The engine waits for this thread before it goes, so the
                // receiver is alive here; the result is queued to it.
                QMetaObject::invokeMethod(
                    back, [this, frame, results = std::move(results)] { onDecoded(frame, results); },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    void onDecoded(const QImage& frame, const ScanResultSet& results)
    {
        busy = false;
        ++counters.decoded;
        if (running && !results.empty()) {
            // The delegate may dismiss (and so release) the reader; it lives
            // on until this call is over and goes at the next turn of the loop.
            std::shared_ptr<ui::ViewController> keep = owner->weak_from_this().lock();
            owner->deliver(frame, results);
            if (keep && keep.use_count() == 1) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [keep] {}, Qt::QueuedConnection);
                return;
            }
        }
        if (running && waiting) {
            QImage next = std::move(*waiting);
            waiting.reset();
            dispatch(std::move(next));
        }
    }
};

// ---- the controller ----

ReaderController::ReaderController() : ReaderController(makeDefaultFrameSource()) {}

ReaderController::ReaderController(std::unique_ptr<FrameSource> source)
{
    if (!source) {
        source = makeDefaultFrameSource();
    }
    engine_ = std::make_unique<Engine>(this, std::move(source));
}

ReaderController::~ReaderController()
{
    engine_.reset();
}

ImageScanner& ReaderController::scanner()
{
    return *engine_->scanner;
}

FrameSource* ReaderController::frameSource() const
{
    return engine_->source.get();
}

ReaderPreview* ReaderController::preview()
{
    view();
    return preview_;
}

ReaderController::Counters ReaderController::counters() const
{
    return engine_->counters;
}

bool ReaderController::isDecoding() const
{
    return engine_->busy;
}

void ReaderController::setShowsZBarControls(bool shows)
{
    showsControls_ = shows;
    if (isViewLoaded()) {
        updateControls();
    }
}

void ReaderController::loadView()
{
    auto* v = new ui::View({0, 0, ui::kScreenWidth, ui::kScreenHeight});
    v->setBackgroundColor(ui::Color::black());
    setView(v);
    preview_ = new ReaderPreview({0, 0, ui::kScreenWidth, ui::kScreenHeight});
    v->addSubview(preview_);
    preview_->showProblem(engine_->source->problem());
    updateControls();
}

void ReaderController::updateControls()
{
    if (showsControls_ && !controls_) {
        controls_ = new ui::Toolbar({0, ui::kScreenHeight - 44, ui::kScreenWidth, 44});
        controls_->setBarStyle(2);
        std::weak_ptr<ui::ViewController> self = weak_from_this();
        controls_->setItems(
            {ui::BarButtonItem::flexibleSpace(),
             std::make_shared<ui::BarButtonItem>(QStringLiteral("取消"), ui::BarItemBordered, [this, self] {
                 if (self.expired() || isBeingDismissed()) {
                     return;
                 }
                 if (delegate_) {
                     delegate_->readerControllerDidCancel(this);
                 } else {
                     dismissModalViewControllerAnimated(true);
                 }
             })});
        view()->addSubview(controls_);
    } else if (!showsControls_ && controls_) {
        ui::Toolbar* bar = controls_;
        controls_ = nullptr;
        bar->removeFromSuperview();
        bar->deleteLater();
    }
}

void ReaderController::viewWillAppear(bool /*animated*/)
{
    view();
    engine_->start();
}

void ReaderController::viewWillDisappear(bool /*animated*/)
{
    engine_->stop();
}

void ReaderController::deliver(const QImage& frame, const ScanResultSet& results)
{
    // Only while on screen, and never once the dismissal has begun.
    if (!delegate_ || isBeingDismissed() || !presentingViewController()) {
        return;
    }
    ++engine_->counters.reports;
    // Told first: the delegate may make the next reader at once, whose
    // picture stack goes on after this frame.
    engine_->source->frameWasRead(frame);
    delegate_->readerControllerDidReadSymbols(this, results);
}

}  // namespace camera
