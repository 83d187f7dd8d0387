// Camera capture for a "拍摄条码" parameter: the reader is presented over the
// main screen with our own cancel bar; its first decoded symbol becomes the
// parameter's value.
//
// One reader at a time: a reader asked for while the one before it is still
// on screen or leaving (two camera parameters in a row) is presented when that
// one has gone; zbarReader keeps pointing at the reader on screen until then,
// and the walk waits at the new reader meanwhile (readerWait). A report from
// a reader that is not the one the current walk waits at is dropped.
#include "screens/BarcodeViewController.h"

#include <zbar.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Toolbar.h"

namespace {

// 38 spaces, the title, 31 spaces: the spaces widen the button.
const QString kCancelTitle = QString(38, QLatin1Char(' ')) + QStringLiteral("取 消 录 入") + QString(31, QLatin1Char(' '));
constexpr ui::Rect kToolbarFrame{0, 440, 320, 40};
constexpr int kBlackBarStyle = 1;
// How often a waiting reader looks whether the screen is free again, when
// the reader before it leaves by other means than our own dismissal.
constexpr double kFreeScreenPoll = 0.05;

BarcodeViewController* screenOf(const std::shared_ptr<ui::ViewController>& vc)
{
    return static_cast<BarcodeViewController*>(vc.get());
}

void pollForFreeScreen(std::weak_ptr<ui::ViewController> screen)
{
    foundation::Scheduler::main().after(kFreeScreenPoll, [screen] {
        std::shared_ptr<ui::ViewController> s = screen.lock();
        if (!s || !screenOf(s)->zbarReaderPending) {
            return;
        }
        screenOf(s)->presentZBarReader();
        if (screenOf(s)->zbarReaderPending) {
            pollForFreeScreen(screen);
        }
    });
}

}  // namespace

void BarcodeViewController::showZBarReader()
{
    readerWait = waitMark();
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
        pollForFreeScreen(weak_from_this());
    }
}

void BarcodeViewController::presentZBarReader()
{
    if (!zbarReaderPending) {
        return;
    }
    if (!readerWait || readerWait->walkId != walkId) {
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
    reader->scanner().setConfig(zbar::ZBAR_I25, zbar::ZBAR_CFG_ENABLE, 0);
    reader->setShowsZBarControls(false);

    auto* toolbar = new ui::Toolbar(kToolbarFrame);
    toolbar->setBarStyle(kBlackBarStyle);
    std::weak_ptr<ui::ViewController> self = weak_from_this();
    std::weak_ptr<ui::ViewController> bar = reader;
    toolbar->setItems({std::make_shared<ui::BarButtonItem>(kCancelTitle, ui::BarItemBordered, [self, bar] {
        // A tap on a reader that is already leaving does nothing.
        const std::shared_ptr<ui::ViewController> r = bar.lock();
        if (!r || r->isBeingDismissed()) {
            return;
        }
        if (std::shared_ptr<ui::ViewController> s = self.lock()) {
            screenOf(s)->zbarCancelMethod();
        }
    })});
    reader->view()->addSubview(toolbar);

    presentModalViewController(reader, true);
}

void BarcodeViewController::dismissZBarReader(ui::ViewController* reader)
{
    if (!reader || reader->isBeingDismissed() || !reader->presentingViewController()) {
        return;
    }
    std::weak_ptr<ui::ViewController> self = weak_from_this();
    reader->dismissModalViewControllerAnimated(true, [self] {
        if (std::shared_ptr<ui::ViewController> s = self.lock()) {
            screenOf(s)->presentZBarReader();  // a reader that waited for this one
        }
    });
}

void BarcodeViewController::readerControllerDidReadSymbols(camera::ReaderController* reader,
                                                           const camera::ScanResultSet& results)
{
    std::vector<std::optional<QString>> texts;
    texts.reserve(results.size());
    for (const camera::ScannedSymbol& symbol : results) {
        texts.push_back(camera::symbolText(symbol.data));
    }
    readerDidFinishPickingResults(reader, texts);
}

void BarcodeViewController::readerDidFinishPickingResults(ui::ViewController* reader,
                                                          const std::vector<std::optional<QString>>& symbolTexts)
{
    // The report counts when the current walk waits at a reader and it comes
    // from the reader on screen (a caller that names no reader means that one).
    const std::shared_ptr<ui::ViewController> onScreen = zbarReader.lock();
    const bool fromReaderOnScreen =
        !reader || (reader == onScreen.get() && !reader->isBeingDismissed() && !zbarReaderPending);
    if (!readerWait || readerWait->walkId != walkId || !fromReaderOnScreen) {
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
    const PendingManual mark = *readerWait;
    readerWait.reset();
    zbarReaderPending = false;
    ui::ViewController* shown = reader ? reader : onScreen.get();
    if (!waitStillCurrent(mark)) {
        dismissZBarReader(shown);
        endWalk("mode or parameter list changed at the reader");
        return;
    }
    modes.current().messArray.append(*text);
    dismissZBarReader(shown);
    // At once: the next parameter's prompt or reader, or the delivery, starts
    // while this reader is still leaving.
    run();
}

void BarcodeViewController::zbarCancelMethod()
{
    const bool waiting = readerWait && readerWait->walkId == walkId;
    if (std::shared_ptr<ui::ViewController> reader = zbarReader.lock()) {
        dismissZBarReader(reader.get());
    }
    if (waiting) {
        zbarReaderPending = false;
        endWalk("reader cancelled");
    } else {
        foundation::log("---%s: reader of an earlier walk closed", __func__);
    }
}
