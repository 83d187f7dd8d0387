// The walk over a mode's parameter list, without a screen: the start guard,
// the resets, the parameters that continue at once, the waits at the reader
// and the prompt, and what a start, a change of list or mode and a missing
// fixed text do to a walk under way.
#include <gtest/gtest.h>

#include <functional>

#include "DeliverySupport.h"
#include "delivery/Messages.h"
#include "support/LogRecorder.h"
#include "support/ManualScheduler.h"
#include "support/QtPrint.h"

using deliverytest::PromptingPresenter;
using deliverytest::RecordingDelivery;

namespace {

class WalkTest : public ::testing::Test {
protected:
    WalkTest() { presenter.walk = &walk; }

    testsupport::ManualScheduler time;
    testsupport::LogRecorder log;
    delivery::ModeSets sets;
    PromptingPresenter presenter;
    RecordingDelivery toReceiver{sets.computer};
    RecordingDelivery toWeb{sets.web};
    delivery::Walk walk{sets, presenter, toReceiver, toWeb};

    void computerSet(const QStringList& list, const QMap<QString, QString>& fixed = {})
    {
        sets.isTcpOrHttp = 1;
        sets.computer.ipStr = QStringLiteral("127.0.0.1");
        sets.computer.replaceList(list);
        sets.computer.fixTextArray = fixed;
    }
    void webSet(const QStringList& list, const QMap<QString, QString>& fixed = {})
    {
        sets.isTcpOrHttp = 0;
        sets.web.ipStr = QStringLiteral("http://127.0.0.1/find?q=");
        sets.web.replaceList(list);
        sets.web.fixTextArray = fixed;
    }
    // "确定录入" of the newest prompt, with the typed text.
    void confirmManual(const QString& text)
    {
        ASSERT_FALSE(presenter.prompts.empty());
        walk.manualConfirmed(presenter.prompts.back(), text);
    }
    int deliveries() const { return int(toReceiver.delivered.size() + toWeb.delivered.size()); }
};

}  // namespace

TEST_F(WalkTest, FixedAndKeyParametersReachTheDeliveryWithinTheStart)
{
    // The third fixed parameter reads the key "3", whatever its position.
    computerSet({"固定数据", "TAB", "固定数据", "ENTER", "固定数据"}, {{"1", "a"}, {"2", "b{"}, {"3", "c"}});
    walk.setMethod();  // no event is processed before the checks below

    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"a", "TAB", "b{", "ENTER", "c"}));
    EXPECT_EQ(sets.computer.whichStep, 5u);  // stays at the list's length until the next start
    EXPECT_EQ(sets.computer.fixCount, 3u);
    EXPECT_FALSE(walk.waiting());
    EXPECT_EQ(presenter.manualPrompts, 0);
    EXPECT_EQ(presenter.scans, 0);
}

TEST_F(WalkTest, StopsOnceAtTheReaderAndFinishesAfterTheValue)
{
    computerSet({"拍摄条码", "TAB", "固定数据", "ENTER"}, {{"1", "F"}});
    walk.setMethod();
    EXPECT_EQ(presenter.scans, 1);
    EXPECT_TRUE(walk.waitsAtReader());
    EXPECT_TRUE(walk.waiting());
    EXPECT_TRUE(sets.computer.messArray.isEmpty());
    EXPECT_EQ(deliveries(), 0);

    walk.scanned(QStringLiteral("42"));
    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"42", "TAB", "F", "ENTER"}));
    EXPECT_FALSE(walk.waiting());

    // One value per reader: a late second text is dropped.
    walk.scanned(QStringLiteral("43"));
    EXPECT_EQ(sets.computer.messArray.size(), 4);
    EXPECT_EQ(deliveries(), 1);
}

TEST_F(WalkTest, ReaderValueGoesToTheCurrentModeOnly)
{
    computerSet({"TAB"});
    sets.computer.messArray = {"kept"};
    webSet({"拍摄条码", "手动数据"});
    walk.setMethod();
    walk.scanned(QStringLiteral("http://x/?a=1"));
    EXPECT_EQ(sets.web.messArray, QStringList({"http://x/?a=1"}));
    EXPECT_TRUE(sets.computer.messArray.isEmpty());  // emptied by the start, untouched since
    EXPECT_EQ(presenter.manualPrompts, 1);
}

TEST_F(WalkTest, StartGuardInEachMode)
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
        SCOPED_TRACE(c.name);
        settings::ParameterSet& set = c.web ? sets.web : sets.computer;
        sets.isTcpOrHttp = c.web ? 0 : 1;
        set.ipStr = c.address;
        set.replaceList(c.list);
        sets.computer.messArray = {"computer value"};
        sets.web.messArray = {"web value"};
        sets.computer.whichStep = 7;
        sets.web.whichStep = 7;
        const uint64_t walkBefore = walk.walkId();

        walk.setMethod();

        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_EQ(presenter.alerts[0].message, delivery::messages::kAddParameterFirst);
        EXPECT_FALSE(presenter.alerts[0].success);
        // Nothing changes and no walk starts.
        EXPECT_EQ(walk.walkId(), walkBefore);
        EXPECT_EQ(sets.computer.messArray, QStringList({"computer value"}));
        EXPECT_EQ(sets.web.messArray, QStringList({"web value"}));
        EXPECT_EQ(sets.computer.whichStep, 7u);
        EXPECT_EQ(sets.web.whichStep, 7u);
        EXPECT_EQ(deliveries(), 0);
        EXPECT_EQ(presenter.manualPrompts + presenter.scans, 0);
        presenter.dismissAll();
    }
}

