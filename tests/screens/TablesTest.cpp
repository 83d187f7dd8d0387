// The computer-mode table and the web-mode settings view: sections, rows,
// the current-settings row, the resend headers, saveMethod.
#include <gtest/gtest.h>

#include "support/AppHarness.h"
#include "support/QtPrint.h"
#include "screens/ScreenHelpers.h"
#include "settings/SystemSettings.h"

using testsupport::AppHarness;
using namespace screentest;

namespace {

// The two tables' shared rules, reached through each one's own table.
struct TableUnderTest {
    const char* name;
    // Takes the app as an argument because the tests build a fresh AppHarness for each entry, and
    // the table must come from that one.
    std::function<ui::TableView*(AppHarness&)> table;
    // For the computer entry this only assigns a field, so a test reloads the table before it
    // reads a height or a cell. nullopt and the empty string are separate cases.
    std::function<void(AppHarness&, std::optional<QString>)> setCurrentSettings;
    // Height of the header view of section 3. Later tests also use it to tell the modes apart: 40
    // picks the computer side and 35 the web side, so the two values must differ and those
    // comparisons must change with them.
    double headerHeight;
};

const TableUnderTest kTables[] = {
    {"computer", [](AppHarness& app) { return app.screen().linkTView; },
     [](AppHarness& app, std::optional<QString> text) { app.screen().modes.computer.info = std::move(text); }, 40},
    {"web", [](AppHarness& app) { return app.web().httpTableView(); },
     [](AppHarness& app, std::optional<QString> text) { app.web().setInfo(std::move(text)); }, 35},
};

}  // namespace

