// The walk: a start resets both modes' step counters and captured values,
// then the walk takes the current mode's parameters one by one, capturing one
// value for each, and hands the finished set to the mode's delivery.
//
// Fixed and key parameters are taken at once, within the call that reached
// them; at a camera or a manual parameter the walk asks its presenter for the
// value and returns; the value comes back as an argument (scanned,
// manualConfirmed), and the walk goes on from there.
//
// Walk identity: every start that passes the guard ends the earlier walk.
// What an earlier walk left pending (a reader result, a manual prompt's
// buttons, the manual continuation) is dropped when it arrives. A wait also
// remembers the mode and that mode's list generation; a value that comes after
// either changed ends the walk without being appended.
//
// A fixed parameter whose text is not among the stored fixed texts (the
// files were saved while its prompt was open) ends the walk with an alert:
// nothing is sent.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "delivery/Delivery.h"
#include "delivery/ModeSets.h"
#include "delivery/Presenter.h"

namespace delivery {

class Walk {
public:
    // One wait of a walk: which walk, in which mode, on which list.
    struct Mark {
        uint64_t walkId = 0;
        int8_t mode = 0;
        uint64_t listGeneration = 0;
    };

    // The manual continuation comes this long after a confirmed manual entry.
    static constexpr double kManualPause = 0.5;

    // sets, presenter and both deliveries are not owned and outlive the walk.
    Walk(ModeSets& sets, Presenter& presenter, Delivery& computerDelivery, Delivery& webDelivery);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // The start: without an address or a parameter in the current mode, the
    // alert "亲，请先点击‘添加参数’添加一个" and nothing changes; else a new walk.
    void setMethod();
    // Takes the current mode's next parameter (and the ones after it that go
    // on at once), or hands the set to the delivery at the end of the list.
    void run();

    // The camera reader. waitsAtReader: the current walk waits at one.
    bool waitsAtReader() const;
    // The reader's text for the current walk: appended, and the walk goes on
    // (the caller has checked waitsAtReader).
    void scanned(const QString& text);
    // The reader was cancelled: the walk ends where it stands.
    void readerCancelled();

    // The manual-data prompt. promptShown: the prompt of the current walk
    // opens; its mark goes with it. promptOpen: a prompt of that mark is the
    // one the current walk waits at.
    Mark promptShown();
    bool promptOpen(const Mark& mark) const;
    // "确定录入" with the typed text: after kManualPause the text is appended
    // and the walk goes on (fuckyou).
    void manualConfirmed(const Mark& mark, const QString& text);
    // "终止录入": the walk ends where it stands.
    void manualStopped(const Mark& mark);
    // The manual continuation: appends the confirmed text, unless the walk,
    // its mode or its list has changed meanwhile (then the walk ends).
    void fuckyou();

    // A reader, prompt or pause of the current walk is pending.
    bool waiting() const;
    // A delivery (of either mode) is under way.
    bool deliveryRunning() const;
    uint64_t walkId() const { return walkId_; }

private:
    struct PendingManual {
        Mark mark;
        QString text;
    };

    Mark mark() const;                          // the current walk, mode and list generation
    bool stillCurrent(const Mark& mark) const;  // same walk, mode and list as when it began
    void endWalk(const char* reason);           // drops every wait of the current walk, logs why
    Delivery& deliveryOf(settings::Mode mode);

    ModeSets& sets_;
    Presenter& presenter_;
    Delivery& computerDelivery_;
    Delivery& webDelivery_;
    uint64_t walkId_ = 0;
    std::optional<Mark> readerWait_;              // the walk waits at the camera reader
    uint64_t promptWalkId_ = 0;                   // the walk the open manual-data prompt belongs to (0: none)
    std::optional<PendingManual> pendingManual_;  // between a confirmed manual entry and its continuation
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the delayed continuation
};

}  // namespace delivery
