// The manual-data and fixed-text prompts, and the one alert delegate method of
// the main screen, which dispatches on the alert's tag (MainScreenAlerts.h):
// the success alert's dismissal, the fixed-text prompt's confirm, the
// manual-data prompt's two buttons.
#include <QVariant>

#include "platform/foundation/Log.h"
#include "screens/BarcodeViewController.h"
#include "screens/MainScreenAlerts.h"

namespace {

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
    if (tag == alerts::kManualPromptTag) {
        alert = new ui::AlertView(QStringLiteral("请输入手动数据"), QStringLiteral("\n\n\n\n\n"), this,
                                  QStringLiteral("终止录入"), {QStringLiteral("确定录入")});
    } else {
        alert = new ui::AlertView(QStringLiteral("请输入固定数据"), QStringLiteral("\n\n\n\n\n"), this, QString(),
                                  {QStringLiteral("确定录入")});
    }
    alert->setTransformTranslation(0, 15);
    alert->setTag(int(tag));
    if (tag == alerts::kManualPromptTag) {
        const delivery::Walk::Mark mark = walk->promptShown();
        alert->setProperty(kWalkProperty, QVariant::fromValue<qulonglong>(mark.walkId));
        alert->setProperty(kModeProperty, QVariant::fromValue<int>(mark.mode));
        alert->setProperty(kGenerationProperty, QVariant::fromValue<qulonglong>(mark.listGeneration));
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
    switch (alertView->tag()) {
    case alerts::kSuccessAlertTag:
        successAlertDismissed();
        return;
    case alerts::kFixedPromptTag:
        fixedTextConfirmed();
        return;
    case alerts::kManualPromptTag:
        manualPromptAnswered(*alertView, buttonIndex);
        return;
    default:
        return;
    }
}

void BarcodeViewController::successAlertDismissed()
{
    // The current mode's loop flag decides, and in web mode the open-page
    // switch: the page (after which the screen's reappearance starts the next
    // walk), or the next walk at once.
    const settings::ParameterSet& set = modes.current();
    const bool openPage = !modes.computerMode() && httpTView->switchWeb()->isOn();
    if (openPage) {
        loadWebViews();
    } else if (set.repeat == 1) {
        setMethod();
    }
}

void BarcodeViewController::fixedTextConfirmed()
{
    // Stored under the next ordinal (pickerDone set the counter to the number
    // of stored texts).
    const QString text = textView->text();
    settings::ParameterSet& set = modes.current();
    set.fixTextArray.insert(QString::number(++set.fixCount), text);
    if (modes.computerMode()) {
        set.info = text;
    } else {
        set.info = set.info.value_or(QString()) + text;  // an absent text counts as the empty one
    }
    reload(modes.mode());
}

void BarcodeViewController::manualPromptAnswered(ui::AlertView& prompt, int buttonIndex)
{
    delivery::Walk::Mark mark;
    mark.walkId = prompt.property(kWalkProperty).toULongLong();
    mark.mode = int8_t(prompt.property(kModeProperty).toInt());
    mark.listGeneration = prompt.property(kGenerationProperty).toULongLong();
    if (!walk->promptOpen(mark)) {
        foundation::log("---alertViewClickedButtonAtIndex: prompt of an earlier walk, ignored");
        return;
    }
    if (buttonIndex == 1) {  // "确定录入": the text goes in after the pause
        textView->resignFirstResponder();
        walk->manualConfirmed(mark, textView->text());
    } else {  // "终止录入": the walk ends where it stands
        walk->manualStopped(mark);
    }
}