// Goes through the computer table section by section, changing the model between checks. Values
// assigned straight into modes.computer need a reloadData before they are read from the rows;
// after saveMethod the test makes no such call.
TEST(ComputerModeTable, SectionsRowsAndTexts)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    ui::TableView* t = s.linkTView;
    EXPECT_EQ(t->numberOfSections(), 4);
    EXPECT_EQ(t->numberOfRowsInSection(0), 2);
    EXPECT_EQ(t->numberOfRowsInSection(1), 1);
    EXPECT_EQ(t->numberOfRowsInSection(2), 1);
    EXPECT_EQ(t->numberOfRowsInSection(3), 2);
    // Sections run from 0 to 3, so 4 is one past the end. The question goes to the data source
    // itself, which must answer 0 rows for it.
    EXPECT_EQ(s.computerTable->numberOfRowsInSection(t, 4), 0);
    EXPECT_EQ(t->headerTitleForSection(0), "");
    EXPECT_EQ(t->headerTitleForSection(1), "以下参数按照你添加的顺序传送");
    EXPECT_EQ(t->headerTitleForSection(2), "当前设置内容");
    EXPECT_FALSE(s.computerTable->titleForHeaderInSection(t, 3).isEmpty());
    for (int section : {0, 1, 2}) {
        // Sections 0 to 2 have no header view of their own; section 3 has one, checked in
        // ResendHeaders.
        EXPECT_EQ(t->headerViewForSection(section), nullptr) << section;
    }

    // Address rows: hints for absent values, an empty value shown empty.
    ui::TableViewCell* address = cellInView(t, {0, 0});
    ui::TableViewCell* port = cellInView(t, {0, 1});
    EXPECT_EQ(address->textLabel()->text(), "局域网IP地址");
    EXPECT_EQ(port->textLabel()->text(), "端   口   号");
    EXPECT_EQ(address->backgroundColor(), ui::Color::gray());
    EXPECT_EQ(address->textLabel()->backgroundColor(), ui::Color::gray());
    EXPECT_EQ(address->selectionStyle(), ui::CellSelectionNone);
    // Fatal, because the next line reads element 0, which an empty vector does not have.
    ASSERT_EQ(addedLabels(address).size(), 1u);
    EXPECT_EQ(addedLabels(address)[0]->frame(), (ui::Rect{130, 5, 160, 27}));
    EXPECT_EQ(addedLabelText(address), "请输入IP地址");
    EXPECT_EQ(addedLabelText(port), "9000");
    // reset() makes the port absent, and that brings the hint back. An empty string would not, as
    // the address row shows just below.
    s.modes.computer.currPort.reset();
    t->reloadData();
    EXPECT_EQ(addedLabelText(cellInView(t, {0, 1})), "请输入端口号");
    // Number 0 stores the address. An empty string counts as a value here, so the row shows
    // nothing instead of its hint.
    s.saveMethod(0, QString(""));
    EXPECT_EQ(s.modes.computer.ipStr, QString(""));
    EXPECT_EQ(addedLabelText(cellInView(t, {0, 0})), "");

    // Parameter rows in list order, then the loop row with the one switch.
    s.modes.computer.contentArray = {"拍摄条码", "BACKSPASE", "固定数据"};
    // Set in the model only, so the switch has to pick it up at the reload: 1 must show as on.
    s.modes.computer.repeat = 1;
    t->reloadData();
    // Three parameters and the loop row make 4, so the loop row's index equals the length of the
    // list, here 3.
    EXPECT_EQ(t->numberOfRowsInSection(1), 4);
    EXPECT_EQ(cellInView(t, {1, 1})->textLabel()->text(), "BACKSPASE");
    ui::TableViewCell* loop = cellInView(t, {1, 3});
    EXPECT_EQ(loop->textLabel()->text(), "是否循环发送");
    // Compares pointers: the row must hold the screen's own switch and not a second one, since the
    // screen's member is what the rest of the test reads and moves.
    EXPECT_EQ(switchIn(loop), s.switchView.get());
    EXPECT_EQ(s.switchView->frame(), (ui::Rect{213, 6, 100, 28}));
    EXPECT_TRUE(s.switchView->isOn());
    EXPECT_TRUE(s.switchView->isEnabled());

    // The loop switch: its moves set the flag and reload nothing; the same
    // control after every reload.
    s.switchView->toggleByUser();
    // The switch was on, so one move by the user turns it off and takes repeat from 1 to 0, before
    // any reload.
    EXPECT_EQ(s.modes.computer.repeat, 0);
    t->reloadData();
    EXPECT_EQ(switchIn(cellInView(t, {1, 3})), s.switchView.get());
    EXPECT_FALSE(s.switchView->isOn());

    // Footer rows.
    ui::TableViewCell* footer = cellInView(t, {3, 0});
    ASSERT_NE(footer->backgroundView(), nullptr);
    EXPECT_EQ(footer->backgroundColor(), ui::Color::clear());
    ASSERT_EQ(addedLabels(footer).size(), 1u);
    EXPECT_EQ(addedLabels(footer)[0]->frame(), (ui::Rect{10, 5, 320, 30}));
    // Without this check the next comparison could pass with two empty texts.
    EXPECT_FALSE(settings::systemSettings().footerText.isEmpty());
    EXPECT_EQ(addedLabelText(footer), settings::systemSettings().footerText);
    ui::TableViewCell* empty = cellInView(t, {3, 1});
    ASSERT_NE(empty->backgroundView(), nullptr);
    // The second footer row has a background but no added label at all, not even one with an empty
    // text.
    EXPECT_TRUE(addedLabels(empty).empty());
}

