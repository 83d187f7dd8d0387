// The walk and the deliveries as the main screen runs them: what they ask for
// shows as the screen's alerts, overlay, tables and pages; the prompts'
// buttons and the screen's commands reach the walk. (The walk and the
// deliveries themselves are tested without a screen, in tests/delivery.)
#include "WalkSupport.h"

#include <QHostAddress>

#include "platform/ui/NavigationController.h"
#include "screens/ScreenHelpers.h"
#include "screens/WebViewController.h"
#include "settings/SystemSettings.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"
#include "support/QtPrint.h"

using walktest::WalkFixture;
using WalkOnScreen = WalkFixture;

namespace {

const QString kTitle = QStringLiteral("消息提示");
const QString kOk = QStringLiteral("确定");

// One plain alert, or the success alert of a mode, as the screen shows it.
void expectAlert(ui::AlertView* alert, const QString& message, BarcodeViewController* delegate, int tag, int drop)
{
    // A fatal failure in this helper returns from the helper only and the calling test runs on, so
    // a test that goes on to use the alert needs its own check.
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), kTitle);
    EXPECT_EQ(alert->message(), message);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), kOk);
    // Success alerts have the screen as delegate, so their dismissal reaches it. Plain alerts are
    // expected with null and tag 0.
    EXPECT_EQ(alert->delegate(), static_cast<ui::AlertViewDelegate*>(delegate));
    EXPECT_EQ(alert->tag(), tag);
    EXPECT_EQ(alert->translationX(), 0);
    EXPECT_EQ(alert->translationY(), drop);
}

}  // namespace

TEST_F(WalkOnScreen, TheStartGuardAndAMissingFixedTextArePlainAlerts)
{
    computerSet({});
    app.tapStart();
    expectAlert(app.topAlert(), QStringLiteral("亲，请先点击‘添加参数’添加一个"), nullptr, 0, 0);
    // Closes the first alert, so the topAlert read next can only come from the second start.
    app.dismissAllAlerts();

    computerSet({"固定数据"});
    app.tapStart();
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_TRUE(app.topAlert()->message().startsWith(QStringLiteral("第1个固定数据没有保存的内容")));
    // The message was checked by its beginning above. Passing the alert's own message back makes
    // this call check the remaining traits: title, button, delegate, tag and position.
    expectAlert(app.topAlert(), app.topAlert()->message(), nullptr, 0, 0);
}

TEST_F(WalkOnScreen, AComputerWalkIsDeliveredToTheReceiverAndConfirmed)
{
    testsupport::FakeReceiver receiver(settings::systemSettings().passPhrase);
    computerSet({"固定数据", "TAB"}, {{"1", "a{"}});
    // Must come after computerSet, which puts in a port on which nothing listens.
    s.modes.computer.currPort = receiver.portText();

    app.tapStart();  // fixed parameters and keys: handed over within the tap
    const QString line = QStringLiteral("{a/*LB*/}[9]\r\n");
    EXPECT_EQ(s.exchange->socketData(), line);
    EXPECT_EQ(s.modes.computer.info, line);
    EXPECT_FALSE(s.hudView->isHidden());
    EXPECT_TRUE(s.deliveryRunning());

    // The receiver's answer arrives through the event loop, so the loop is run until the alert
    // shows. The checks above hold before that, straight after the tap.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return app.topAlert() != nullptr; }));
    expectAlert(app.topAlert(), QStringLiteral("发送成功"), &s, 10, 0);
    EXPECT_TRUE(s.hudView->isHidden());
    EXPECT_FALSE(s.deliveryRunning());
    // The built line is the second one the receiver gets, at index 1.
    EXPECT_EQ(receiver.lines().value(1), line.toUtf8());
    // The table shows the line that was sent.
    EXPECT_EQ(screentest::addedLabelText(screentest::cellInView(s.linkTView, {2, 0})), line);
}

TEST_F(WalkOnScreen, AFailedExchangeIsAPlainAlert)
{
    testsupport::FakeReceiver receiver(settings::systemSettings().passPhrase);
    // Queued before the tap, so that this reply is ready when the exchange starts; it is what
    // makes the exchange fail.
    receiver.queueReply("103\r\n");
    computerSet({"TAB"});
    s.modes.computer.currPort = receiver.portText();
    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return app.topAlert() != nullptr; }));
    expectAlert(app.topAlert(), QStringLiteral("验证失败，请重新验证"), nullptr, 0, 0);
    EXPECT_TRUE(s.hudView->isHidden());
}

