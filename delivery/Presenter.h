// What the walk and the two deliveries ask of the screen they run on. They
// know no screen: the main screen implements this (BarcodeViewController),
// and tests put a recording one in its place.
#pragma once

#include <QString>

#include "settings/ParameterSet.h"

namespace delivery {

class Presenter {
public:
    virtual ~Presenter() = default;

    // The alert titled "消息提示" with this message and the one button "确定";
    // nothing follows when it is dismissed.
    virtual void showMessage(const QString& message) = 0;
    // The success alert of a mode's delivery ("发送成功", "发送成功了"): its
    // dismissal starts the next walk or opens the sent page (the mode's loop
    // flag and the open-page switch decide).
    virtual void showSuccess(settings::Mode mode) = 0;
    // The busy overlay, which takes every touch while it shows.
    virtual void setBusy(bool busy) = 0;
    // The mode's settings table shows its set again.
    virtual void reload(settings::Mode mode) = 0;
    // The in-app web page opens on an address (as it is, without escapes).
    virtual void openPage(const QString& address) = 0;

    // The walk waits at the camera reader: its text comes back through
    // Walk::scanned, a cancel through Walk::readerCancelled.
    virtual void askScan() = 0;
    // The walk waits at the manual-data prompt (Walk::promptShown gives the
    // prompt its mark; the answer comes back through Walk::manualConfirmed or
    // Walk::manualStopped).
    virtual void askManual() = 0;
};

}  // namespace delivery
