// The walk over a mode's parameter list: the start guard, the resets, the
// parameters that continue at once, the waits at the reader and the prompt,
// and what a start, a change of list or mode and a missing fixed text do to a
// walk under way.
#include "WalkSupport.h"

#include "platform/ui/BusyOverlay.h"

using walktest::WalkFixture;

namespace {

const QString kGuardMessage = QStringLiteral("亲，请先点击‘添加参数’添加一个");

}  // namespace

using Walk = WalkFixture;

TEST_F(Walk, FixedAndKeyParametersReachTheDeliveryWithinTheStart)
{
    // The third fixed parameter reads the key "3", whatever its position.
    computerSet({"固定数据", "TAB", "固定数据", "ENTER", "固定数据"}, {{"1", "a"}, {"2", "b{"}, {"3", "c"}});
    ASSERT_TRUE(s.hudView->isHidden());

    s.setMethod();  // no event is processed before the checks below

    const QString line = QStringLiteral("{a}[9]{b/*LB*/}[13]{c}\r\n");
    EXPECT_EQ(s.socketData, line);
    EXPECT_EQ(s.modes.computer.info, line);
    EXPECT_FALSE(s.hudView->isHidden());
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"a", "TAB", "b{", "ENTER", "c"}));
    EXPECT_EQ(s.modes.computer.whichStep, 5u);
    EXPECT_EQ(s.modes.computer.fixCount, 3u);
    EXPECT_FALSE(s.walkWaiting());
    EXPECT_EQ(manualPrompt(), nullptr);
}

TEST_F(Walk, StopsOnceAtTheReaderAndFinishesAfterTheValue)
{
    computerSet({"拍摄条码", "TAB", "固定数据", "ENTER"}, {{"1", "F"}});
    s.setMethod();
    EXPECT_TRUE(s.walkWaiting());
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(s.socketData.has_value());

    // A report whose symbols give no text leaves the reader waiting.
    s.readerDidFinishPickingResults(nullptr, {std::nullopt});
    EXPECT_TRUE(s.walkWaiting());
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());

    // The first symbol with a text is taken; the others are ignored.
    s.readerDidFinishPickingResults(nullptr, {std::nullopt, QString("42"), QString("99")});
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"42", "TAB", "F", "ENTER"}));
    EXPECT_EQ(s.socketData, QStringLiteral("{42}[9]{F}[13]\r\n"));
    EXPECT_FALSE(s.walkWaiting());

    // The reader reports once per parameter: a late second report is dropped.
    s.readerDidFinishPickingResults(nullptr, {QString("43")});
    EXPECT_EQ(s.modes.computer.messArray.size(), 4);
}

TEST_F(Walk, ReaderValueGoesToTheCurrentModeOnly)
{
    computerSet({"TAB"});
    s.modes.computer.messArray = {"kept"};
    webSet({"拍摄条码", "手动数据"});
    s.setMethod();
    s.readerDidFinishPickingResults(nullptr, {QString("http://x/?a=1")});
    EXPECT_EQ(app.web().messArray(), QStringList({"http://x/?a=1"}));
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());  // emptied by the start, untouched since
    EXPECT_NE(manualPrompt(), nullptr);
}

TEST_F(Walk, StartGuardInEachMode)
{
    struct Case {
        const char* name;
        bool web;
        std::optional<QString> address;
        QStringList list;
    };
    const Case cases[] = {
        {"computer, empty list", false, QString("127.0.0.1"), {}},
        {"computer, absent address", false, std::nullopt, {"TAB"}},
        {"computer, empty address", false, QString(""), {"TAB"}},
        {"web, empty list", true, QString("http://127.0.0.1/"), {}},
        {"web, absent address", true, std::nullopt, {"手动数据"}},
        {"web, empty address", true, QString(""), {"手动数据"}},
    };
    for (const Case& c : cases) {
        if (c.web) {
            app.chooseWebMode();
            app.web().setIpStr(c.address);
            app.web().setContentArray(c.list);
        } else {
            app.chooseComputerMode();
            s.modes.computer.ipStr = c.address;
            s.modes.computer.contentArray = c.list;
        }
        s.modes.computer.messArray = {"computer value"};
        app.web().setMessArray({"web value"});
        s.modes.computer.whichStep = 7;
        app.web().setWhichStep(7);
        const uint64_t walkBefore = s.walkId;

        s.setMethod();

        ui::AlertView* alert = ui::AlertView::topAlert();
        ASSERT_NE(alert, nullptr) << c.name;
        EXPECT_EQ(alert->title(), QStringLiteral("消息提示")) << c.name;
        EXPECT_EQ(alert->message(), kGuardMessage) << c.name;
        ASSERT_EQ(alert->numberOfButtons(), 1) << c.name;
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定")) << c.name;
        EXPECT_EQ(alert->delegate(), nullptr) << c.name;
        // Nothing changes and no walk starts.
        EXPECT_EQ(s.walkId, walkBefore) << c.name;
        EXPECT_EQ(s.modes.computer.messArray, QStringList({"computer value"})) << c.name;
        EXPECT_EQ(app.web().messArray(), QStringList({"web value"})) << c.name;
        EXPECT_EQ(s.modes.computer.whichStep, 7u) << c.name;
        EXPECT_EQ(app.web().whichStep(), 7u) << c.name;
        EXPECT_FALSE(s.socketData.has_value()) << c.name;
        alert->pressButtonAtIndex(0);
        EXPECT_EQ(ui::AlertView::topAlert(), nullptr) << c.name;
    }
}

