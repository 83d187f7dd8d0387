// The address editor, opened from each of its three rows.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <string>

#include "support/AppHarness.h"
#include "support/QtPrint.h"
#include "screens/URLViewController.h"
#include "settings/SystemSettings.h"

using testsupport::AppHarness;

namespace {

// The tests select a row as a user would, fetch the editor from the top of the navigation stack,
// work its field and bar buttons, and then read the value back from where the main screen keeps
// it. Rows 0 and 1 stand for the address and port of the computer mode, row 3 for the web address.
// The harness has to settle after each opening and each button before the stack or the stored
// value is read. The cast gives null when another controller is on top, which is how a test
// notices that no editor opened.
URLViewController* topEditor(AppHarness& app)
{
    return dynamic_cast<URLViewController*>(app.navigation().topViewController());
}

// Row 3 is not a row of the main table: it stands for the first row of the web table, which is
// reloaded before the selection. Callers look at the top controller straight after this, so the
// wait for the opening is done here.
void openFrom(AppHarness& app, int row)
{
    if (row == 3) {
        app.web().httpTableView()->reloadData();
        app.web().httpTableView()->selectRowByUser({0, 0});
    } else {
        app.screen().linkTView->selectRowByUser({0, row});
    }
    app.settle(0.5);
}

}  // namespace

TEST(AddressEditor, EachRowOpensItWithItsExampleKeyboardAndValue)
{
    const QString defaultWeb = settings::systemSettings().defaultWebAddress;
    // With an empty default, the cases "web, none set" and "web, empty" would expect the same
    // field and could not be told apart.
    ASSERT_FALSE(defaultWeb.isEmpty());
    struct Case {
        const char* what;
        int row;
        // Applied to the new screen before the editor opens. A function that does nothing leaves
        // the starting value, which for the port is "9000"; the port has to be reset to open with
        // an empty field.
        std::function<void(BarcodeViewController&)> set;
        // Equals the row for all three values: 0, 1 and 3.
        uint32_t whichOne;
        uint32_t keyboard;
        QString example;
        int keyboardType;
        QString field;
    };
    // An unset web address opens with the default in the field, but an empty one opens empty. An
    // unset computer address or port opens empty.
    const Case cases[] = {
        {"address, none set", 0, [](BarcodeViewController&) {}, 0, 1, "范例:192.168.1.140", 2, ""},
        {"address", 0, [](BarcodeViewController& s) { s.modes.computer.ipStr = QStringLiteral("10.0.0.3"); }, 0, 1,
         "范例:192.168.1.140", 2, "10.0.0.3"},
        {"port", 1, [](BarcodeViewController&) {}, 1, 1, "PC电脑端默认接收数据端口为:9000", 2, "9000"},
        {"port, none set", 1, [](BarcodeViewController& s) { s.modes.computer.currPort.reset(); }, 1, 1,
         "PC电脑端默认接收数据端口为:9000", 2, ""},
        {"web, none set", 3, [](BarcodeViewController&) {}, 3, 0, "范例:" + defaultWeb, 7, defaultWeb},
        {"web, empty", 3, [](BarcodeViewController& s) { s.httpTView->setIpStr(QString("")); }, 3, 0,
         "范例:" + defaultWeb, 7, ""},
        {"web", 3, [](BarcodeViewController& s) { s.httpTView->setIpStr(QStringLiteral("https://a.example/?q=")); }, 3,
         0, "范例:" + defaultWeb, 7, "https://a.example/?q="},
    };
    for (const Case& c : cases) {
        // The editor is still open at the end of a case, so the next case needs a new app to start
        // from the main screen.
        AppHarness app;
        c.set(app.screen());
        openFrom(app, c.row);
        URLViewController* editor = topEditor(app);
        ASSERT_NE(editor, nullptr) << c.what;
        EXPECT_EQ(editor->whichOne, c.whichOne) << c.what;
        EXPECT_EQ(editor->keyboard, c.keyboard) << c.what;
        // The screen is the delegate for the web address too, although that value is kept in the
        // web view.
        EXPECT_EQ(editor->delegate, &app.screen()) << c.what;
        EXPECT_EQ(editor->example->text(), c.example) << c.what;
        EXPECT_EQ(editor->textView->keyboardType(), c.keyboardType) << c.what;
        EXPECT_EQ(editor->textView->text(), c.field) << c.what;
        EXPECT_TRUE(editor->textView->isFirstResponder()) << c.what;
        EXPECT_FALSE(app.navigation().isNavigationBarHidden()) << c.what;
    }
}

TEST(AddressEditor, LooksAsItShould)
{
    AppHarness app;
    openFrom(app, 0);
    URLViewController* editor = topEditor(app);
    ASSERT_NE(editor, nullptr);
    // The field ends at y 56 (20 + 36) and the example line starts at 64, which leaves a gap of 8.
    // Both are 280 wide and start at x 20.
    EXPECT_EQ(editor->textView->frame(), (ui::Rect{20, 20, 280, 36}));
    EXPECT_EQ(editor->textView->cornerRadius(), 6);
    EXPECT_EQ(editor->example->frame(), (ui::Rect{20, 64, 280, 21}));
    EXPECT_EQ(editor->view()->backgroundColor(), ui::Color::white());
    EXPECT_EQ(app.navigation().navigationBar()->tintColor(), (ui::Color{0.235, 0.196, 0.118, 0.7}));
    ui::BarButtonItem* left = editor->navigationItem().leftBarButtonItem();
    ui::BarButtonItem* right = editor->navigationItem().rightBarButtonItem();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->title(), "返回");
    EXPECT_EQ(left->style(), 1);
    EXPECT_EQ(right->title(), "保存");
    EXPECT_EQ(right->style(), 3);
    EXPECT_TRUE(editor->navigationItem().title().isEmpty());
    EXPECT_TRUE(editor->shouldAutorotateToInterfaceOrientation(ui::Portrait));
    EXPECT_FALSE(editor->shouldAutorotateToInterfaceOrientation(ui::LandscapeLeft));
    EXPECT_FALSE(editor->shouldAutorotateToInterfaceOrientation(ui::PortraitUpsideDown));
    EXPECT_TRUE(app.logContains("---------------viewDidLoad"));
}

