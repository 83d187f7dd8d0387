#include "screens/CameraCapture.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Toolbar.h"

namespace {

// 38 spaces, the title, 31 spaces: the spaces widen the button.
const QString kCancelTitle =
    QString(38, QLatin1Char(' ')) + QStringLiteral("取 消 录 入") + QString(31, QLatin1Char(' '));
constexpr ui::Rect kToolbarFrame{0, 440, 320, 40};
constexpr int kBlackBarStyle = 1;
// How often a waiting reader looks whether the screen is free again, when
// the reader before it leaves by other means than our own dismissal.
constexpr double kFreeScreenPoll = 0.05;

}  // namespace

CameraCapture::CameraCapture(ui::ViewController& host, delivery::Walk& walk) : host_(host), walk_(walk) {}

CameraCapture::~CameraCapture()
{
    // The reader on screen reports to nobody from here on.
    if (auto reader = std::dynamic_pointer_cast<camera::ReaderController>(zbarReader.lock())) {
        reader->setReaderDelegate(nullptr);
    }
}

void CameraCapture::showZBarReader()
{
    // A reader of an earlier walk still on screen goes first.
    if (std::shared_ptr<ui::ViewController> previous = zbarReader.lock()) {
        if (previous->presentingViewController() && !previous->isBeingDismissed()) {
            foundation::log("---%s: the reader of an earlier walk is closed first", __func__);
            dismissZBarReader(previous.get());
        }
    }
    zbarReaderPending = true;
    presentZBarReader();
    if (zbarReaderPending) {
        foundation::log("---%s: waiting for the previous reader to leave", __func__);
        pollForFreeScreen();
    }
}

void CameraCapture::pollForFreeScreen()
{
    const std::weak_ptr<bool> alive = alive_;
    foundation::Scheduler::main().after(kFreeScreenPoll, [this, alive] {
        if (alive.expired() || !zbarReaderPending) {
            return;
        }
        presentZBarReader();
        if (zbarReaderPending) {
            pollForFreeScreen();
        }
    });
}

void CameraCapture::presentZBarReader()
{
    if (!zbarReaderPending) {
        return;
    }
    if (!walk_.waitsAtReader()) {
        zbarReaderPending = false;  // the walk ended before the screen was free
        return;
    }
    if (ui::ViewController::isAnyModalPresentation()) {
        return;  // still on screen or leaving: the dismissal's end (or the poll) comes back here
    }
    zbarReaderPending = false;

    auto reader = std::make_shared<camera::ReaderController>();
    zbarReader = reader;
    reader->setReaderDelegate(this);
    reader->scanner().disableSymbology(camera::Symbology::Interleaved2of5);
    reader->setShowsZBarControls(false);

    auto* toolbar = new ui::Toolbar(kToolbarFrame);
    toolbar->setBarStyle(kBlackBarStyle);
    const std::weak_ptr<bool> alive = alive_;
    const std::weak_ptr<ui::ViewController> bar = reader;
    toolbar->setItems({std::make_shared<ui::BarButtonItem>(kCancelTitle, ui::BarItemBordered, [this, alive, bar] {
        // A tap on a reader that is already leaving does nothing.
        const std::shared_ptr<ui::ViewController> r = bar.lock();
        if (!r || r->isBeingDismissed() || alive.expired()) {
            return;
        }
        zbarCancelMethod();
    })});
    reader->view()->addSubview(toolbar);

    host_.presentModalViewController(reader, true);
}

void CameraCapture::dismissZBarReader(ui::ViewController* reader)
{
    if (!reader || reader->isBeingDismissed() || !reader->presentingViewController()) {
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    reader->dismissModalViewControllerAnimated(true, [this, alive] {
        if (!alive.expired()) {
            presentZBarReader();  // a reader that waited for this one
        }
    });
}

void CameraCapture::readerControllerDidReadSymbols(camera::ReaderController* reader,
                                                   const camera::ScanResultSet& results)
{
    std::vector<std::optional<QString>> texts;
    texts.reserve(results.size());
    for (const camera::ScannedSymbol& symbol : results) {
        texts.push_back(camera::symbolText(symbol.data));
    }
    readerDidFinishPickingResults(reader, texts);
}

void CameraCapture::readerDidFinishPickingResults(ui::ViewController* reader,
                                                  const std::vector<std::optional<QString>>& symbolTexts)
{
    // The report counts when the current walk waits at a reader and it comes
    // from the reader on screen.
    const std::shared_ptr<ui::ViewController> onScreen = zbarReader.lock();
    const bool fromReaderOnScreen =
        !reader || (reader == onScreen.get() && !reader->isBeingDismissed() && !zbarReaderPending);
    if (!walk_.waitsAtReader() || !fromReaderOnScreen) {
        foundation::log("---%s: result of an earlier walk, dropped", __func__);
        dismissZBarReader(reader);
        return;
    }
    // The first symbol of the set that reads as text; a symbol that is no
    // UTF-8 gives none, and without any the reader goes on looking.
    const QString* text = nullptr;
    for (const std::optional<QString>& symbol : symbolTexts) {
        if (symbol) {
            text = &*symbol;
            break;
        }
    }
    if (!text) {
        foundation::log("---%s: no symbol with a text, still waiting", __func__);
        return;
    }
    zbarReaderPending = false;
    dismissZBarReader(reader ? reader : onScreen.get());
    // At once: the next parameter's prompt or reader, or the delivery, starts
    // while this reader is still leaving.
    walk_.scanned(*text);
}

void CameraCapture::zbarCancelMethod()
{
    const bool waiting = walk_.waitsAtReader();
    if (std::shared_ptr<ui::ViewController> reader = zbarReader.lock()) {
        dismissZBarReader(reader.get());
    }
    if (waiting) {
        zbarReaderPending = false;
        walk_.readerCancelled();
    } else {
        foundation::log("---%s: reader of an earlier walk closed", __func__);
    }
}