// The same walk through the web view, whose parameter section ends in two switch rows instead of
// one. Address and list are changed through setters, each followed by reloadData before the rows
// are read.
TEST(WebModeView, SectionsRowsAndTexts)
{
    AppHarness app;
    MyHttpTableView& web = app.web();
    ui::TableView* t = web.httpTableView();
    EXPECT_EQ(t->frame(), (ui::Rect{0, 0, 320, 330}));
    EXPECT_EQ(web.httpArray(), QStringList({"拍摄条码", "固定数据", "手动数据"}));
    t->reloadData();
    EXPECT_EQ(t->numberOfSections(), 4);
    EXPECT_EQ(t->numberOfRowsInSection(0), 1);
    EXPECT_EQ(t->numberOfRowsInSection(1), 2);
    EXPECT_EQ(t->numberOfRowsInSection(3), 2);
    EXPECT_EQ(t->headerTitleForSection(0), "");
    EXPECT_EQ(t->headerTitleForSection(1), "以下参数按照你添加的顺序传送");
    EXPECT_EQ(t->headerTitleForSection(2), "当前设置内容");

    ui::TableViewCell* address = cellInView(t, {0, 0});
    EXPECT_EQ(address->textLabel()->text(), "目标网址");
    ASSERT_EQ(addedLabels(address).size(), 1u);
    EXPECT_EQ(addedLabels(address)[0]->frame(), (ui::Rect{100, 5, 195, 27}));
    EXPECT_EQ(addedLabelText(address), "http://");
    web.setIpStr(QString(""));
    t->reloadData();
    EXPECT_EQ(addedLabelText(cellInView(t, {0, 0})), "");

    // An empty list: the two switch rows only, the loop switch disabled.
    ui::TableViewCell* loop = cellInView(t, {1, 0});
    ui::TableViewCell* open = cellInView(t, {1, 1});
    EXPECT_EQ(loop->textLabel()->text(), "是否循环发送");
    EXPECT_EQ(switchIn(loop), web.switchView());
    EXPECT_FALSE(web.switchView()->isEnabled());
    EXPECT_EQ(open->textLabel()->text(), "是否自动打开网页");
    EXPECT_EQ(switchIn(open), web.switchWeb());
    EXPECT_TRUE(web.switchWeb()->isOn());

    web.setContentArray({"手动数据", "固定数据", "拍摄条码"});
    t->reloadData();
    // Three parameters and two switches: rows 0 to 2 are the list, row 3 is the loop switch and
    // row 4 the open-page switch, which is read again further down.
    EXPECT_EQ(t->numberOfRowsInSection(1), 5);
    EXPECT_EQ(cellInView(t, {1, 2})->textLabel()->text(), "拍摄条码");
    // The same switch that was disabled for the empty list is enabled now that the list ends in
    // 拍摄条码.
    EXPECT_TRUE(web.switchView()->isEnabled());

    // The switches keep what the user set through reloads.
    web.switchView()->toggleByUser();
    // This switch was on and goes off, while the loop switch was off and goes on. As they end in
    // opposite states, a reload that put both back to one state would be noticed.
    web.switchWeb()->toggleByUser();
    EXPECT_EQ(web.repeat(), 1);
    // The log texts are matched as written, so rewording either message breaks this test.
    EXPECT_TRUE(app.logContains("------UISwitch--1"));
    EXPECT_TRUE(app.logContains("关闭自动打开网页功能"));
    t->reloadData();
    EXPECT_EQ(switchIn(cellInView(t, {1, 4})), web.switchWeb());
    EXPECT_FALSE(web.switchWeb()->isOn());
    EXPECT_TRUE(web.switchView()->isOn());

    ui::TableViewCell* footer = cellInView(t, {3, 0});
    EXPECT_EQ(addedLabelText(footer), settings::systemSettings().footerText);
}

