#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <map>

#include "PlatformHelpers.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "support/EventLoop.h"

namespace {

// A table model the tests change between reloads; counts what it is asked.
class Model : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::vector<int> rows = {2, 1};
    std::vector<QString> titles = {"目标地址", ""};
    std::map<int, double> heights;  // by section; 44 otherwise
    std::map<int, double> every;    // sections that say all their rows are this high
    int heightCalls = 0;
    int headerViewSection = -1;  // this section gets a header view
    double headerViewHeight = 40;
    ui::Switch* keptSwitch = nullptr;  // put into cell (0, 0) on every build
    std::vector<ui::IndexPath> selected;
    int cellCalls = 0;
    std::function<void(ui::TableView*)> onSelect;

    int numberOfSectionsInTableView(ui::TableView*) override { return int(rows.size()); }
    int numberOfRowsInSection(ui::TableView*, int section) override { return rows[size_t(section)]; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, ui::IndexPath p) override
    {
        ++cellCalls;
        auto* cell = new ui::TableViewCell(0, "cell");
        cell->textLabel()->setText(QString("%1-%2").arg(p.section).arg(p.row));
        if (keptSwitch && p.section == 0 && p.row == 0) {
            cell->addSubview(keptSwitch);
        }
        return cell;
    }
    QString titleForHeaderInSection(ui::TableView*, int section) override { return titles[size_t(section)]; }
    ui::View* viewForHeaderInSection(ui::TableView*, int section) override
    {
        if (section != headerViewSection) {
            return nullptr;
        }
        return new ui::View({0, 0, 320, headerViewHeight});
    }
    double heightForEveryRowInSection(ui::TableView*, int section) override
    {
        auto it = every.find(section);
        return it == every.end() ? -1 : it->second;
    }
    double heightForRowAtIndexPath(ui::TableView*, ui::IndexPath p) override
    {
        ++heightCalls;
        auto it = heights.find(p.section);
        return it == heights.end() ? 44 : it->second;
    }
    void didSelectRowAtIndexPath(ui::TableView* table, ui::IndexPath p) override
    {
        selected.push_back(p);
        if (onSelect) {
            onSelect(table);
        }
    }
};

}  // namespace

TEST(TableView, ReloadAsksAnewAndRebuildsEveryRow)
{
    Model model;
    ui::TableView table({0, 100, 320, 300}, ui::TableViewStyle::Grouped);
    table.setDataSource(&model);
    table.setDelegate(&model);
    table.reloadData();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(model.cellCalls, 3);
    QPointer<ui::TableViewCell> old = table.cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->textLabel()->text(), "0-1");

    model.rows = {3, 2};
    table.reloadData();
    EXPECT_EQ(model.cellCalls, 3 + 5);
    EXPECT_FALSE(old);  // the old rows are gone
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    EXPECT_EQ(table.numberOfRowsInSection(1), 2);
    EXPECT_EQ(table.cellForRowAtIndexPath({1, 1})->textLabel()->text(), "1-1");
    EXPECT_EQ(table.cellForRowAtIndexPath({1, 2}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({2, 0}), nullptr);
}

TEST(TableView, RowsTakeTheDelegatesHeightsInsideTheGroupedInset)
{
    Model model;
    model.heights = {{0, 35}, {1, 476}};
    ui::TableView table({0, 0, 320, 460}, ui::TableViewStyle::Grouped);
    table.setDataSource(&model);
    table.setDelegate(&model);
    table.reloadData();
    const ui::Rect a = table.rectForRowAtIndexPath({0, 0});
    const ui::Rect b = table.rectForRowAtIndexPath({0, 1});
    const ui::Rect c = table.rectForRowAtIndexPath({1, 0});
    EXPECT_EQ(a.height, 35);
    EXPECT_EQ(b.height, 35);
    EXPECT_EQ(c.height, 476);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(b.y, a.y + a.height);  // rows of a group touch
    EXPECT_GT(c.y, b.y + b.height);  // a gap between groups
    EXPECT_EQ(table.cellForRowAtIndexPath({1, 0})->frame(), c);
    // The tall row lies beyond the frame: the table scrolls to it.
    table.scrollToRow({1, 0});
    EXPECT_GT(table.contentOffsetY(), 0);
}

TEST(TableView, HeaderViewReplacesTheTitleAndKeepsItsFrame)
{
    Model model;
    model.headerViewSection = 1;
    model.titles = {"目标地址", "不显示"};
    ui::TableView table({0, 0, 320, 460}, ui::TableViewStyle::Grouped);
    table.setDataSource(&model);
    table.setDelegate(&model);
    table.reloadData();
    EXPECT_EQ(table.headerViewForSection(0), nullptr);
    EXPECT_EQ(table.headerTitleForSection(0), "目标地址");
    ui::View* header = table.headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), (ui::Rect{0, 0, 320, 40}));
    // The section's rows start below the header view's height.
    const ui::Rect row = table.rectForRowAtIndexPath({1, 0});
    EXPECT_EQ(header->mapTo(&table, QPoint(0, 40)).y(), int(row.y) - int(table.contentOffsetY()));

    QPointer<ui::View> oldHeader = header;
    table.reloadData();
    EXPECT_FALSE(oldHeader);  // owned by the table: rebuilt
    EXPECT_NE(table.headerViewForSection(1), nullptr);
}

