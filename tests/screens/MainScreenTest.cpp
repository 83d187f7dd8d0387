// The main screen at launch, the mode switch and its reappearance.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/AppHarness.h"
#include "support/QtPrint.h"
#include "screens/ScreenHelpers.h"
#include "platform/foundation/Scheduler.h"
#include "settings/PropertyList.h"

using testsupport::AppHarness;
using testsupport::AppHarnessOptions;
using namespace screentest;

// Runs the main screen inside AppHarness, lets time pass with settle, then reads the screen's
// fields directly. The first tests pin the launch state, the mode switch and the portrait rule.
// The later ones cover the screen with a plain view controller and pop it again, since it is the
// reappearance that can restart the web loop. Whether a walk began shows in the alerts: the
// manual-data prompt for a filled list, the start guard's message for an empty one. A test that
// expects no start therefore has to let the restart delay pass before it looks.
TEST(MainScreen, LaunchShowsComputerModeWithItsPicturesAndLayout)
{
    // A stored web-mode set does not bring web mode up.
    AppHarnessOptions options;
    // The documents go in through the options, so they are in place before the app comes up.
    // Address and list together make a usable web set, and mode 1 is still expected below.
    options.documents = {{"httpIpStr.txt", "https://example.com/?q="},
                         {"httpContentArray.plist", settings::stringArrayToXml({"手动数据"})}};
    AppHarness app(options);
    BarcodeViewController& s = app.screen();

    EXPECT_EQ(s.modes.isTcpOrHttp, 1);
    // The chosen mode's button wears the 正常 picture and the other one the 按下 picture, so a switch
    // has to change both buttons.
    EXPECT_TRUE(isPicture(s.tcpButton->backgroundImage(), "传送到电脑正常.png"));
    EXPECT_TRUE(isPicture(s.httpButton->backgroundImage(), "传送到网页按下.png"));
    // The button tags are 1 and 2, while isTcpOrHttp holds 1 for computer mode and 0 for web mode,
    // so a tag can't be stored as the mode unchanged.
    EXPECT_EQ(s.tcpButton->tag(), 1);
    EXPECT_EQ(s.httpButton->tag(), 2);
    EXPECT_FALSE(s.switchView->isOn());
    EXPECT_TRUE(s.hudView->isHidden());
    // The hud hangs on the navigation controller's view and the web view has no parent until web
    // mode is first chosen, so neither counts among the eight subviews below.
    EXPECT_EQ(s.hudView->superview(), app.navigation().view());
    EXPECT_EQ(s.httpTView->superview(), nullptr);
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
    EXPECT_EQ(s.computerTable->maximumLabelSize, (ui::Size{290, 460}));

    // Stacking order, bottom to top, and the frames.
    const std::vector<ui::View*> views = s.view()->subviews();
    // An ASSERT, because the indexes 0 to 7 below would run past the end of a shorter list.
    ASSERT_EQ(views.size(), 8u);
    auto* background = dynamic_cast<ui::ImageView*>(views[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->frame(), (ui::Rect{0, 0, 320, 460}));
    EXPECT_TRUE(isPicture(background->image(), "条纹背景.png"));
    EXPECT_EQ(views[1], s.topImageView);
    EXPECT_EQ(views[2], s.pickerView);
    EXPECT_EQ(views[3], s.addCell);
    EXPECT_EQ(views[4], s.helpBtn);
    EXPECT_EQ(views[5], s.editButton);
    EXPECT_EQ(views[6], app.startButton());
    EXPECT_EQ(views[7], s.linkTView);

    EXPECT_EQ(s.topImageView->frame(), (ui::Rect{0, 0, 320, 44}));
    EXPECT_TRUE(isPicture(s.topImageView->image(), "上边栏.png"));
    EXPECT_TRUE(s.topImageView->isUserInteractionEnabled());
    EXPECT_EQ(s.tcpButton->superview(), s.topImageView);
    EXPECT_EQ(s.tcpButton->frame(), (ui::Rect{0, 0, 160, 44}));
    // The two buttons split the 320 wide bar: the first covers 0 to 160, the second 160 to 320.
    EXPECT_EQ(s.httpButton->frame(), (ui::Rect{160, 0, 160, 44}));
    EXPECT_EQ(s.addCell->frame(), (ui::Rect{225, 50, 86, 23}));
    EXPECT_TRUE(isPicture(s.addCell->backgroundImage(), "添加参数.png"));
    EXPECT_EQ(s.helpBtn->frame(), (ui::Rect{115, 46, 88, 32}));
    EXPECT_TRUE(isPicture(s.helpBtn->backgroundImage(), "帮助.png"));
    EXPECT_EQ(s.editButton->frame(), (ui::Rect{8, 48, 87, 27}));
    EXPECT_TRUE(isPicture(s.editButton->backgroundImage(), "清空参数.png"));
    EXPECT_TRUE(isPicture(app.startButton()->image(), "点击这里开始录入大.png"));
    EXPECT_TRUE(app.startButton()->backgroundImage().isNull());
    EXPECT_EQ(s.linkTView->frame(), (ui::Rect{0, 140, 320, 330}));
    EXPECT_EQ(s.linkTView->tag(), 1);
    EXPECT_EQ(s.httpTView->frame(), (ui::Rect{0, 140, 320, 330}));
    // The panel is already a subview but starts at y = 460, just under the 460 high background, so
    // it is out of sight until it slides up to y = 0.
    EXPECT_EQ(s.pickerView->frame(), (ui::Rect{0, 460, 320, 460}));

    // The shared text box of the prompts, in no view yet.
    EXPECT_EQ(s.textView->frame(), (ui::Rect{21, 45, 240, 100}));
    EXPECT_EQ(s.textView->fontSize(), 17);
    EXPECT_EQ(s.textView->cornerRadius(), 6);

    // The two lists are read side by side: the title of a row joins the entries at the same index.
    // They must keep equal length, which is why a row without an explanation holds an empty text
    // at index 2 instead of being left out.
    EXPECT_EQ(s.pickerRows->tcpArray.size(), 23);
    EXPECT_EQ(s.pickerRows->explainArray.size(), 23);
    EXPECT_EQ(s.pickerRows->httpexplainArray, QStringList({"(条形码或二维码)", "(任意文字或者数字)", ""}));
    EXPECT_EQ(s.computerTable->tcpSection, QStringList({"局域网IP地址", "端   口   号"}));
    EXPECT_EQ(s.pickerRows->tcpArray.at(6), "BACKSPASE");
    EXPECT_EQ(s.pickerRows->explainArray.at(2), "");
    EXPECT_EQ(s.pickerRows->tcpArray.last(), "CTRL+Z");
    EXPECT_EQ(s.pickerRows->explainArray.last(), "(撤销键)");
}

TEST(MainScreen, ModeButtonsSwapPicturesPutTheirTableInFrontAndResetThePicker)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    // Set directly, so that the check after both switches can show that changing modes leaves the
    // list alone.
    s.modes.computer.contentArray = {"TAB"};

    app.openPicker();
    app.turnPickerTo("ENTER");
    app.pressPickerCancel();
    // Cancelling keeps the turned row. Without a row other than 0 here, the reset after the mode
    // switch would prove nothing.
    EXPECT_EQ(s.currRow, 4u);

    app.chooseWebMode();
    EXPECT_EQ(s.modes.isTcpOrHttp, 0);
    EXPECT_TRUE(isPicture(s.tcpButton->backgroundImage(), "传送到电脑按下.png"));
    EXPECT_TRUE(isPicture(s.httpButton->backgroundImage(), "传送到网页正常.png"));
    EXPECT_EQ(s.view()->subviews().back(), s.httpTView);
    EXPECT_EQ(s.currRow, 0u);
    EXPECT_EQ(s.datePicker->selectedRowInComponent(0), 0);
    EXPECT_EQ(s.datePicker->numberOfRowsInComponent(0), 3);

    // The same mode again: the wheel back to row 0, nothing else changes.
    app.openPicker();
    app.turnPickerTo("手动数据");
    app.pressPickerCancel();
    app.chooseWebMode();
    EXPECT_EQ(s.currRow, 0u);
    EXPECT_EQ(s.datePicker->selectedRowInComponent(0), 0);
    EXPECT_EQ(s.view()->subviews().back(), s.httpTView);

    app.chooseComputerMode();
    EXPECT_EQ(s.modes.isTcpOrHttp, 1);
    EXPECT_TRUE(isPicture(s.tcpButton->backgroundImage(), "传送到电脑正常.png"));
    EXPECT_TRUE(isPicture(s.httpButton->backgroundImage(), "传送到网页按下.png"));
    // The last subview is the frontmost one, so being last is what makes this mode's table the
    // visible one.
    EXPECT_EQ(s.view()->subviews().back(), s.linkTView);
    EXPECT_EQ(s.httpTView->superview(), s.view());  // still there, behind
    EXPECT_EQ(s.datePicker->numberOfRowsInComponent(0), 23);
    EXPECT_EQ(s.modes.computer.contentArray, QStringList{"TAB"});

    // Any other tag does nothing.
    ui::Button other;
    other.setTag(3);
    s.tcpMethod(&other);
    EXPECT_EQ(s.modes.isTcpOrHttp, 1);
}