TEST_F(WalkTest, ComputerStartResetsTheWebSetToo)
{
    sets.web.whichStep = 5;
    sets.web.fixCount = 3;
    sets.web.messArray = {"x", "y"};  // the web set needs nothing for a computer start
    computerSet({"手动数据"});
    sets.computer.fixCount = 4;
    walk.setMethod();
    EXPECT_EQ(sets.web.whichStep, 0u);
    EXPECT_EQ(sets.web.fixCount, 0u);
    EXPECT_TRUE(sets.web.messArray.isEmpty());
    EXPECT_EQ(sets.computer.whichStep, 1u);
    EXPECT_EQ(sets.computer.fixCount, 0u);
    EXPECT_EQ(presenter.manualPrompts, 1);
}

TEST_F(WalkTest, AConfirmedManualEntryGoesInAfterTheHalfSecondPause)
{
    computerSet({"手动数据", "ENTER"});
    walk.setMethod();
    confirmManual(QString());  // nothing typed
    time.advance(0.4);
    EXPECT_TRUE(sets.computer.messArray.isEmpty());
    EXPECT_TRUE(walk.waiting());
    time.advance(0.1);
    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"", "ENTER"}));
    EXPECT_FALSE(walk.waiting());
}

TEST_F(WalkTest, RestartAfterAStoppedWalk)
{
    computerSet({"TAB", "手动数据", "拍摄条码"});

    // Stopped at the prompt.
    walk.setMethod();
    ASSERT_EQ(presenter.prompts.size(), 1u);
    walk.manualStopped(presenter.prompts.back());  // "终止录入"
    time.advance(1.0);
    EXPECT_FALSE(walk.waiting());
    EXPECT_EQ(sets.computer.messArray, QStringList({"TAB"}));

    // Cancelled at the reader; a text after the cancel is dropped.
    walk.setMethod();
    confirmManual("m");
    time.advance(1.0);
    ASSERT_TRUE(walk.waitsAtReader());
    walk.readerCancelled();
    EXPECT_FALSE(walk.waiting());
    walk.scanned(QStringLiteral("late"));
    EXPECT_EQ(sets.computer.messArray, QStringList({"TAB", "m"}));
    EXPECT_EQ(deliveries(), 0);

    // A new start begins at the first parameter with empty values.
    walk.setMethod();
    EXPECT_EQ(sets.computer.messArray, QStringList({"TAB"}));
    confirmManual("n");
    time.advance(1.0);
    walk.scanned(QStringLiteral("7"));
    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"TAB", "n", "7"}));
}

// --- a start while a walk is under way ends the earlier walk

TEST_F(WalkTest, StartDuringThePauseDropsTheEarlierContinuation)
{
    computerSet({"手动数据", "TAB"});
    walk.setMethod();
    confirmManual("old");
    time.advance(0.2);
    ASSERT_TRUE(walk.waiting());

    walk.setMethod();  // the new walk opens its own prompt
    ASSERT_EQ(presenter.prompts.size(), 2u);
    time.advance(0.5);  // the earlier walk's continuation falls due
    EXPECT_TRUE(sets.computer.messArray.isEmpty());
    EXPECT_EQ(deliveries(), 0);
    EXPECT_EQ(sets.computer.whichStep, 1u);
    EXPECT_TRUE(walk.promptOpen(presenter.prompts.back()));

    confirmManual("new");
    time.advance(0.5);
    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"new", "TAB"}));
}

TEST_F(WalkTest, PromptOfAnEarlierWalkDoesNothingToTheNewOne)
{
    computerSet({"手动数据", "TAB"});
    walk.setMethod();
    walk.setMethod();  // as a restart would, with the earlier prompt still open
    ASSERT_EQ(presenter.prompts.size(), 2u);
    const delivery::Walk::Mark earlier = presenter.prompts[0];
    const delivery::Walk::Mark current = presenter.prompts[1];
    EXPECT_FALSE(walk.promptOpen(earlier));
    EXPECT_TRUE(walk.promptOpen(current));

    walk.manualConfirmed(earlier, QStringLiteral("typed"));
    walk.manualStopped(earlier);
    time.advance(1.0);
    EXPECT_TRUE(sets.computer.messArray.isEmpty());
    EXPECT_EQ(deliveries(), 0);
    EXPECT_TRUE(walk.waiting());
    EXPECT_TRUE(walk.promptOpen(current));

    confirmManual("v");
    time.advance(0.5);
    ASSERT_EQ(toReceiver.delivered.size(), 1u);
    EXPECT_EQ(toReceiver.delivered[0], QStringList({"v", "TAB"}));
}