// Takes the current-settings row from no text to far too much. The text is measured at size 16
// within 290 by 460 and 16 is added, with 35 as the minimum, so the height stays between 35 and
// 476.
TEST(SettingsTables, CurrentSettingsRowHeight)
{
    const QString tall = QStringLiteral("这一行很长 ").repeated(20);
    const QString huge = QStringLiteral("word ").repeated(2000);
    for (const TableUnderTest& table : kTables) {
        AppHarness app;
        ui::TableView* t = table.table(app);
        // Reloads first, so that the height is worked out from the text just set.
        auto rowHeight = [&] {
            t->reloadData();
            return t->rectForRowAtIndexPath({2, 0}).height;
        };
        table.setCurrentSettings(app, std::nullopt);
        EXPECT_EQ(rowHeight(), 35) << table.name << ": absent";
        table.setCurrentSettings(app, QString(""));
        EXPECT_EQ(rowHeight(), 35) << table.name << ": empty";
        // One line: at least the 35-point minimum, else its height and 16.
        table.setCurrentSettings(app, QStringLiteral("short"));
        // Measured instead of written as a number, because the height of a line depends on the
        // font in use. A line of 19 would give a row of 35, and one of 22 a row of 38.
        const double line = ui::measureTextHeight(QStringLiteral("short"), 16, 290, 460);
        // A measured height of 0 would let the next check pass on the 35-point minimum alone.
        ASSERT_GT(line, 0) << table.name;
        EXPECT_EQ(rowHeight(), std::max(35.0, line + 16)) << table.name << ": short";

        table.setCurrentSettings(app, tall);
        const double h = ui::measureTextHeight(tall, 16, 290, 460);
        // Above 19 the sum with 16 exceeds the minimum of 35, and below 460 the cap is not
        // reached. Only between the two does h + 16 test the height of the text itself.
        ASSERT_GT(h, 19) << table.name;
        ASSERT_LT(h, 460) << table.name;
        EXPECT_EQ(rowHeight(), h + 16) << table.name << ": tall";
        std::vector<ui::Label*> labels = addedLabels(cellInView(t, {2, 0}));
        ASSERT_EQ(labels.size(), 1u) << table.name;
        // The label starts 2 points down and is h high, which leaves 14 points under it in a row
        // of h + 16.
        EXPECT_EQ(labels[0]->frame(), (ui::Rect{15, 2, 290, h})) << table.name;
        EXPECT_EQ(labels[0]->fontSize(), 16) << table.name;
        EXPECT_EQ(labels[0]->numberOfLines(), 0) << table.name;
        EXPECT_EQ(labels[0]->text(), tall) << table.name;

        table.setCurrentSettings(app, huge);
        // The measured text stops at 460, so the row stops at 460 + 16 = 476.
        EXPECT_EQ(rowHeight(), 476) << table.name << ": capped";
    }
}

TEST(SettingsTables, ResendHeaders)
{
    for (const TableUnderTest& table : kTables) {
        AppHarness app;
        ui::TableView* t = table.table(app);
        t->reloadData();
        ui::View* header = t->headerViewForSection(3);
        // A fatal failure leaves the whole test, so if it happens for the computer entry the web
        // entry does not run.
        ASSERT_NE(header, nullptr) << table.name;
        // (the table places the header at its section; the size is the view's own)
        EXPECT_EQ(header->frame().width, 320) << table.name;
        EXPECT_EQ(header->frame().height, table.headerHeight) << table.name;
        EXPECT_TRUE(header->isUserInteractionEnabled());
        ASSERT_EQ(header->subviews().size(), 1u);
        auto* button = dynamic_cast<ui::Button*>(header->subviews()[0]);
        ASSERT_NE(button, nullptr);
        // The button begins 5 points above the header's top edge and is 32 high, so it ends at 27,
        // inside both header heights.
        EXPECT_EQ(button->frame(), (ui::Rect{160, -5, 150, 32})) << table.name;
        EXPECT_TRUE(isPicture(button->backgroundImage(), "重新传送上一次数据.png")) << table.name;
        ui::Button* newest =
            table.headerHeight == 40 ? app.screen().computerTable->sendAgainBtn() : app.web().sendDataAgainBtn();
        EXPECT_EQ(newest, button) << table.name;
        t->reloadData();
        // Only a non-null button is asked for here, since the reload may have replaced the header
        // and its button.
        EXPECT_NE(table.headerHeight == 40 ? app.screen().computerTable->sendAgainBtn() : app.web().sendDataAgainBtn(),
                  nullptr);

        // Nothing to resend yet (empty list): the start guard's message.
        app.settle(0.1);
        // Looked up again after the reload, because the earlier pointer may belong to a header
        // that is gone.
        ui::Button* current = dynamic_cast<ui::Button*>(t->headerViewForSection(3)->subviews()[0]);
        current->tap();
        app.settle(0.1);
        ASSERT_NE(app.topAlert(), nullptr) << table.name;
        EXPECT_EQ(app.topAlert()->message(), "亲，请先点击‘添加参数’添加一个") << table.name;
    }
}