TEST(MainScreen, PortraitOnly)
{
    AppHarness app;
    EXPECT_TRUE(app.screen().shouldAutorotateToInterfaceOrientation(ui::Portrait));
    for (int o : {ui::PortraitUpsideDown, ui::LandscapeLeft, ui::LandscapeRight}) {
        EXPECT_FALSE(app.screen().shouldAutorotateToInterfaceOrientation(o)) << o;
    }
}

// ---- reappearance and the web loop

namespace {

// What the in-app page or the editor does to the main screen: cover it, then
// go, so that it appears again.
void coverAndReturn(AppHarness& app)
{
    app.navigation().pushViewController(std::make_shared<ui::ViewController>(), false);
    app.settle(0.5);
    app.navigation().popViewControllerAnimated(false);
    // Only handles events that are already pending and does not wait, so the caller can still look
    // at the screen before the 0.15 s restart delay is over.
    QCoreApplication::processEvents();
}

// The order matters: the address must be saved before the parameter is added, because web mode
// refuses a parameter while it has no base address.
void webModeWithManualList(AppHarness& app)
{
    app.chooseWebMode();
    app.screen().saveMethod(3, QStringLiteral("http://127.0.0.1:9/?q="));
    app.addParameter("手动数据");
}

// Counts the prompts instead of looking at the top alert, so a second walk started by mistake
// would show as 2.
int promptsOnScreen(AppHarness& app)
{
    int n = 0;
    for (ui::AlertView* alert : app.alerts()) {
        if (alert->title() == QStringLiteral("请输入手动数据")) {
            ++n;
        }
    }
    return n;
}

}  // namespace

