// The parameter picker: panel, rows, adding in both modes, the fixed-text
// prompt's numbering and the web address check.
#include <gtest/gtest.h>

#include "support/AppHarness.h"
#include "support/QtPrint.h"
#include "screens/ScreenHelpers.h"

using testsupport::AppHarness;
using namespace screentest;

// Works the parameter picker through AppHarness and checks what an add leaves in the list, the
// table, the prompts and the web address preview. In both modes an add puts the name of the turned
// row at the end of that mode's list; web mode first insists on a base address. A fixed parameter
// also opens a prompt, and its text is stored later, under the parameter's place among the fixed
// ones. Several tests set up the list or the address first, because numbering, preview and the
// loop switches depend on them.
TEST(ParameterPicker, PanelSlidesInOverEverythingAndOutAgain)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.datePicker->frame(), (ui::Rect{0, 244, 320, 216}));
    EXPECT_EQ(s.datePicker->superview(), s.pickerView);
    EXPECT_TRUE(s.datePicker->showsSelectionIndicator());
    EXPECT_EQ(s.pickerView->backgroundColor(), ui::Color::whiteAlpha(0.5, 0.2));
    ui::Toolbar* bar = app.pickerToolbar();
    ASSERT_NE(bar, nullptr);
    // Toolbar and wheel fill the lower part of the panel without a gap: the bar covers 200 to 244,
    // the wheel 244 to 460.
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 200, 320, 44}));
    EXPECT_EQ(bar->barStyle(), 2);
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_EQ(bar->items()[0]->title(), "取消");
    EXPECT_EQ(bar->items()[0]->style(), ui::BarItemBordered);
    EXPECT_TRUE(bar->items()[1]->isFlexibleSpace());
    EXPECT_EQ(bar->items()[2]->title(), "添加参数");
    EXPECT_EQ(bar->items()[2]->style(), ui::BarItemBordered);
    EXPECT_EQ(s.pickerView->subviews().back(), bar);

    // In web mode too the panel comes over the web-mode view.
    app.chooseWebMode();
    // Choosing web mode has just put its view in front, so opening must bring the panel forward
    // again; moving its frame alone would leave it covered.
    app.openPicker();
    EXPECT_EQ(s.pickerView->frame(), (ui::Rect{0, 0, 320, 460}));
    EXPECT_EQ(s.view()->subviews().back(), s.pickerView);

    app.turnPickerTo("手动数据");
    app.pressPickerCancel();
    // Lets the slide-out finish before the frame is read.
    app.settle(0.5);
    EXPECT_EQ(s.pickerView->frame(), (ui::Rect{0, 460, 320, 460}));
    EXPECT_TRUE(app.web().contentArray().isEmpty());
    EXPECT_TRUE(app.logContains("-----------pickerCancel"));
    // The wheel stays where it was left.
    app.openPicker();
    // Only a mode button sends the wheel back to row 0; cancelling and reopening keeps row 2, and
    // currRow stays in step with the wheel.
    EXPECT_EQ(s.datePicker->selectedRowInComponent(0), 2);
    EXPECT_EQ(s.currRow, 2u);
}

TEST(ParameterPicker, RowTitlesJoinNameAndExplanation)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.datePicker->numberOfRowsInComponent(0), 23);
    EXPECT_EQ(s.datePicker->titleForRow(0, 0), "拍摄条码(条形码或二维码)");
    // This row's explanation is empty, so the title is the name alone, without brackets.
    EXPECT_EQ(s.datePicker->titleForRow(2, 0), "手动数据");
    EXPECT_EQ(s.datePicker->titleForRow(3, 0), "TAB(跳格键)");
    EXPECT_EQ(s.datePicker->titleForRow(22, 0), "CTRL+Z(撤销键)");
    app.chooseWebMode();
    EXPECT_EQ(s.datePicker->numberOfRowsInComponent(0), 3);
    EXPECT_EQ(s.datePicker->titleForRow(0, 0), "拍摄条码(条形码或二维码)");
    EXPECT_EQ(s.datePicker->titleForRow(1, 0), "固定数据(任意文字或者数字)");
    EXPECT_EQ(s.datePicker->titleForRow(2, 0), "手动数据");
}

