// The two prompts and the main screen's alert dispatch: the manual-data
// prompt and its delayed continuation, the fixed-text prompt storing under the
// next ordinal, and what dismissing a success alert starts.
#include "WalkSupport.h"

#include <QTemporaryDir>

#include "platform/foundation/Documents.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/Window.h"

using walktest::WalkFixture;

using Prompts = WalkFixture;

// Checks the two text prompts and the screen's reaction to a dismissed success alert. Both prompts
// borrow the one shared text box, so each opening has to empty it and move it into the new alert.
// A confirmed manual text continues the walk after a pause, while a fixed text is stored at once
// and continues nothing. These tests run on WalkFixture and move time with advance. The dismissal
// test has its own fixture, because it needs a screen that counts page openings, and it runs the
// scheduler by hand for the same control of time.
TEST_F(Prompts, ManualPromptOpensEmptyAndAnEmptyConfirmAppendsTheEmptyText)
{
    computerSet({"手动数据", "ENTER"});
    // Old text in the shared box, so the check that it is empty shows that opening the prompt
    // cleared it.
    s.textView->setText("left over");
    s.setMethod();

    ui::AlertView* prompt = manualPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message(), QStringLiteral("\n\n\n\n\n"));
    EXPECT_EQ(prompt->tag(), 0);
    EXPECT_EQ(prompt->delegate(), &s);
    // Index 0 stops the walk and index 1 confirms, so the later press on 1 is the confirmation.
    ASSERT_EQ(prompt->numberOfButtons(), 2);
    EXPECT_EQ(prompt->cancelButtonIndex(), 0);
    EXPECT_EQ(prompt->buttonTitleAtIndex(0), QStringLiteral("终止录入"));
    EXPECT_EQ(prompt->buttonTitleAtIndex(1), QStringLiteral("确定录入"));
    EXPECT_EQ(prompt->translationX(), 0);
    EXPECT_EQ(prompt->translationY(), 15);
    EXPECT_TRUE(walktest::isInside(s.textView.get(), prompt));
    EXPECT_FALSE(s.textView->isHidden());
    EXPECT_EQ(s.textView->text(), QString());

    prompt->pressButtonAtIndex(1);  // nothing typed
    // 0.4 s and then 0.1 s bracket the 0.5 s pause: nothing may be appended at the first look, and
    // the walk must report itself as waiting meanwhile.
    advance(0.4);
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());  // the pause
    EXPECT_TRUE(s.walkWaiting());
    advance(0.1);
    // An empty answer still takes its place, so the collected list keeps one entry for each
    // parameter.
    EXPECT_EQ(s.modes.computer.messArray, QStringList({"", "ENTER"}));
    // In the data to send a typed text stands in braces, even when empty, ENTER becomes [13], and
    // the whole ends with a line break.
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{}[13]\r\n"));
    EXPECT_FALSE(s.walkWaiting());
}

TEST_F(Prompts, EachManualPromptOfAWalkOpensEmpty)
{
    computerSet({"手动数据", "手动数据"});
    s.setMethod();
    confirmManual("first");
    // Passes the pause, after which the walk moves on to the second parameter and opens its
    // prompt.
    advance(0.5);
    ASSERT_NE(manualPrompt(), nullptr);
    EXPECT_EQ(s.textView->text(), QString());
    // The same box must have moved from the answered alert into the new one; left behind, it would
    // give the second prompt nothing to type in.
    EXPECT_TRUE(walktest::isInside(s.textView.get(), manualPrompt()));
    confirmManual("second");
    advance(0.5);
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{first}{second}\r\n"));
}