TEST(MainScreen, WebLoopRestartsWhenTheScreenShowsAgain)
{
    AppHarness app;
    webModeWithManualList(app);
    app.web().switchView()->toggleByUser();
    ASSERT_EQ(app.web().repeat(), 1);

    coverAndReturn(app);
    EXPECT_TRUE(app.alerts().empty()) << "the restart waits 0.15 s";
    // 0.2 s is just past the 0.15 s delay. The restarted walk stops at its manual entry, which
    // leaves one prompt open.
    app.settle(0.2);
    EXPECT_EQ(promptsOnScreen(app), 1);
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
}

TEST(MainScreen, ReappearanceDuringAWalkStartsNoSecondWalk)
{
    AppHarness app;
    webModeWithManualList(app);
    app.web().switchView()->toggleByUser();
    app.tapStart();
    ASSERT_EQ(promptsOnScreen(app), 1);
    // A new walk gets a new id, so an unchanged id after the return shows that the waiting walk
    // was neither replaced nor restarted.
    const uint64_t walk = app.screen().walk->walkId();

    coverAndReturn(app);
    app.settle(1.0);
    EXPECT_EQ(app.screen().walk->walkId(), walk);
    EXPECT_EQ(promptsOnScreen(app), 1);
}

TEST(MainScreen, ReappearanceWithoutTheWebLoopSchedulesNothing)
{
    // A restart needs web mode and the web loop flag together. Each case breaks one of the two,
    // and where web mode has its loop off the computer flag is on, to show that the wrong flag is
    // not taken.
    struct Case {
        const char* what;
        bool webMode;
        bool webLoop;
        bool computerLoop;
    };
    // Both lists are empty, so any start would show the start guard's alert.
    const Case cases[] = {
        {"computer mode with its loop on", false, false, true},
        {"computer mode, web loop on", false, true, false},
        {"web mode, web loop off", true, false, true},
    };
    for (const Case& c : cases) {
        // A fresh app for each case, so no mode, flag or alert carries over from the one before.
        AppHarness app;
        if (c.webMode) {
            app.chooseWebMode();
        }
        app.web().setRepeat(c.webLoop ? 1 : 0);
        app.screen().modes.computer.repeat = c.computerLoop ? 1 : 0;
        coverAndReturn(app);
        app.settle(1.0);
        EXPECT_TRUE(app.alerts().empty()) << c.what;
    }
}

TEST(MainScreen, WebLoopRestartOnAnEmptyListShowsTheStartGuard)
{
    AppHarness app;
    app.chooseWebMode();
    // The flag is set without the switch, since the list stays empty here. The restart must then
    // meet the same guard as a start by hand.
    app.web().setRepeat(1);
    coverAndReturn(app);
    app.settle(0.2);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->message(), QStringLiteral("亲，请先点击‘添加参数’添加一个"));
}
