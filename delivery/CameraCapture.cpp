// Camera capture for a "拍摄条码" parameter.
//
// Interim reader: no camera is presented yet. showZBarReader records that the
// walk waits at a reader; the reader result callback below is the whole rule
// for taking a decoded result (whoever reports the symbols calls it).
#include "screens/BarcodeViewController.h"

#include "platform/foundation/Log.h"

namespace {

void dismissReader(ui::ViewController* reader)
{
    if (reader && !reader->isBeingDismissed() && reader->presentingViewController()) {
        reader->dismissModalViewControllerAnimated(true);
    }
}

}  // namespace

void BarcodeViewController::showZBarReader()
{
    foundation::log("---%s: waiting for a reader result", __func__);
    readerWait = waitMark();
}

void BarcodeViewController::readerDidFinishPickingResults(ui::ViewController* reader,
                                                          const std::vector<std::optional<QString>>& symbolTexts)
{
    if (!readerWait || readerWait->walkId != walkId) {
        foundation::log("---%s: result of an earlier walk, dropped", __func__);
        dismissReader(reader);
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
    dismissReader(reader);
    if (!waitStillCurrent(mark)) {
        endWalk("mode or parameter list changed at the reader");
        return;
    }
    if (isTcpOrHttp == 1) {
        messArray.append(*text);
    } else {
        httpTView->messArray().append(*text);
    }
    run();
}

void BarcodeViewController::zbarCancelMethod()
{
    if (std::shared_ptr<ui::ViewController> reader = zbarReader.lock()) {
        dismissReader(reader.get());
    }
    endWalk("reader cancelled");
}
