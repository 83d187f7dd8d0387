// Helpers of the tests that walk on the main screen: the screen launched by
// the harness, with each mode's set given directly, and a receiver address on
// which nothing listens (loopback only).
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "support/AppHarness.h"
#include "support/FakeReceiver.h"

namespace walktest {

// The alert on screen with this title, the newest first; null when none.
inline ui::AlertView* alertTitled(const QString& title)
{
    const std::vector<ui::AlertView*> alerts = ui::AlertView::visibleAlerts();
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        if ((*it)->title() == title) {
            return *it;
        }
    }
    return nullptr;
}

inline int countAlertsTitled(const QString& title)
{
    int n = 0;
    for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
        n += alert->title() == title ? 1 : 0;
    }
    return n;
}

inline bool isInside(ui::View* view, ui::View* container)
{
    for (ui::View* v = view; v; v = v->superview()) {
        if (v == container) {
            return true;
        }
    }
    return false;
}

class WalkFixture : public ::testing::Test {
protected:
    testsupport::AppHarness app;
    BarcodeViewController& s = app.screen();

    void advance(double seconds) { foundation::Scheduler::main().advance(seconds); }

    void computerSet(const QStringList& list, const QMap<QString, QString>& fixed = {})
    {
        s.modes.isTcpOrHttp = 1;
        s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
        s.modes.computer.currPort = QString::number(testsupport::FakeReceiver::closedPort());
        s.modes.computer.contentArray = list;
        s.modes.computer.fixTextArray = fixed;
        ++s.modes.computer.listGeneration;
    }

    void webSet(const QStringList& list, const QMap<QString, QString>& fixed = {})
    {
        app.chooseWebMode();
        MyHttpTableView& web = app.web();
        web.setIpStr(QStringLiteral("http://127.0.0.1:%1/find?q=").arg(testsupport::FakeReceiver::closedPort()));
        web.setContentArray(list);
        web.setFixTextArray(fixed);
        ++s.modes.web.listGeneration;
    }

    ui::AlertView* manualPrompt() const { return alertTitled(QStringLiteral("请输入手动数据")); }

    // Types into the shared box and presses "确定录入" of the newest manual prompt.
    void confirmManual(const QString& text)
    {
        ui::AlertView* prompt = manualPrompt();
        ASSERT_NE(prompt, nullptr);
        s.textView->setText(text);
        prompt->pressButtonAtIndex(1);
    }
};

}  // namespace walktest