TEST(TableView, KeptSwitchSurvivesEveryReloadAndTheTable)
{
    Model model;
    auto keptSwitch = std::make_unique<ui::Switch>(ui::Rect{200, 8, 79, 27});
    keptSwitch->setKeptByOwner(true);
    model.keptSwitch = keptSwitch.get();
    {
        ui::TableView table({0, 0, 320, 460}, ui::TableViewStyle::Grouped);
        table.setDataSource(&model);
        table.setDelegate(&model);
        for (int i = 0; i < 3; ++i) {
            table.reloadData();
            EXPECT_EQ(keptSwitch->superview(), table.cellForRowAtIndexPath({0, 0}));
        }
        model.keptSwitch = nullptr;  // not put in this time: taken out with its old cell
        table.reloadData();
        EXPECT_EQ(keptSwitch->superview(), nullptr);
        model.keptSwitch = keptSwitch.get();
        table.reloadData();
    }
    EXPECT_EQ(keptSwitch->superview(), nullptr);  // the table went, the switch stays
    keptSwitch->setOn(true);
    EXPECT_TRUE(keptSwitch->isOn());
}

TEST(TableView, RowTapsReachTheDelegateAlsoWhenItReloads)
{
    Model model;
    auto window = platformtest::shownWindow();
    auto* table = new ui::TableView({0, 20, 320, 460}, ui::TableViewStyle::Grouped);
    table->setDataSource(&model);
    table->setDelegate(&model);
    window->addSubview(table);
    table->reloadData();

    table->selectRowByUser({0, 1});
    table->selectRowByUser({5, 0});  // no such row
    ASSERT_EQ(model.selected.size(), 1u);
    EXPECT_EQ(model.selected[0], (ui::IndexPath{0, 1}));

    // A real click on row (1, 0); the delegate reloads the table under it.
    model.onSelect = [](ui::TableView* t) { t->reloadData(); };
    const ui::Rect r = table->rectForRowAtIndexPath({1, 0});
    platformtest::clickAt(window.get(), QPoint(int(r.x + 30), int(20 + r.y + r.height / 2)));
    ASSERT_EQ(model.selected.size(), 2u);
    EXPECT_EQ(model.selected[1], (ui::IndexPath{1, 0}));
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
}

TEST(TableView, CellBackgroundViewReplacesTheRoundedFill)
{
    ui::TableViewCell cell(0, "");
    EXPECT_EQ(cell.backgroundColor(), ui::Color::white());
    EXPECT_EQ(cell.selectionStyle(), ui::CellSelectionBlue);
    auto* clear = new ui::View();
    clear->setBackgroundColor(ui::Color::clear());
    cell.setBackgroundView(clear);
    EXPECT_EQ(cell.backgroundView(), clear);
    EXPECT_EQ(clear->superview(), &cell);
    EXPECT_EQ(cell.subviews().front(), clear);  // below the text label
    cell.setFrame({10, 0, 300, 50});
    EXPECT_EQ(clear->frame(), (ui::Rect{0, 0, 300, 50}));
    // Nothing paints over a clear background view.
    QImage image(300, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    cell.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(150, 25)), 0);
}

TEST(TableView, PressedRowHighlightsItsTextAndRestsAfterwards)
{
    Model model;
    auto window = platformtest::shownWindow();
    auto* table = new ui::TableView({0, 20, 320, 460}, ui::TableViewStyle::Grouped);
    table->setDataSource(&model);
    table->setDelegate(&model);
    window->addSubview(table);
    table->reloadData();
    ui::TableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    cell->textLabel()->setTextColor(ui::Color::gray());
    const ui::Rect r = table->rectForRowAtIndexPath({0, 0});
    const QPoint at(int(r.x + 30), int(20 + r.y + r.height / 2));

    platformtest::pressAt(window.get(), at);
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::white());
    platformtest::releaseAt(window.get(), at);
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::gray());  // its own colour again
    ASSERT_EQ(model.selected.size(), 1u);

    // Painting the cell changes nothing about it: no further paint is asked for.
    int paints = 0;
    struct Counter : QObject {
        int* count;
        QObject* cell;
        Counter(int* c, QObject* watched) : count(c), cell(watched) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            *count += e->type() == QEvent::Paint && (o == cell || o->parent() == cell);
            return false;
        }
    } counter(&paints, cell);
    testsupport::pumpFor(100);
    QCoreApplication::instance()->installEventFilter(&counter);
    cell->repaint();
    const int once = paints;
    testsupport::pumpFor(300);
    QCoreApplication::instance()->removeEventFilter(&counter);
    EXPECT_GT(once, 0);
    EXPECT_EQ(paints, once);
}