TEST(ParameterPicker, ComputerModeAppendsWithoutAnAddressAndTheTableShowsIt)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    app.addParameter("TAB");
    // Again without turning the wheel: the same one.
    app.pressPickerAdd();
    app.addParameter("拍摄条码");
    EXPECT_EQ(s.modes.computer.contentArray, QStringList({"TAB", "TAB", "拍摄条码"}));
    EXPECT_EQ(s.pickerView->frame(), (ui::Rect{0, 460, 320, 460}));
    // The section has one row more than the list: three parameters give four rows, and the last
    // one, at the index equal to the list size, carries the loop switch.
    EXPECT_EQ(s.linkTView->numberOfRowsInSection(1), 4);
    EXPECT_EQ(cellInView(s.linkTView, {1, 2})->textLabel()->text(), "拍摄条码");
    EXPECT_TRUE(app.logContains("----TCP-------pickerDone-----"));
    EXPECT_TRUE(app.logContains("--------TAB"));
}

TEST(ParameterPicker, FixedDataIsNumberedFromTheStoredTexts)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    s.modes.computer.contentArray = {"固定数据", "TAB", "固定数据"};
    s.modes.computer.fixTextArray = {{"1", "a"}, {"2", "b"}};

    app.addParameter("固定数据");
    // fixCount is the number of fixed parameters that stood in the list before this one. Here that
    // is two, with TAB skipped, and confirming stores the text under 2 + 1, the key "3".
    EXPECT_EQ(s.modes.computer.fixCount, 2u);
    ASSERT_NE(app.topAlert(), nullptr);
    EXPECT_EQ(app.topAlert()->title(), "请输入固定数据");
    // The parameter stands in the list and the table before its text exists.
    EXPECT_EQ(s.modes.computer.contentArray.size(), 4);
    EXPECT_EQ(s.linkTView->numberOfRowsInSection(1), 5);
    app.confirmPrompt("third");
    EXPECT_EQ(s.modes.computer.fixTextArray.value("3"), "third");
    EXPECT_EQ(s.modes.computer.info, QStringLiteral("third"));

    // After a clear the numbering begins at 1 again.
    s.setAgain();
    // With the list cleared no fixed parameter comes before this one: the count is 0 and the key
    // is "1".
    app.addParameter("固定数据");
    EXPECT_EQ(s.modes.computer.fixCount, 0u);
    app.confirmPrompt("first");
    EXPECT_EQ(s.modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "first"}}));
}

TEST(ParameterPicker, ListSavedWithAnUnansweredPromptStaysInStep)
{
    // The app goes to the background while the fixed-text prompt is open and
    // is not brought back: the list is stored with a fixed parameter that has
    // no text yet.
    AppHarness app;
    app.addFixedParameter("a");
    app.addParameter("固定数据");
    ASSERT_NE(app.topAlert(), nullptr);
    app.enterBackground();
    app.relaunch();
    // The screen is fetched only after the relaunch, so the reference belongs to the new launch
    // and not to the screen that went away.
    BarcodeViewController& s = app.screen();
    ASSERT_EQ(s.modes.computer.contentArray, QStringList({"固定数据", "固定数据"}));
    ASSERT_EQ(s.modes.computer.fixTextArray, (QMap<QString, QString>{{"1", "a"}}));

    // The next fixed parameter is the third of the list: its text goes under
    // "3", where the walk looks for it, not under "2".
    app.addParameter("固定数据");
    // Two fixed parameters stand in the list but only one text is stored. Counting the list gives
    // 2 and the key "3"; counting the texts would give 1 and put "c" under "2", out of step with
    // the list.
    EXPECT_EQ(s.modes.computer.fixCount, 2u);
    app.confirmPrompt("c");
    EXPECT_EQ(s.modes.computer.fixTextArray.value("3"), "c");
    EXPECT_FALSE(s.modes.computer.fixTextArray.contains("2"));
}

