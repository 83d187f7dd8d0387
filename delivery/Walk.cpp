/*
 * Collects one value for each parameter of the current mode and then starts that mode's delivery.
 * setMethod opens a walk under a new walkId_ and enters run, which loops until it needs the user
 * and then returns; scanned and fuckyou append the awaited value and enter run again. Progress
 * lives in the parameter set, not on the stack: whichStep names the next parameter and messArray
 * holds the values so far. The three wait members say what the walk stands at, and endWalk clears
 * them together.
 */
#include "delivery/Walk.h"

#include "delivery/Messages.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "settings/ParameterKinds.h"

namespace delivery {

Walk::Walk(ModeSets& sets, Presenter& presenter, Delivery& computerDelivery, Delivery& webDelivery)
    : sets_(sets), presenter_(presenter), computerDelivery_(computerDelivery), webDelivery_(webDelivery)
{
}

Walk::~Walk() = default;

void Walk::setMethod()
{
    // Checked before walkId_ moves, so a refused start leaves a waiting walk able to go on.
    if (!sets_.current().canStart()) {
        presenter_.showMessage(messages::kAddParameterFirst);
        return;
    }

    // A new walk: whatever the earlier one still waits for is dropped.
    ++walkId_;
    pendingManual_.reset();
    readerWait_.reset();
    promptWalkId_ = 0;

    sets_.computer.resetWalk();
    sets_.web.resetWalk();
    run();
}

void Walk::run()
{
    // Fixed and key parameters go on at once, within this call; the loop takes
    // them one after the other without growing the stack.
    for (;;) {
        settings::ParameterSet& set = sets_.current();
        const QStringList& list = set.contentArray;
        QStringList& values = set.messArray;
        const qint64 step = set.whichStep;

        if (step >= list.size()) {
            if (step == list.size() && values.size() == list.size()) {
                if (!deliveryOf(sets_.mode()).deliver()) {
                    // Never a delivery from values out of step with their parameters.
                    endWalk("out of step");
                }
            } else {
                foundation::log("---%s: step %lld, %lld parameters, %lld values: out of step, walk ended", __func__,
                                static_cast<long long>(step), static_cast<long long>(list.size()),
                                static_cast<long long>(values.size()));
                endWalk("out of step");
            }
            return;
        }
        // Parameter n needs exactly n values before it. A stray run call during a scan breaks
        // this: parameter 0 has moved the step to 1 while there are still 0 values, so the walk
        // ends.
        if (values.size() != step) {
            foundation::log("---%s: %lld values before parameter %lld: out of step, walk ended", __func__,
                            static_cast<long long>(values.size()), static_cast<long long>(step));
            endWalk("out of step");
            return;
        }

        const QString parameter = list[step];
        // Advanced before the value exists, so whoever brings the value only has to append it and
        // call run.
        set.whichStep = uint32_t(step + 1);

        switch (settings::kindOf(parameter)) {
        case settings::Kind::Scan:
            // Set before asking, so a scanned call made from within askScan already finds the
            // wait.
            readerWait_ = mark();
            presenter_.askScan();
            return;
        case settings::Kind::Manual:
            // No wait is recorded here; promptShown does that when the prompt opens.
            presenter_.askManual();
            return;
        case settings::Kind::Fixed: {
            // The count is raised before the lookup: from 0 the first fixed parameter reads key
            // "1", the next one "2".
            const QString key = QString::number(++set.fixCount);
            const auto found = set.fixTextArray.constFind(key);
            if (found == set.fixTextArray.constEnd()) {
                // The list and its fixed texts are out of step: sending would
                // put an empty item where the user expects a text. Nothing
                // goes out; the list stays as it is.
                foundation::log("---%s: no fixed text stored under \"%s\", walk ended, nothing sent", __func__,
                                qUtf8Printable(key));
                endWalk("a fixed parameter without its text");
                presenter_.showMessage(messages::kMissingFixedText.arg(key));
                return;
            }
            values.append(*found);
            continue;
        }
        case settings::Kind::Key:
            values.append(parameter);
            continue;
        }
    }
}

bool Walk::waitsAtReader() const
{
    return readerWait_ && readerWait_->walkId == walkId_;
}

void Walk::scanned(const QString& text)
{
    if (!waitsAtReader()) {
        return;
    }
    // Copied and cleared first, so one wait yields at most one value: a second result finds no
    // wait and is ignored.
    const Mark waited = *readerWait_;
    readerWait_.reset();
    if (!stillCurrent(waited)) {
        endWalk("mode or parameter list changed at the reader");
        return;
    }
    sets_.current().messArray.append(text);
    run();
}

void Walk::readerCancelled()
{
    if (waitsAtReader()) {
        endWalk("reader cancelled");
    }
}

Walk::Mark Walk::promptShown()
{
    const Mark m = mark();
    promptWalkId_ = m.walkId;
    return m;
}

bool Walk::promptOpen(const Mark& m) const
{
    // The zero test rejects a default Mark before the first start, when walkId_ and promptWalkId_
    // are 0 too.
    return m.walkId != 0 && m.walkId == walkId_ && promptWalkId_ == m.walkId;
}

void Walk::manualConfirmed(const Mark& m, const QString& text)
{
    if (!promptOpen(m)) {
        return;
    }
    // With the prompt closed, a second press of either button does nothing; pendingManual_ keeps
    // waiting true through the pause.
    promptWalkId_ = 0;
    pendingManual_ = PendingManual{m, text};
    // Expires with the walk, so the delayed call can tell that the object is gone before it
    // touches a member.
    const std::weak_ptr<bool> alive = alive_;
    const uint64_t id = m.walkId;
    foundation::Scheduler::main().after(kManualPause, [this, alive, id] {
        if (alive.expired()) {
            return;
        }
        // Only the pause of its own walk: a later start has dropped this one.
        if (!pendingManual_ || pendingManual_->mark.walkId != id) {
            foundation::log("---fuckyou: continuation of an earlier walk, dropped");
            return;
        }
        fuckyou();
    });
}

void Walk::manualStopped(const Mark& m)
{
    if (!promptOpen(m)) {
        return;
    }
    promptWalkId_ = 0;
    endWalk("manual entry stopped");
}

void Walk::fuckyou()
{
    if (!pendingManual_) {
        foundation::log("---%s: no manual entry waits, nothing appended", __func__);
        return;
    }
    // Taken out first, so a direct call during the pause uses the entry up and the timer then
    // finds none.
    const PendingManual pending = *pendingManual_;
    pendingManual_.reset();
    if (pending.mark.walkId != walkId_) {
        foundation::log("---%s: continuation of an earlier walk, dropped", __func__);
        return;
    }
    if (!stillCurrent(pending.mark)) {
        endWalk("mode or parameter list changed during the pause");
        return;
    }
    sets_.current().messArray.append(pending.text);
    run();
}

bool Walk::waiting() const
{
    // Before the first start walkId_ and promptWalkId_ are both 0 and would compare equal below.
    if (walkId_ == 0) {
        return false;
    }
    return waitsAtReader() || promptWalkId_ == walkId_ || (pendingManual_ && pendingManual_->mark.walkId == walkId_);
}

bool Walk::deliveryRunning() const
{
    return computerDelivery_.deliveryRunning() || webDelivery_.deliveryRunning();
}

Walk::Mark Walk::mark() const
{
    return Mark{walkId_, sets_.isTcpOrHttp, sets_.current().listGeneration};
}

bool Walk::stillCurrent(const Mark& m) const
{
    // Generations belong to one mode's list, so the mode must match too: equal numbers from two
    // modes do not mean the same list.
    if (m.walkId == 0 || m.walkId != walkId_ || m.mode != sets_.isTcpOrHttp) {
        return false;
    }
    return m.listGeneration == sets_.current().listGeneration;
}

void Walk::endWalk(const char* reason)
{
    foundation::log("---%s: %s", __func__, reason);
    pendingManual_.reset();
    readerWait_.reset();
    promptWalkId_ = 0;
}

Delivery& Walk::deliveryOf(settings::Mode mode)
{
    return mode == settings::Mode::Computer ? computerDelivery_ : webDelivery_;
}

}  // namespace delivery