TEST_F(WalkTest, ReaderTextOfAnEarlierWalkIsDropped)
{
    computerSet({"拍摄条码", "TAB"});
    walk.setMethod();  // the computer walk waits at the reader
    ASSERT_TRUE(walk.waitsAtReader());
    webSet({"手动数据"});
    walk.setMethod();  // a web walk starts and waits at its prompt
    EXPECT_FALSE(walk.waitsAtReader());

    walk.scanned(QStringLiteral("42"));
    EXPECT_TRUE(sets.computer.messArray.isEmpty());
    EXPECT_TRUE(sets.web.messArray.isEmpty());
    EXPECT_EQ(sets.web.whichStep, 1u);
    EXPECT_TRUE(walk.promptOpen(presenter.prompts.back()));
    EXPECT_TRUE(walk.waiting());
}

// --- changes while a walk waits end it without appending

TEST_F(WalkTest, ChangeOfListOrModeDuringAWaitEndsTheWalkWithoutAppending)
{
    struct Case {
        const char* name;
        bool web;
        bool atReader;  // else in the pause after a manual entry
        std::function<void(delivery::ModeSets&)> change;
    };
    const Case cases[] = {
        {"computer list cleared", false, false, [](delivery::ModeSets& m) { m.computer.clearList(); }},
        {"web list cleared", true, false, [](delivery::ModeSets& m) { m.web.clearList(); }},
        {"switched to web mode", false, false, [](delivery::ModeSets& m) { m.isTcpOrHttp = 0; }},
        {"switched to computer mode", true, false, [](delivery::ModeSets& m) { m.isTcpOrHttp = 1; }},
        {"computer list grew", false, false, [](delivery::ModeSets& m) { m.computer.appendParameter("ENTER"); }},
        {"web list grew at the reader", true, true, [](delivery::ModeSets& m) { m.web.appendParameter("手动数据"); }},
        {"switched mode at the reader", false, true, [](delivery::ModeSets& m) { m.isTcpOrHttp = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sets can walk: a wrong value would have somewhere to go.
        const QString kind = c.atReader ? QStringLiteral("拍摄条码") : QStringLiteral("手动数据");
        computerSet({kind, "TAB"});
        webSet({kind, "手动数据"});
        sets.isTcpOrHttp = c.web ? 0 : 1;
        walk.setMethod();
        if (c.atReader) {
            c.change(sets);
            walk.scanned(QStringLiteral("late"));
        } else {
            confirmManual("late");
            time.advance(0.1);
            c.change(sets);
            time.advance(1.0);  // the continuation runs
        }
        EXPECT_TRUE(sets.computer.messArray.isEmpty());
        EXPECT_TRUE(sets.web.messArray.isEmpty());
        EXPECT_EQ(deliveries(), 0);
        EXPECT_FALSE(walk.waiting());
        EXPECT_TRUE(log.contains("---endWalk"));
        log.clear();
    }
}

// --- a fixed parameter without a stored text

TEST_F(WalkTest, MissingFixedTextEndsTheWalkWithAnAlertAndSendsNothing)
{
    const QStringList list{"固定数据", "固定数据", "手动数据"};
    const QMap<QString, QString> fixed{{"1", "a"}};
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "web" : "computer");
        if (web) {
            webSet(list, fixed);
        } else {
            computerSet(list, fixed);
        }
        walk.setMethod();
        EXPECT_EQ(deliveries(), 0);
        EXPECT_FALSE(walk.waiting());
        EXPECT_EQ(presenter.manualPrompts, 0);  // the walk went no further
        ASSERT_EQ(presenter.alerts.size(), 1u);
        EXPECT_TRUE(presenter.alerts[0].message.startsWith(QStringLiteral("第2个固定数据没有保存的内容")));
        // The list and its texts stay as they are.
        const settings::ParameterSet& set = web ? sets.web : sets.computer;
        EXPECT_EQ(set.contentArray, list);
        EXPECT_EQ(set.fixTextArray, fixed);
        EXPECT_TRUE(log.contains(QStringLiteral("no fixed text stored under \"2\", walk ended, nothing sent")));
        presenter.dismissAll();
        log.clear();
    }
}

// --- no delivery from values out of step with their list

TEST_F(WalkTest, ValuesOutOfStepNeverReachTheDelivery)
{
    for (const bool web : {false, true}) {
        SCOPED_TRACE(web ? "web" : "computer");
        if (web) {
            webSet({"拍摄条码", "固定数据"}, {{"1", "f"}});
        } else {
            computerSet({"拍摄条码", "TAB"});
        }
        walk.setMethod();
        sets.current().messArray.append("stray");  // a value that belongs to no parameter
        walk.scanned(QStringLiteral("42"));
        EXPECT_EQ(deliveries(), 0);
        EXPECT_FALSE(walk.waiting());
        EXPECT_TRUE(log.contains("out of step"));
        log.clear();
    }
}