TEST(ParameterPicker, WebModeNeedsABaseAddress)
{
    for (const std::optional<QString>& base : {std::optional<QString>(), std::optional<QString>(QString(""))}) {
        AppHarness app;
        app.chooseWebMode();
        app.web().setIpStr(base);
        // A marker, so that the refused add can be shown to leave the preview as it was.
        app.web().setInfo(QStringLiteral("before"));
        app.addParameter("手动数据");
        ASSERT_NE(app.topAlert(), nullptr);
        EXPECT_EQ(app.topAlert()->title(), "消息提示");
        EXPECT_EQ(app.topAlert()->message(), "网址不能为空");
        ASSERT_EQ(app.topAlert()->numberOfButtons(), 1);
        EXPECT_EQ(app.topAlert()->buttonTitleAtIndex(0), "确定");
        // Without a delegate, dismissing this message cannot reach the main screen's alert
        // dispatch, where it might start something.
        EXPECT_EQ(app.topAlert()->delegate(), nullptr);
        EXPECT_TRUE(app.web().contentArray().isEmpty());
        EXPECT_EQ(app.web().info(), QStringLiteral("before"));
        // The panel goes away on a refused add too, so the message is not shown over an open
        // picker.
        EXPECT_EQ(app.screen().pickerView->frame(), (ui::Rect{0, 460, 320, 460}));
    }
}

TEST(ParameterPicker, WebModeAppendsAndPreviewsTheAddress)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    app.chooseWebMode();
    // Has to come before the first add, which would otherwise end in the missing-address message.
    s.saveMethod(3, QStringLiteral("https://example.com/?q="));
    // Right after the mode switch the wheel stands on "拍摄条码".
    app.openPicker();
    app.pressPickerAdd();
    app.settle(0.5);
    EXPECT_EQ(app.web().contentArray(), QStringList{"拍摄条码"});
    // The preview is the base address followed by the parameters in list order; a camera parameter
    // stands there by its name until there is real data.
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.com/?q=拍摄条码"));
    EXPECT_TRUE(app.logContains("----HTTP-------pickerDone-----"));

    app.addParameter("固定数据");
    EXPECT_EQ(app.web().fixCount(), 0u);
    // The fixed parameter is in the list by now, but the preview waits for its text. Confirming
    // adds "F" itself and not the parameter's name, which gives 拍摄条码, F, 手动数据 in the address
    // below.
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.com/?q=拍摄条码"));
    app.confirmPrompt("F");
    app.addParameter("手动数据");
    EXPECT_EQ(app.web().contentArray(), QStringList({"拍摄条码", "固定数据", "手动数据"}));
    EXPECT_EQ(app.web().fixTextArray().value("1"), "F");
    EXPECT_EQ(app.web().info(), QStringLiteral("https://example.com/?q=拍摄条码F手动数据"));
    // Web mode has two rows beyond its three parameters, where computer mode has one.
    EXPECT_EQ(app.web().httpTableView()->numberOfRowsInSection(1), 5);
    // The computer-mode list is untouched.
    EXPECT_TRUE(s.modes.computer.contentArray.isEmpty());
}

TEST(ParameterPicker, LoopSwitchesAreUsableOnlyWithACameraOrManualParameter)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    // Looks the cell up anew on each call, since the switch row moves down as the list grows and a
    // row has a cell only while it is in view.
    auto computerSwitch = [&] {
        return switchIn(cellInView(s.linkTView, {1, int(s.modes.computer.contentArray.size())}));
    };
    // With an empty list the switch is in row 0. Comparing it with switchView first proves that
    // the lambda finds the right control, so the checks that follow mean something.
    ASSERT_EQ(computerSwitch(), s.switchView.get());
    EXPECT_FALSE(s.switchView->isEnabled());
    app.addFixedParameter("x");
    app.addParameter("ENTER");
    // Neither a fixed text nor a key makes the loop usable; one manual parameter added to the same
    // list is enough to change that.
    EXPECT_FALSE(s.switchEnable());
    EXPECT_FALSE(computerSwitch()->isEnabled());
    app.addParameter("手动数据");
    EXPECT_TRUE(s.switchEnable());
    EXPECT_TRUE(computerSwitch()->isEnabled());

    app.chooseWebMode();
    s.saveMethod(3, QStringLiteral("https://example.com/?q="));
    MyHttpTableView& web = app.web();
    auto webSwitch = [&] { return switchIn(cellInView(web.httpTableView(), {1, int(web.contentArray().size())})); };
    // The web list has its own switch and its own rule check: the manual parameter in the computer
    // list must not enable it.
    app.addFixedParameter("y");
    EXPECT_FALSE(web.switchEnable());
    EXPECT_FALSE(webSwitch()->isEnabled());
    app.addParameter("拍摄条码");
    EXPECT_TRUE(web.switchEnable());
    ASSERT_EQ(webSwitch(), web.switchView());
    EXPECT_TRUE(webSwitch()->isEnabled());
}