TEST(TableView, LongTablesBuildOnlyTheRowsInView)
{
    Model model;
    model.rows = {100000, 3};
    model.titles = {"", "尾"};
    model.every = {{0, 35}};  // section 1's rows are asked one by one (44 each)
    auto keptSwitch = std::make_unique<ui::Switch>(ui::Rect{200, 8, 79, 27});
    keptSwitch->setKeptByOwner(true);
    model.keptSwitch = keptSwitch.get();
    ui::TableView table({0, 0, 320, 460}, ui::TableViewStyle::Grouped);
    table.setDataSource(&model);
    table.setDelegate(&model);
    table.reloadData();

    EXPECT_EQ(model.heightCalls, 3);  // section 1 only
    EXPECT_EQ(table.numberOfRowsInSection(0), 100000);
    const double end1 = 10 + 100000 * 35 + 10 + 44 + 3 * 44 + 10;
    EXPECT_EQ(table.contentHeight(), end1 + 10);
    EXPECT_EQ(table.rectForRowAtIndexPath({0, 99999}), (ui::Rect{10, 10 + 99999 * 35, 300, 35}));
    EXPECT_EQ(table.rectForRowAtIndexPath({1, 2}).y, 10 + 100000 * 35 + 10 + 44 + 2 * 44);

    // The rows in view: rows 0 to 12 (row 13 starts at 465, below the frame).
    auto visible = table.indexPathsForVisibleRows();
    ASSERT_EQ(visible.size(), 13u);
    EXPECT_EQ(visible.front(), (ui::IndexPath{0, 0}));
    EXPECT_EQ(visible.back(), (ui::IndexPath{0, 12}));
    EXPECT_EQ(model.cellCalls, 13);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 13}), nullptr);
    QPointer<ui::TableViewCell> first = table.cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(keptSwitch->superview(), first.data());

    // Scrolling builds the rows that come into view and drops those that leave.
    table.setContentOffsetY(35 * 50000);
    EXPECT_FALSE(first);
    EXPECT_EQ(keptSwitch->superview(), nullptr);  // out with its row, kept
    visible = table.indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front(), (ui::IndexPath{0, 49999}));  // its lower 25 points show
    EXPECT_LE(model.cellCalls, 13 + 15);
    ui::TableViewCell* middle = table.cellForRowAtIndexPath({0, 50000});
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->textLabel()->text(), "0-50000");
    EXPECT_EQ(middle->geometry().top(), 10);  // placed by the offset

    // The end: the last rows and the second section, in place.
    table.scrollToRow({1, 2});
    ui::TableViewCell* last = table.cellForRowAtIndexPath({1, 2});
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->geometry().bottom() + 1, 460);
    EXPECT_NE(table.cellForRowAtIndexPath({0, 99999}), nullptr);
    EXPECT_EQ(table.contentOffsetY(), end1 - 10 - 460);

    // Back to the top: the switch is in row 0's new cell again.
    table.setContentOffsetY(0);
    EXPECT_EQ(keptSwitch->superview(), table.cellForRowAtIndexPath({0, 0}));
    // A reload keeps the offset and builds only the rows in view again.
    table.setContentOffsetY(35 * 1000);
    const int before = model.cellCalls;
    table.reloadData();
    EXPECT_EQ(table.contentOffsetY(), 35 * 1000);
    EXPECT_LE(model.cellCalls - before, 14);
    EXPECT_NE(table.cellForRowAtIndexPath({0, 1000}), nullptr);
}

TEST(TableView, DraggingThePressedRowOutOfViewScrollsOnAndTapsNothing)
{
    Model model;
    model.rows = {1000};
    model.titles = {""};
    model.every = {{0, 44}};
    auto window = platformtest::shownWindow();
    auto* table = new ui::TableView({0, 20, 320, 460}, ui::TableViewStyle::Grouped);
    table->setDataSource(&model);
    table->setDelegate(&model);
    window->addSubview(table);
    table->reloadData();

    QPointer<ui::TableViewCell> pressed = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(pressed);
    const QPoint start(100, 20 + 10 + 44 + 22);
    platformtest::pressAt(window.get(), start);
    // Upwards in steps, far beyond the screen: row 1 leaves the view long before.
    for (int step = 1; step <= 40; ++step) {
        QTest::mouseMove(window->windowHandle(), start - QPoint(0, step * 10));
    }
    EXPECT_GT(table->contentOffsetY(), 300);
    EXPECT_TRUE(pressed);                                      // kept while the finger is down
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), nullptr);  // not among the rows in view
    platformtest::releaseAt(window.get(), start - QPoint(0, 400));
    testsupport::pumpUntil([&] { return pressed.isNull(); }, 1000);
    EXPECT_FALSE(pressed);  // let go out of view: thrown away
    EXPECT_TRUE(model.selected.empty());
    EXPECT_LE(table->indexPathsForVisibleRows().size(), 12u);
}