TEST_F(Walk, ComputerStartResetsTheWebSetToo)
{
    MyHttpTableView& web = app.web();
    web.setContentArray({});  // the web set needs nothing for a computer start
    web.setWhichStep(5);
    web.setFixCount(3);
    web.setMessArray({"x", "y"});
    computerSet({"手动数据"});
    s.modes.computer.fixCount = 4;
    s.setMethod();
    EXPECT_EQ(web.whichStep(), 0u);
    EXPECT_EQ(web.fixCount(), 0u);
    EXPECT_TRUE(web.messArray().isEmpty());
    EXPECT_EQ(s.modes.computer.whichStep, 1u);
    EXPECT_EQ(s.modes.computer.fixCount, 0u);
    EXPECT_NE(manualPrompt(), nullptr);
}

TEST_F(Walk, RestartAfterAStoppedWalk)
{
    computerSet({"TAB", "手动数据", "拍摄条码"});

    // Stopped at the prompt.
    s.setMethod();
    ASSERT_NE(manualPrompt(), nullptr);
    manualPrompt()->pressButtonAtIndex(0);  // "终止录入"
    app.settle(1.0);
    EXPECT_FALSE(s.walkWaiting());
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"TAB"}));
    EXPECT_EQ(manualPrompt(), nullptr);

    // Cancelled at the reader; a report after the cancel is dropped.
    s.setMethod();
    confirmManual("m");
    app.settle(1.0);
    ASSERT_TRUE(s.walkWaiting());
    s.zbarCancelMethod();
    EXPECT_FALSE(s.walkWaiting());
    s.readerDidFinishPickingResults(nullptr, {QString("late")});
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"TAB", "m"}));
    EXPECT_FALSE(s.socketData.has_value());

    // A new start begins at the first parameter with empty values.
    s.setMethod();
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"TAB"}));
    confirmManual("n");
    app.settle(1.0);
    s.readerDidFinishPickingResults(nullptr, {QString("7")});
    EXPECT_EQ(s.socketData, QStringLiteral("[9]{n}{7}\r\n"));
}

// --- a start while a walk is under way ends the earlier walk

TEST_F(Walk, StartDuringThePauseDropsTheEarlierContinuation)
{
    computerSet({"手动数据", "TAB"});
    s.setMethod();
    confirmManual("old");
    advance(0.2);
    ASSERT_TRUE(s.walkWaiting());

    s.setMethod();  // the new walk opens its own prompt
    ASSERT_NE(manualPrompt(), nullptr);
    advance(0.5);   // the earlier walk's continuation falls due
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(s.socketData.has_value());
    EXPECT_EQ(s.modes.computer.whichStep, 1u);
    EXPECT_NE(manualPrompt(), nullptr);

    confirmManual("new");
    advance(0.5);
    EXPECT_EQ(s.socketData, QStringLiteral("{new}[9]\r\n"));
}

TEST_F(Walk, PromptOfAnEarlierWalkDoesNothingToTheNewOne)
{
    computerSet({"手动数据", "TAB"});
    s.setMethod();
    ui::AlertView* earlier = manualPrompt();
    ASSERT_NE(earlier, nullptr);

    s.setMethod();  // as a restart would, with the earlier prompt still open
    ui::AlertView* current = manualPrompt();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current, earlier);

    s.textView->setText("typed");
    earlier->pressButtonAtIndex(1);  // "确定录入" of the earlier walk
    advance(1.0);
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_FALSE(s.socketData.has_value());
    EXPECT_TRUE(s.walkWaiting());
    EXPECT_EQ(manualPrompt(), current);

    confirmManual("v");
    advance(0.5);
    EXPECT_EQ(s.socketData, QStringLiteral("{v}[9]\r\n"));
}

