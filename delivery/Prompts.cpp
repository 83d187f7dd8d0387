// The manual-data and fixed-text prompts, and the one alert delegate method of
// the main screen, which dispatches on the alert's tag:
//   0  manual-data prompt   1  fixed-text prompt   10  success alert
#include "screens/BarcodeViewController.h"

#include <QVariant>

#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"

namespace {

constexpr int kManualPromptTag = 0;
constexpr int kFixedPromptTag = 1;
constexpr int kSuccessAlertTag = 10;

// The manual-data prompt carries the wait it belongs to, so that a button of a
// prompt left over from an earlier walk does nothing to the current one.
const char* const kWalkProperty = "scanpadWalkId";
const char* const kModeProperty = "scanpadWalkMode";
const char* const kGenerationProperty = "scanpadListGeneration";

}  // namespace

void BarcodeViewController::showAlertView(unsigned tag)
{
    textView->setText(QString());
    textView->becomeFirstResponder();

    ui::AlertView* alert = nullptr;
    if (tag == kManualPromptTag) {
        alert = new ui::AlertView(QStringLiteral("请输入手动数据"), QStringLiteral("\n\n\n\n\n"), this,
                                  QStringLiteral("终止录入"), {QStringLiteral("确定录入")});
    } else {
        alert = new ui::AlertView(QStringLiteral("请输入固定数据"), QStringLiteral("\n\n\n\n\n"), this, QString(),
                                  {QStringLiteral("确定录入")});
    }
    alert->setTransformTranslation(0, 15);
    alert->setTag(int(tag));
    if (tag == kManualPromptTag) {
        const PendingManual mark = waitMark();
        alert->setProperty(kWalkProperty, QVariant::fromValue<qulonglong>(mark.walkId));
        alert->setProperty(kModeProperty, QVariant::fromValue<int>(mark.mode));
        alert->setProperty(kGenerationProperty, QVariant::fromValue<qulonglong>(mark.listGeneration));
        promptWalkId = mark.walkId;
    }
    textView->setHidden(false);  // an alert that went gave it back hidden
    alert->addSubview(textView.get());
    alert->show();
    // The box takes the keyboard once it stands in the shown alert.
    textView->becomeFirstResponder();
}

void BarcodeViewController::alertViewClickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex)
{
    if (!alertView) {
        return;
    }
    const bool computer = modes.computerMode();
    const bool web = !computer && httpTView;

    if (alertView->tag() == kSuccessAlertTag && modes.computer.repeat == 1 && computer) {
        setMethod();
        return;
    }
    if (alertView->tag() == kSuccessAlertTag && web && modes.web.repeat == 1) {
        if (httpTView->switchWeb() && httpTView->switchWeb()->isOn()) {
            loadWebViews();
        } else {
            setMethod();
        }
        return;
    }
    if (alertView->tag() == kSuccessAlertTag && web && modes.web.repeat == 0) {
        if (httpTView->switchWeb() && httpTView->switchWeb()->isOn()) {
            loadWebViews();
        }
        return;
    }
    if (alertView->tag() == kFixedPromptTag) {
        const QString text = textView->text();
        settings::ParameterSet& set = modes.current();
        set.fixTextArray.insert(QString::number(++set.fixCount), text);
        if (computer) {
            set.info = text;
            if (linkTView) {
                linkTView->reloadData();
            }
        } else {
            // An absent text counts as the empty one here.
            set.info = set.info.value_or(QString()) + text;
            if (httpTView && httpTView->httpTableView()) {
                httpTView->httpTableView()->reloadData();
            }
        }
        return;
    }
    if (alertView->tag() != kManualPromptTag) {
        return;  // a success alert with nothing to follow
    }

    PendingManual mark;
    mark.walkId = alertView->property(kWalkProperty).toULongLong();
    mark.mode = int8_t(alertView->property(kModeProperty).toInt());
    mark.listGeneration = alertView->property(kGenerationProperty).toULongLong();
    if (mark.walkId == 0 || mark.walkId != walkId || promptWalkId != mark.walkId) {
        foundation::log("---%s: prompt of an earlier walk, ignored", __func__);
        return;
    }
    promptWalkId = 0;

    if (buttonIndex == 1) {
        textView->resignFirstResponder();
        pendingManual = mark;
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        const bool shared = !weakSelf.expired();
        BarcodeViewController* self = this;
        const uint64_t id = mark.walkId;
        foundation::Scheduler::main().after(0.5, [weakSelf, shared, self, id]() {
            if (shared && weakSelf.expired()) {
                return;
            }
            // Only the pause of its own walk: a later start has dropped this one.
            if (!self->pendingManual || self->pendingManual->walkId != id) {
                foundation::log("---fuckyou: continuation of an earlier walk, dropped");
                return;
            }
            self->fuckyou();
        });
        return;
    }
    // "终止录入": the walk ends where it stands.
    endWalk("manual entry stopped");
}

void BarcodeViewController::fuckyou()
{
    if (!pendingManual) {
        foundation::log("---%s: no manual entry waits, nothing appended", __func__);
        return;
    }
    const PendingManual mark = *pendingManual;
    pendingManual.reset();
    if (mark.walkId != walkId) {
        foundation::log("---%s: continuation of an earlier walk, dropped", __func__);
        return;
    }
    if (!waitStillCurrent(mark)) {
        endWalk("mode or parameter list changed during the pause");
        return;
    }
    modes.current().messArray.append(textView->text());
    run();
}
