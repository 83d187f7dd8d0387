/*
 * Tests that a picker takes its rows from a data source, keeps the selected row within them and
 * reports only the user's choices. One helper object serves as data source and delegate, recording
 * selections and counting how often the rows are asked for. A reload only marks the rows as out of
 * date: they are asked for at the next use of the picker, or by the event loop if nobody uses it.
 * The last test sends a real click through a shown window.
 */
#include <gtest/gtest.h>

#include "PlatformHelpers.h"
#include "platform/ui/PickerView.h"
#include "support/EventLoop.h"

namespace {

class Wheels : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    QStringList rows = {"拍摄条码", "手动数据", "固定数据", "TAB", "ENTER"};
    std::vector<std::pair<int, int>> selections;  // (row, component)
    // Grows with each question for the number of rows, which makes a reload visible from outside.
    int rowQuestions = 0;

    int numberOfComponentsInPickerView(ui::PickerView*) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView*, int) override
    {
        ++rowQuestions;
        return int(rows.size());
    }
    // value() gives an empty string for a row outside the list instead of failing.
    QString titleForRow(ui::PickerView*, int row, int) override { return rows.value(row); }
    void didSelectRow(ui::PickerView*, int row, int component) override { selections.emplace_back(row, component); }
};

}  // namespace

TEST(PickerView, UserSelectionReachesTheDelegateButSelectRowDoesNot)
{
    // Declared before the picker and therefore destroyed after it, since the picker is given plain
    // pointers to this object.
    Wheels wheels;
    ui::PickerView picker({0, 244, 320, 216});
    picker.setDataSource(&wheels);
    picker.setDelegate(&wheels);
    picker.setShowsSelectionIndicator(true);
    picker.reloadAllComponents();
    EXPECT_EQ(picker.numberOfRowsInComponent(0), 5);
    EXPECT_EQ(picker.titleForRow(3, 0), "TAB");
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);

    // Selection by code moves the wheel, with or without animation, but must stay silent towards
    // the delegate.
    picker.selectRow(2, 0, false);
    picker.selectRow(4, 0, true);
    EXPECT_EQ(picker.selectedRowInComponent(0), 4);
    EXPECT_TRUE(wheels.selections.empty());

    picker.selectRowByUser(1, 0);
    EXPECT_EQ(picker.selectedRowInComponent(0), 1);
    ASSERT_EQ(wheels.selections.size(), 1u);
    EXPECT_EQ(wheels.selections[0], (std::pair<int, int>{1, 0}));

    // A row or component out of range is ignored: nothing is reported, and the count stays at one.
    picker.selectRowByUser(9, 0);  // no such row
    picker.selectRowByUser(0, 3);  // no such component
    EXPECT_EQ(wheels.selections.size(), 1u);
}

TEST(PickerView, ReloadComponentAsksTheDataSourceAnew)
{
    Wheels wheels;
    ui::PickerView picker({0, 0, 320, 216});
    picker.setDataSource(&wheels);
    picker.setDelegate(&wheels);
    // Set up before the rows exist: the picker asks when it is next used.
    picker.reloadAllComponents();
    wheels.rows = {"拍摄条码", "手动数据", "固定数据"};
    EXPECT_EQ(picker.numberOfRowsInComponent(0), 3);
    // The last of three rows is selected on purpose, so that the reload to a single row leaves the
    // selection out of range and forces it back to 0.
    picker.selectRow(2, 0, false);

    wheels.rows = {"拍摄条码"};
    picker.reloadComponent(0);
    EXPECT_EQ(picker.numberOfRowsInComponent(0), 1);
    EXPECT_EQ(picker.titleForRow(0, 0), "拍摄条码");
    EXPECT_EQ(picker.titleForRow(1, 0), QString());
    EXPECT_EQ(picker.selectedRowInComponent(0), 0);  // kept within the rows

    // Left alone, the reload also happens on the event loop by itself.
    wheels.rows = {"a", "b"};
    // The count is taken before the reload and the picker is not touched afterwards, so a rise can
    // only come from the event loop.
    const int asked = wheels.rowQuestions;
    picker.reloadComponent(0);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return wheels.rowQuestions > asked; }, 1000));
}

TEST(PickerView, ClickingARowBelowTheCentreTurnsToItAndTellsTheDelegate)
{
    Wheels wheels;
    auto window = platformtest::shownWindow();
    auto* picker = new ui::PickerView({0, 244, 320, 216});
    picker->setDataSource(&wheels);
    picker->setDelegate(&wheels);
    window->addSubview(picker);
    picker->reloadAllComponents();
    // Row 1 is set silently, so the one selection recorded below must come from the click. The
    // middle is at 244 + 216 / 2 = 352, and the click at 396 lands on row 2.
    picker->selectRow(1, 0, false);
    // The selected row is at the picker's middle; one row (44) below is the next.
    platformtest::clickAt(window.get(), QPoint(160, 244 + 108 + 44));
    ASSERT_EQ(wheels.selections.size(), 1u);
    EXPECT_EQ(wheels.selections[0].first, 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
}