TEST_F(Prompts, FixedTextPromptStoresUnderTheNextOrdinal)
{
    struct Case {
        const char* name;
        bool web;
        // The text is stored under this count plus one: 2 gives the key "3", and 4 gives "5" even
        // with no texts stored, so the count decides and not the size of the map.
        uint32_t countBefore;
        std::optional<QString> infoBefore;  // web: info, computer: infos
        QString typed;
        QString key;
        std::optional<QString> infoAfter;
    };
    const Case cases[] = {
        {"computer: infos is the text alone", false, 2, QString("{old}\r\n"), "abc", "3", QString("abc")},
        {"computer: empty confirm", false, 0, std::nullopt, "", "1", QString("")},
        {"web: info gains the text", true, 0, QString("http://127.0.0.1/q="), "xyz", "1",
         QString("http://127.0.0.1/q=xyz")},
        {"web: absent info counts as empty", true, 4, std::nullopt, "t", "5", QString("t")},
    };
    for (const Case& c : cases) {
        // Both modes get a marker first, and then the mode under test gets its own start value.
        // The marker left in the other mode must survive the confirmation.
        s.modes.computer.info = QString("computer infos");
        app.web().setInfo(QString("web info"));
        if (c.web) {
            app.chooseWebMode();
            app.web().setFixCount(c.countBefore);
            app.web().setInfo(c.infoBefore);
        } else {
            app.chooseComputerMode();
            s.modes.computer.fixCount = uint32_t(c.countBefore);
            s.modes.computer.info = c.infoBefore;
        }
        // The cases share one app, so texts stored by an earlier case have to go before the maps
        // are compared whole.
        s.modes.computer.fixTextArray.clear();
        app.web().fixTextArray().clear();
        s.textView->setText("left over");

        s.showAlertView(1);

        ui::AlertView* prompt = walktest::alertTitled(QStringLiteral("请输入固定数据"));
        ASSERT_NE(prompt, nullptr) << c.name;
        EXPECT_EQ(prompt->tag(), 1) << c.name;
        EXPECT_EQ(prompt->message(), QStringLiteral("\n\n\n\n\n")) << c.name;
        // -1 means there is no cancel button: the single button at index 0 confirms, so the prompt
        // offers no way to refuse the text.
        EXPECT_EQ(prompt->cancelButtonIndex(), -1) << c.name;
        ASSERT_EQ(prompt->numberOfButtons(), 1) << c.name;
        EXPECT_EQ(prompt->buttonTitleAtIndex(0), QStringLiteral("确定录入")) << c.name;
        EXPECT_EQ(prompt->translationY(), 15) << c.name;
        EXPECT_EQ(s.textView->text(), QString()) << c.name;
        EXPECT_TRUE(walktest::isInside(s.textView.get(), prompt)) << c.name;

        s.textView->setText(c.typed);
        prompt->pressButtonAtIndex(0);
        app.settle(1.0);

        const QString expectedKey = c.key;
        if (c.web) {
            EXPECT_EQ(app.web().fixCount(), c.countBefore + 1) << c.name;
            EXPECT_EQ(app.web().fixTextArray(), (QMap<QString, QString>{{expectedKey, c.typed}})) << c.name;
            // Web mode adds the text to the end of info, so the address ending in q= becomes
            // q=xyz, and an absent info gives just "t". Computer mode replaces its info instead:
            // the old content is gone and "abc" stands alone.
            EXPECT_EQ(app.web().info(), c.infoAfter) << c.name;
            EXPECT_EQ(s.modes.computer.info, QString("computer infos")) << c.name;
            EXPECT_TRUE(s.modes.computer.fixTextArray.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(s.modes.computer.fixCount, uint32_t(c.countBefore + 1)) << c.name;
            EXPECT_EQ(s.modes.computer.fixTextArray, (QMap<QString, QString>{{expectedKey, c.typed}})) << c.name;
            EXPECT_EQ(s.modes.computer.info, c.infoAfter) << c.name;
            EXPECT_EQ(app.web().info(), QString("web info")) << c.name;
            EXPECT_TRUE(app.web().fixTextArray().isEmpty()) << c.name;
        }
        // Its only button never schedules the manual continuation.
        EXPECT_FALSE(s.walkWaiting()) << c.name;
        // Longer than the 0.5 s pause of the manual prompt, so a continuation scheduled by mistake
        // would have appended something by now.
        advance(1.0);
        EXPECT_TRUE(s.modes.computer.messArray.isEmpty()) << c.name;
        EXPECT_TRUE(app.web().messArray().isEmpty()) << c.name;
        app.dismissAllAlerts();
    }
}

// --- the success alert's dismissal

namespace {

// The real main screen, built as the app builds it, with the page opening
// counted instead of pushing the in-app web page.
class PageCountingScreen : public BarcodeViewController {
public:
    int pagesOpened = 0;
    // Replaces the real opening, so a row can tell that a page was asked for without a web page
    // covering the screen.
    void loadWebViews() override { ++pagesOpened; }
};

// Builds window, navigation and screen itself, so that the screen can be a PageCountingScreen. The
// documents folder and the scheduler belong to the whole process, so TearDown has to undo what
// SetUp changed there.
class SuccessDismissal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(documents_.isValid());
        // Set before the screen is built, so that whatever it reads or stores lies in this test's
        // temporary folder.
        foundation::setDocumentsFolder(documents_.path());
        wasManual_ = foundation::Scheduler::main().isManual();
        foundation::Scheduler::main().setManual(true);
        window_ = std::make_unique<ui::Window>();
        window_->makeKeyAndVisible();
        screen_ = std::make_shared<PageCountingScreen>();
        navigation_ = std::make_shared<ui::NavigationController>(screen_);
        window_->addSubview(navigation_->view());
        screen_->view();
    }

    void TearDown() override
    {
        // Drops waiting work while its targets still exist; a delayed call left over could
        // otherwise reach a screen that is gone.
        foundation::Scheduler::main().clear();
        window_.reset();  // the alerts go with it
        if (navigation_) {
            navigation_->view()->setParent(nullptr);
        }
        navigation_.reset();
        screen_.reset();
        // Cleared again, for work scheduled while the objects were being taken down, before the
        // scheduler may go back to running by itself.
        foundation::Scheduler::main().clear();
        foundation::Scheduler::main().setManual(wasManual_);
        foundation::setDocumentsFolder(QString());
    }

    QTemporaryDir documents_;
    // The scheduler mode found by SetUp, put back at the end so that later tests in the process
    // are not affected.
    bool wasManual_ = false;
    std::unique_ptr<ui::Window> window_;
    std::shared_ptr<PageCountingScreen> screen_;
    std::shared_ptr<ui::NavigationController> navigation_;
};

}  // namespace

