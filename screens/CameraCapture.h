// Camera capture for a "拍摄条码" parameter: the reader is presented over the
// main screen with our own cancel bar; its first symbol with a text becomes
// the parameter's value (Walk::scanned), its cancel ends the walk.
//
// One reader at a time: a reader asked for while the one before it is still
// on screen or leaving (two camera parameters in a row) is presented when that
// one has gone; zbarReader keeps pointing at the reader on screen until then,
// and the walk waits at the new reader meanwhile. A report from a reader that
// is not the one the current walk waits at is dropped.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "delivery/Walk.h"
#include "platform/camera/ReaderController.h"
#include "platform/ui/ViewController.h"

class CameraCapture : public camera::ReaderDelegate {
public:
    // host presents the readers (the main screen); neither is owned, both
    // outlive the capture.
    CameraCapture(ui::ViewController& host, delivery::Walk& walk);
    ~CameraCapture() override;

    void showZBarReader();
    // The reader result callback: the texts of the decoded symbols of one
    // report, in the result set's order (each the symbol's bytes up to the
    // first 0 byte, read as UTF-8; nullopt for a symbol that is no UTF-8).
    // A caller that names no reader means the one on screen.
    void readerDidFinishPickingResults(ui::ViewController* reader,
                                       const std::vector<std::optional<QString>>& symbolTexts);
    // The cancel bar's action.
    void zbarCancelMethod();

    // The reader's report: the texts of its result set, then the callback above.
    void readerControllerDidReadSymbols(camera::ReaderController* reader,
                                        const camera::ScanResultSet& results) override;

    std::weak_ptr<ui::ViewController> zbarReader;  // the reader on screen (or leaving)
    bool zbarReaderPending = false;                // a reader waits for the screen to be free

private:
    // The presentation itself (once the screen is free), our dismissal
    // (whose end presents a waiting reader), and a poll for a screen that was
    // freed by other means than our dismissal.
    void presentZBarReader();
    void dismissZBarReader(ui::ViewController* reader);
    void pollForFreeScreen();

    ui::ViewController& host_;
    delivery::Walk& walk_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the delayed calls
};