TEST_F(WalkOnScreen, AWebWalkIsSentConfirmedAndOpensThePage)
{
    testsupport::FakeWebServer server;
    webSet({"固定数据"}, {{"1", "x 1"}});
    app.web().setIpStr(server.url("/s?q="));
    // Off during the walk and turned on only once the alert is up, which shows that the switch
    // counts at the moment of dismissal.
    app.web().switchWeb()->setOn(false);

    app.tapStart();
    // The fixed text is added to the address as typed: /s?q= and x 1 give /s?q=x 1, with the blank
    // left unencoded in what the screen keeps and shows.
    const QString built = server.url("/s?q=x 1");
    EXPECT_EQ(s.webDelivery->realUrl(), built);
    EXPECT_EQ(app.web().info(), built);
    EXPECT_FALSE(s.hudView->isHidden());
    EXPECT_TRUE(s.deliveryRunning());
    EXPECT_EQ(screentest::addedLabelText(screentest::cellInView(app.web().httpTableView(), {2, 0})), built);

    ASSERT_TRUE(testsupport::pumpUntil([&] { return app.topAlert() != nullptr; }, 8000));
    // Web success has its own wording and sits 10 points lower than the computer alert; the tag is
    // 10 for both.
    expectAlert(app.topAlert(), QStringLiteral("发送成功了"), &s, 10, 10);
    EXPECT_TRUE(s.hudView->isHidden());
    EXPECT_FALSE(s.deliveryRunning());

    // With the open-page switch on, the dismissal opens the page on the address.
    app.web().switchWeb()->setOn(true);
    app.topAlert()->pressButtonAtIndex(0);
    auto* page = dynamic_cast<WebViewController*>(app.navigation().topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->urlString(), built);
}

TEST_F(WalkOnScreen, AFailedWebRequestIsAPlainAlert)
{
    webSet({"固定数据"}, {{"1", "x"}});  // nothing listens on the address
    app.web().switchWeb()->setOn(false);
    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return app.topAlert() != nullptr; }, 12000));
    expectAlert(app.topAlert(), QStringLiteral("发送失败了"), nullptr, 0, 0);
    EXPECT_TRUE(s.hudView->isHidden());
}

TEST_F(WalkOnScreen, ButtonsOfAnEarlierWalksPromptDoNothingToTheNewOne)
{
    computerSet({"手动数据", "TAB"});
    // Starts a walk without the start button. Its first entry is manual, so it stops at once at a
    // prompt.
    s.setMethod();
    ui::AlertView* earlier = manualPrompt();
    ASSERT_NE(earlier, nullptr);

    s.setMethod();  // as a restart would, with the earlier prompt still open
    ui::AlertView* current = manualPrompt();
    ASSERT_NE(current, nullptr);
    // If both pointers were the same alert, the press below would confirm the new walk and the
    // test would prove nothing.
    ASSERT_NE(current, earlier);

    s.textView->setText("typed");
    earlier->pressButtonAtIndex(1);  // "确定录入" of the earlier walk
    // Leaves time for a wrongly accepted press to carry the walk on before the checks look for its
    // traces.
    advance(1.0);
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(s.exchange->socketData().has_value());
    EXPECT_TRUE(s.walkWaiting());
    EXPECT_EQ(manualPrompt(), current);

    confirmManual("v");
    advance(0.5);
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{v}[9]\r\n"));
}

TEST_F(WalkOnScreen, CommandsDuringThePauseEndTheWalkWithoutAppending)
{
    struct Case {
        const char* name;
        // The mode the walk starts in, not the one a command switches to.
        bool web;
        std::function<void(testsupport::AppHarness&)> change;
    };
    const Case cases[] = {
        {"computer list cleared", false, [](testsupport::AppHarness& a) { a.screen().setAgain(); }},
        {"web list cleared", true, [](testsupport::AppHarness& a) { a.screen().setAgain(); }},
        {"switched to web mode", false, [](testsupport::AppHarness& a) { a.chooseWebMode(); }},
        {"switched to computer mode", true, [](testsupport::AppHarness& a) { a.chooseComputerMode(); }},
        {"computer list grew", false,
         [](testsupport::AppHarness& a) {
             BarcodeViewController& screen = a.screen();
             // Selects the picker row of ENTER, and pickerDone then adds it, so the list grows
             // during the pause.
             screen.currRow = uint32_t(screen.pickerRows->tcpArray.indexOf("ENTER"));
             screen.pickerDone();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sets can walk: a wrong continuation would have somewhere to go.
        computerSet({"手动数据", "TAB"});
        webSet({"手动数据", "手动数据"});
        // The mode is chosen after both sets are filled, because webSet itself switches to web
        // mode.
        if (c.web) {
            app.chooseWebMode();
        } else {
            app.chooseComputerMode();
        }
        s.setMethod();
        confirmManual("late");
        // Shorter than the pause that follows a confirmed prompt, so the command below comes
        // before the walk goes on.
        advance(0.1);

        c.change(app);
        app.settle(1.0);  // the continuation runs

        // Both modes are checked, since after a switch a late value could land in either.
        EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
        EXPECT_TRUE(app.web().messArray().isEmpty());
        EXPECT_FALSE(s.exchange->socketData().has_value());
        EXPECT_FALSE(s.webDelivery->realUrl().has_value());
        EXPECT_FALSE(s.walkWaiting());
        EXPECT_EQ(manualPrompt(), nullptr);
        EXPECT_TRUE(app.logContains("---endWalk"));
        app.dismissAllAlerts();
        // Without this, the ---endWalk line of one case would satisfy the check of the next.
        app.clearLog();
    }
}