// Selecting a row outside section 0 must push nothing. The web address row comes last and does
// push, which shows that a selection can have an effect and that the counts of 1 mean something.
TEST(SettingsTables, OnlyTheAddressRowsOpenTheEditor)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    // With one parameter, {1, 0} is the TAB row and {1, 1} the loop row.
    s.modes.computer.contentArray = {"TAB"};
    s.linkTView->reloadData();
    for (ui::IndexPath row :
         {ui::IndexPath{1, 0}, ui::IndexPath{1, 1}, ui::IndexPath{2, 0}, ui::IndexPath{3, 0}, ui::IndexPath{3, 1}}) {
        s.linkTView->selectRowByUser(row);
        // The main screen itself is on the stack, so a count of 1 means that nothing was pushed.
        EXPECT_EQ(app.navigation().viewControllers().size(), 1u) << row.section << "," << row.row;
    }
    MyHttpTableView& web = app.web();
    web.httpTableView()->reloadData();
    // The web list is empty here, so rows 0 and 1 of section 1 are the two switches.
    for (ui::IndexPath row : {ui::IndexPath{1, 0}, ui::IndexPath{1, 1}, ui::IndexPath{2, 0}, ui::IndexPath{3, 0}}) {
        web.httpTableView()->selectRowByUser(row);
        EXPECT_EQ(app.navigation().viewControllers().size(), 1u) << row.section << "," << row.row;
    }
    // Has to stay last: the pushed editor remains on the stack and would upset the counts above.
    web.httpTableView()->selectRowByUser({0, 0});
    EXPECT_EQ(app.navigation().viewControllers().size(), 2u);
}

// The number picks the target: 0 the computer address, 1 the port, 3 the web address together with
// the web info. The text is kept as given, blanks included, and the other numbers tried here
// change none of these.
TEST(SaveMethod, StoresTheTextOfEachValueAndIgnoresOthers)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    s.saveMethod(0, QStringLiteral(" 10.0.0.7 "));
    EXPECT_EQ(s.modes.computer.ipStr, QStringLiteral(" 10.0.0.7 "));
    EXPECT_EQ(addedLabelText(cellInView(s.linkTView, {0, 0})), " 10.0.0.7 ");
    // Saving does not judge the text: 70000 is above 65535, the highest port, and is still stored
    // and shown.
    s.saveMethod(1, QStringLiteral("70000"));
    EXPECT_EQ(s.modes.computer.currPort, QStringLiteral("70000"));
    EXPECT_EQ(addedLabelText(cellInView(s.linkTView, {0, 1})), "70000");

    // Given a value first, so that the check of info below proves a replacement and not just a
    // first assignment.
    app.web().setInfo(QStringLiteral("old info"));
    s.saveMethod(3, QStringLiteral("https://example.org/find?q="));
    EXPECT_EQ(app.web().ipStr(), QStringLiteral("https://example.org/find?q="));
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.org/find?q="));
    EXPECT_EQ(addedLabelText(cellInView(app.web().httpTableView(), {0, 0})), "https://example.org/find?q=");

    // 2 lies between the numbers in use, 4 is just past them and 100 is far beyond.
    for (uint32_t other : {2u, 4u, 100u}) {
        s.saveMethod(other, QStringLiteral("x"));
    }
    EXPECT_EQ(s.modes.computer.ipStr, QStringLiteral(" 10.0.0.7 "));
    EXPECT_EQ(s.modes.computer.currPort, QStringLiteral("70000"));
    EXPECT_EQ(app.web().ipStr(), QStringLiteral("https://example.org/find?q="));
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.org/find?q="));
}