// Goes through all three rows because each value is stored in a different place. Besides the
// stored text, it checks that only the main screen is left on the stack and that the navigation
// bar is hidden again.
TEST(AddressEditor, SaveHandsTheTextBackAndReturns)
{
    for (int row : {0, 1, 3}) {
        AppHarness app;
        openFrom(app, row);
        URLViewController* editor = topEditor(app);
        ASSERT_NE(editor, nullptr);
        editor->textView->setText(QStringLiteral("typed"));
        editor->navigationItem().rightBarButtonItem()->trigger();
        app.settle(1.0);
        EXPECT_EQ(app.navigation().viewControllers().size(), 1u) << row;
        EXPECT_TRUE(app.navigation().isNavigationBarHidden()) << row;
        BarcodeViewController& s = app.screen();
        // Picks the place that belongs to the row. The value stays an optional, so one that was
        // never stored fails the comparison instead of passing as empty text.
        const std::optional<QString> saved = row == 0   ? s.modes.computer.ipStr
                                             : row == 1 ? s.modes.computer.currPort
                                                        : s.httpTView->ipStr();
        EXPECT_EQ(saved, QStringLiteral("typed")) << row;
    }

    // An empty field is stored as the empty text.
    AppHarness app;
    // Starts from a real address so that a save which skipped empty fields would be caught: the
    // old address would still be there.
    app.screen().modes.computer.ipStr = QStringLiteral("10.0.0.1");
    openFrom(app, 0);
    topEditor(app)->textView->setText(QString());
    topEditor(app)->navigationItem().rightBarButtonItem()->trigger();
    app.settle(1.0);
    EXPECT_EQ(app.screen().modes.computer.ipStr, QString(""));
}

// The field is changed before going back, so the stored address shows that the edit was dropped
// and not merely that nothing had been typed.
TEST(AddressEditor, BackDropsTheText)
{
    AppHarness app;
    app.screen().modes.computer.ipStr = QStringLiteral("10.0.0.1");
    openFrom(app, 0);
    topEditor(app)->textView->setText(QStringLiteral("changed"));
    topEditor(app)->navigationItem().leftBarButtonItem()->trigger();
    app.settle(1.0);
    EXPECT_EQ(app.navigation().viewControllers().size(), 1u);
    EXPECT_EQ(app.screen().modes.computer.ipStr, QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
    EXPECT_TRUE(app.logContains("---------------change currRo"));
}

TEST(AddressEditor, SaveWithoutADelegateStillReturns)
{
    AppHarness app;
    openFrom(app, 1);
    // Cleared only after the opening, since the screen is set as delegate by then. The typed
    // "1234" has nowhere to go, so the port keeps its starting "9000", but the editor must still
    // close.
    topEditor(app)->delegate = nullptr;
    topEditor(app)->textView->setText(QStringLiteral("1234"));
    topEditor(app)->navigationItem().rightBarButtonItem()->trigger();
    app.settle(1.0);
    EXPECT_EQ(app.navigation().viewControllers().size(), 1u);
    EXPECT_EQ(app.screen().modes.computer.currPort, QStringLiteral("9000"));
}

// Keys typed at the window right after the editor opened land in its field,
// for each of the three values; "保存" then hands the typed text back.
TEST(AddressEditor, TakesTypingAsSoonAsItOpens)
{
    for (int row : {0, 1, 3}) {
        AppHarness app;
        // The typed text is compared exactly, so each field has to open empty. The port would
        // otherwise bring "9000", and an unset web address would bring the default, which is why
        // that one is set to empty text instead of being reset.
        app.screen().modes.computer.currPort.reset();
        app.web().setIpStr(QString(""));
        openFrom(app, row);
        URLViewController* editor = topEditor(app);
        ASSERT_NE(editor, nullptr) << row;
        QWindow* window = app.window().windowHandle();
        // The keys go to the window and reach whichever widget has the focus, so the window must
        // be active before the first one is sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << row;
        for (char c : std::string("10.0.0.7")) {
            QTest::keyClick(window, c);
        }
        EXPECT_EQ(editor->textView->text(), QStringLiteral("10.0.0.7")) << row;
        editor->navigationItem().rightBarButtonItem()->trigger();
        app.settle(1.0);
        BarcodeViewController& s = app.screen();
        // Same choice of storage by row as in the save test.
        const std::optional<QString> saved = row == 0   ? s.modes.computer.ipStr
                                             : row == 1 ? s.modes.computer.currPort
                                                        : s.httpTView->ipStr();
        EXPECT_EQ(saved, QStringLiteral("10.0.0.7")) << row;
    }
}