TEST_F(SuccessDismissal, ByModeLoopFlagAndOpenPageSwitch)
{
    // In computer mode the loop flag alone decides about a new walk, and the page switch is
    // ignored. In web mode the page switch comes first: when on, the page opens and no walk
    // starts, even with the loop on; when off, the loop flag decides.
    struct Row {
        const char* name;
        int8_t mode;
        int8_t computerLoop;
        int8_t webLoop;
        bool openPage;
        bool startsWalk;
        bool opensPage;
    };
    // The other mode's loop flag is set against each row, to show it is not read.
    const Row rows[] = {
        {"computer, loop on", 1, 1, 0, true, true, false},
        {"computer, loop off", 1, 0, 1, true, false, false},
        {"web, loop on, page on", 0, 1, 1, true, false, true},
        {"web, loop on, page off", 0, 0, 1, false, true, false},
        {"web, loop off, page on", 0, 1, 0, true, false, true},
        {"web, loop off, page off", 0, 1, 0, false, false, false},
    };
    BarcodeViewController& s = *screen_;
    MyHttpTableView& web = *s.httpTView;
    // Both modes get an address and a manual entry, so a walk passes the start guard and halts
    // visibly at its prompt instead of sending anything.
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.contentArray = {"手动数据"};
    web.setIpStr(QStringLiteral("http://127.0.0.1/q="));
    web.setContentArray({"手动数据"});

    for (const Row& r : rows) {
        s.modes.isTcpOrHttp = r.mode;
        s.modes.computer.repeat = r.computerLoop;
        web.setRepeat(r.webLoop);
        web.switchWeb()->setOn(r.openPage);
        screen_->pagesOpened = 0;
        // Taken anew for each row, since walks started by earlier rows have already changed the
        // id.
        const uint64_t walkBefore = s.walk->walkId();

        auto* success =
            new ui::AlertView(QStringLiteral("消息提示"), QStringLiteral("发送成功"), &s, QStringLiteral("确定"), {});
        // The tag tells the screen's dispatch which alert was dismissed: 10 here, against 0 and 1
        // for the manual and the fixed-text prompt.
        success->setTag(10);
        success->show();
        success->pressButtonAtIndex(0);

        EXPECT_EQ(s.walk->walkId() != walkBefore, r.startsWalk) << r.name;
        EXPECT_EQ(walktest::alertTitled(QStringLiteral("请输入手动数据")) != nullptr, r.startsWalk) << r.name;
        EXPECT_EQ(screen_->pagesOpened, r.opensPage ? 1 : 0) << r.name;
        // Its only button is no manual entry: nothing is appended later.
        foundation::Scheduler::main().advance(1.0);
        EXPECT_TRUE(s.modes.computer.messArray.isEmpty()) << r.name;
        EXPECT_TRUE(web.messArray().isEmpty()) << r.name;
        // A row that started a walk leaves its manual prompt open. Index 0 there is the button
        // that stops the walk, so the next row begins without an alert or a waiting walk.
        while (ui::AlertView* top = ui::AlertView::topAlert()) {
            top->pressButtonAtIndex(0);
        }
    }
}