TEST_F(Walk, ReaderResultOfAnEarlierWalkIsDropped)
{
    computerSet({"拍摄条码", "TAB"});
    s.setMethod();  // the computer walk waits at the reader
    ASSERT_TRUE(s.walkWaiting());
    webSet({"手动数据"});
    s.setMethod();  // a web walk starts and waits at its prompt
    ASSERT_NE(manualPrompt(), nullptr);

    s.readerDidFinishPickingResults(nullptr, {QString("42")});
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_TRUE(app.web().messArray().isEmpty());
    EXPECT_EQ(app.web().whichStep(), 1u);
    EXPECT_NE(manualPrompt(), nullptr);
    EXPECT_TRUE(s.walkWaiting());
}

// --- changes during the pause after a manual entry end the walk

TEST_F(Walk, ChangeDuringThePauseEndsTheWalkWithoutAppending)
{
    struct Case {
        const char* name;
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
             screen.currRow = uint32_t(screen.tcpArray.indexOf("ENTER"));
             screen.pickerDone();
         }},
    };
    for (const Case& c : cases) {
        // Both sets can walk: a wrong continuation would have somewhere to go.
        computerSet({"手动数据", "TAB"});
        webSet({"手动数据", "手动数据"});
        if (c.web) {
            app.chooseWebMode();
        } else {
            app.chooseComputerMode();
        }
        s.socketData.reset();
        s.realUrl.reset();
        s.setMethod();
        confirmManual("late");
        advance(0.1);

        c.change(app);
        app.settle(1.0);  // the continuation runs

        EXPECT_TRUE(s.modes.computer.messArray.isEmpty()) << c.name;
        EXPECT_TRUE(app.web().messArray().isEmpty()) << c.name;
        EXPECT_FALSE(s.socketData.has_value()) << c.name;
        EXPECT_FALSE(s.realUrl.has_value()) << c.name;
        EXPECT_FALSE(s.walkWaiting()) << c.name;
        EXPECT_EQ(manualPrompt(), nullptr) << c.name;
        EXPECT_TRUE(app.logContains("---endWalk")) << c.name;
        app.dismissAllAlerts();
        app.clearLog();
    }
}

// --- a fixed parameter without a stored text

TEST_F(Walk, MissingFixedTextEndsTheWalkWithAnAlertAndSendsNothing)
{
    const QStringList list{"固定数据", "固定数据", "手动数据"};
    const QMap<QString, QString> fixed{{"1", "a"}};
    for (const bool web : {false, true}) {
        if (web) {
            webSet(list, fixed);
        } else {
            computerSet(list, fixed);
        }
        s.setMethod();
        EXPECT_FALSE(s.socketData.has_value()) << web;
        EXPECT_FALSE(s.realUrl.has_value()) << web;
        EXPECT_FALSE(s.deliveryRunning) << web;
        EXPECT_FALSE(s.walkWaiting()) << web;
        EXPECT_EQ(manualPrompt(), nullptr) << web;  // the walk went no further
        ui::AlertView* alert = walktest::alertTitled(QStringLiteral("消息提示"));
        ASSERT_NE(alert, nullptr) << web;
        EXPECT_TRUE(alert->message().startsWith(QStringLiteral("第2个固定数据没有保存的内容"))) << web;
        EXPECT_EQ(alert->numberOfButtons(), 1) << web;
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定")) << web;
        // The list and its texts stay as they are.
        EXPECT_EQ(web ? app.web().contentArray() : s.modes.computer.contentArray, list) << web;
        EXPECT_EQ(web ? app.web().fixTextArray() : s.modes.computer.fixTextArray, fixed) << web;
        EXPECT_TRUE(app.logContains(QStringLiteral("no fixed text stored under \"2\", walk ended, nothing sent"))) << web;
        app.dismissAllAlerts();
        app.clearLog();
    }
}

// --- no delivery from values out of step with their list

TEST_F(Walk, ValuesOutOfStepNeverReachTheDelivery)
{
    for (const bool web : {false, true}) {
        if (web) {
            webSet({"拍摄条码", "固定数据"}, {{"1", "f"}});
        } else {
            computerSet({"拍摄条码", "TAB"});
        }
        s.setMethod();
        QStringList& values = web ? app.web().messArray() : s.modes.computer.messArray;
        values.append("stray");  // a value that belongs to no parameter
        s.readerDidFinishPickingResults(nullptr, {QString("42")});
        EXPECT_FALSE(s.socketData.has_value()) << web;
        EXPECT_FALSE(s.realUrl.has_value()) << web;
        EXPECT_FALSE(s.deliveryRunning) << web;
        EXPECT_FALSE(s.walkWaiting()) << web;
        EXPECT_TRUE(app.logContains("out of step")) << web;
        app.clearLog();
    }
}
