// The walk: a start resets both modes' counters and captured values, then
// run takes the current mode's parameters one by one until the list is done
// and hands the values to the mode's delivery.
//
// Walk identity: every start that passes the guard bumps walkId and ends the
// earlier walk. What an earlier walk left pending (a reader result, a manual
// prompt's buttons, the delayed manual continuation) is dropped when it
// arrives. A wait also remembers the mode and that mode's list generation; a
// continuation after either changed ends the walk without appending.
//
// A fixed parameter whose text is not among the stored fixed texts (the
// files were saved while its prompt was open) ends the walk with an alert:
// nothing is sent.
#include "screens/BarcodeViewController.h"

#include "platform/foundation/Log.h"
#include "settings/ParameterKinds.h"

namespace {

const QString kNoParameterMessage = QStringLiteral("亲，请先点击‘添加参数’添加一个");
const QString kMissingFixedTextMessage =
    QStringLiteral("第%1个固定数据没有保存的内容，本次录入已停止，没有发送任何数据。请清空参数后重新添加。");

}  // namespace

void BarcodeViewController::setMethod()
{
    if (!modes.current().canStart()) {
        auto* alert = new ui::AlertView(QStringLiteral("消息提示"), kNoParameterMessage, nullptr,
                                        QStringLiteral("确定"), {});
        alert->show();
        return;
    }

    // A new walk: whatever the earlier one still waits for is dropped.
    ++walkId;
    pendingManual.reset();
    readerWait.reset();
    promptWalkId = 0;

    modes.computer.resetWalk();
    modes.web.resetWalk();
    run();
}

void BarcodeViewController::run()
{
    // Fixed and key parameters go on at once, within this call; the loop takes
    // them one after the other without growing the stack.
    for (;;) {
        settings::ParameterSet& set = modes.current();
        const QStringList& list = set.contentArray;
        QStringList& values = set.messArray;
        const qint64 step = set.whichStep;

        if (step < 0 || step >= list.size()) {
            if (step == list.size() && values.size() == list.size()) {
                deliveryRunning = true;
                if (modes.computerMode()) {
                    linkSocket();
                } else {
                    linkHttp();
                }
            } else {
                foundation::log("---%s: step %lld, %lld parameters, %lld values: out of step, walk ended",
                                __func__, static_cast<long long>(step), static_cast<long long>(list.size()),
                                static_cast<long long>(values.size()));
                endWalk("out of step");
            }
            return;
        }
        if (values.size() != step) {
            foundation::log("---%s: %lld values before parameter %lld: out of step, walk ended", __func__,
                            static_cast<long long>(values.size()), static_cast<long long>(step));
            endWalk("out of step");
            return;
        }

        const QString parameter = list[step];
        set.whichStep = uint32_t(step + 1);

        if (parameter == settings::kScan) {
            showZBarReader();
            return;
        }
        if (parameter == settings::kManual) {
            showAlertView(0);
            return;
        }
        if (parameter == settings::kFixed) {
            const QString key = QString::number(++set.fixCount);
            const auto found = set.fixTextArray.constFind(key);
            if (found == set.fixTextArray.constEnd()) {
                // The list and its fixed texts are out of step: sending would
                // put an empty item where the user expects a text. Nothing
                // goes out; the list stays as it is.
                foundation::log("---%s: no fixed text stored under \"%s\", walk ended, nothing sent", __func__,
                                qUtf8Printable(key));
                endWalk("a fixed parameter without its text");
                auto* alert = new ui::AlertView(QStringLiteral("消息提示"), kMissingFixedTextMessage.arg(key), nullptr,
                                                QStringLiteral("确定"), {});
                alert->show();
                return;
            }
            values.append(*found);
            continue;
        }
        values.append(parameter);
    }
}

bool BarcodeViewController::walkWaiting() const
{
    if (walkId == 0) {
        return false;
    }
    return (readerWait && readerWait->walkId == walkId) || promptWalkId == walkId
           || (pendingManual && pendingManual->walkId == walkId);
}

BarcodeViewController::PendingManual BarcodeViewController::waitMark() const
{
    PendingManual mark;
    mark.walkId = walkId;
    mark.mode = modes.isTcpOrHttp;
    mark.listGeneration = modes.current().listGeneration;
    return mark;
}

bool BarcodeViewController::waitStillCurrent(const PendingManual& mark) const
{
    if (mark.walkId == 0 || mark.walkId != walkId || mark.mode != modes.isTcpOrHttp) {
        return false;
    }
    return mark.listGeneration == modes.current().listGeneration;
}

void BarcodeViewController::endWalk(const char* reason)
{
    foundation::log("---%s: %s", __func__, reason);
    pendingManual.reset();
    readerWait.reset();
    promptWalkId = 0;
}