// Loads both tables with 100000 parameters and a text of millions of characters. Few rows may be
// visible, the height stays capped and the log lines stay short, while the labels still receive
// the whole text.
TEST(SettingsTables, LongListsAndTextsShowAsShortOnes)
{
    // 29 characters followed by a million times 7 make 7,000,029, the count the log line has to
    // give at the end.
    const QString hugeText =
        QStringLiteral("https://example.org/search?q=") + QStringLiteral("&f=拍摄条码").repeated(1000000);
    for (const TableUnderTest& table : kTables) {
        AppHarness app;
        const bool web = table.headerHeight == 35;
        const int n = 100000;
        QStringList list;
        for (int i = 0; i < n; ++i) {
            list.append(i % 2 ? QStringLiteral("TAB") : QStringLiteral("固定数据"));
        }
        list[n - 1] = QStringLiteral("拍摄条码");  // the loop switch turns on only for this last entry
        if (web) {
            app.web().setContentArray(list);
            app.web().setIpStr(hugeText);
        } else {
            app.screen().modes.computer.contentArray = list;
        }
        table.setCurrentSettings(app, hugeText);
        // Cleared after the setup, so the info line expected at the end has to come from showing
        // the table.
        app.clearLog();
        ui::TableView* t = table.table(app);
        t->reloadData();

        // The computer table adds one switch row and the web table two, with the loop switch first
        // in both, so the loop row is at index n either way.
        EXPECT_EQ(t->numberOfRowsInSection(1), n + (web ? 2 : 1)) << table.name;
        EXPECT_LT(t->indexPathsForVisibleRows().size(), 15u) << table.name;
        EXPECT_EQ(cellInView(t, {1, n - 1})->textLabel()->text(), "拍摄条码") << table.name;
        ui::TableViewCell* loop = cellInView(t, {1, n});
        EXPECT_EQ(loop->textLabel()->text(), "是否循环发送") << table.name;
        ui::Switch* loopSwitch = web ? app.web().switchView() : app.screen().switchView.get();
        EXPECT_EQ(switchIn(loop), loopSwitch) << table.name;
        EXPECT_TRUE(loopSwitch->isEnabled()) << table.name;

        // The current-settings row: capped height, the whole text handed to its label.
        EXPECT_EQ(t->rectForRowAtIndexPath({2, 0}).height, 476) << table.name;
        std::vector<ui::Label*> labels = addedLabels(cellInView(t, {2, 0}));
        ASSERT_EQ(labels.size(), 1u) << table.name;
        EXPECT_EQ(labels[0]->frame().height, 460) << table.name;
        // Only the frame is capped. Sizes are compared instead of texts, so a failure prints two
        // numbers and not megabytes.
        EXPECT_EQ(labels[0]->text().size(), hugeText.size()) << table.name;
        EXPECT_EQ(addedLabelText(cellInView(t, {3, 0})), settings::systemSettings().footerText) << table.name;
        ASSERT_NE(t->headerViewForSection(3), nullptr) << table.name;
        if (web) {
            EXPECT_EQ(addedLabelText(cellInView(t, {0, 0})).size(), hugeText.size());
        }
        // The log tells of the text without printing megabytes.
        for (const QString& line : app.logLines()) {
            // The message quotes just the first 80 characters, so a failure does not print the
            // long line itself.
            EXPECT_LT(line.size(), 1000) << table.name << ": " << line.left(80).toStdString();
        }
        if (web) {
            EXPECT_TRUE(app.logContains(QStringLiteral("info = https://example.org/search?q=&f=")));
            // The shortened line must still give the full length, so a reader of the log can tell
            // that text was left out.
            EXPECT_TRUE(app.logContains(QStringLiteral("(%1 characters)").arg(hugeText.size())));
        }
    }
}
