// Draws a sample screen through the whole layer and keeps the picture under
// the build folder (screenshots/platform_sample.png) for a look by eye.
#include <gtest/gtest.h>

#include <QDir>

#include "PlatformHelpers.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toolbar.h"
#include "support/EventLoop.h"

namespace {

// Acts as data source and delegate of its own table. Views are added from back to front, so the
// background picture comes first and the controls lie over it.
class SampleScreen : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void viewDidLoad() override
    {
        ui::View* v = view();
        v->addSubview(new ui::ImageView({0, 0, 320, 460}, foundation::imageNamed("条纹背景.png")));
        v->addSubview(new ui::ImageView({0, 0, 320, 44}, foundation::imageNamed("上边栏.png")));
        // The two buttons share the width of 320, 160 each, and cover the top bar picture added
        // before them.
        auto* computer = new ui::Button({0, 0, 160, 44});
        computer->setBackgroundImage(foundation::imageNamed("传送到电脑正常.png"));
        v->addSubview(computer);
        auto* web = new ui::Button({160, 0, 160, 44});
        web->setBackgroundImage(foundation::imageNamed("传送到网页按下.png"));
        v->addSubview(web);

        table = new ui::TableView({0, 44, 320, 300}, ui::TableViewStyle::Grouped);
        table->setBackgroundColor(ui::Color::clear());
        table->setDataSource(this);
        table->setDelegate(this);
        v->addSubview(table);
        // Has to exist before the table is reloaded, because the cell of section 1 takes it in. A
        // cell asked for earlier would get a null view.
        loop = std::make_unique<ui::Switch>(ui::Rect{200, 8, 79, 27});
        // The unique_ptr stays the owner although the switch sits inside a cell. Without this mark
        // the cell could delete it as well.
        loop->setKeptByOwner(true);
        table->reloadData();

        auto* start = new ui::Button({0, 350, 320, 50});
        start->setImage(foundation::imageNamed("点击这里开始录入大.png"));
        v->addSubview(start);
        // The bar ends at 416 + 44 = 460, the bottom of the screen when the navigation bar is
        // hidden.
        auto* bar = new ui::Toolbar({0, 416, 320, 44});
        bar->setBarStyle(1);
        bar->setItems({std::make_shared<ui::BarButtonItem>("取消", ui::BarItemBordered, [] {}),
                       ui::BarButtonItem::flexibleSpace(),
                       std::make_shared<ui::BarButtonItem>("添加参数", ui::BarItemBordered, [] {})});
        v->addSubview(bar);
    }
    int numberOfSectionsInTableView(ui::TableView*) override { return 3; }
    int numberOfRowsInSection(ui::TableView*, int section) override { return section == 0 ? 2 : 1; }
    // Makes a new cell at each call and reuses none. The switch is the exception: the same object
    // is put into whichever cell is made for section 1, so its state survives a reload.
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, ui::IndexPath p) override
    {
        auto* cell = new ui::TableViewCell(0, "");
        cell->setSelectionStyle(ui::CellSelectionNone);
        if (p.section == 0) {
            cell->textLabel()->setText(p.row == 0 ? "192.168.1.140" : "9000");
        } else if (p.section == 1) {
            cell->textLabel()->setText("循环录入");
            cell->addSubview(loop.get());
        } else {
            cell->setBackgroundColor(ui::Color::gray());
            auto* label = new ui::Label({15, 2, 270, 40});
            label->setBackgroundColor(ui::Color::clear());
            label->setFontSize(16);
            label->setNumberOfLines(0);
            label->setText("{拍摄条码}[TAB]{手动数据}[ENTER]");
            cell->addSubview(label);
        }
        return cell;
    }
    QString titleForHeaderInSection(ui::TableView*, int section) override
    {
        // value() yields an empty title for a section beyond the three.
        return QStringList{"目标地址", "设置", "当前设置"}.value(section);
    }
    ui::View* viewForHeaderInSection(ui::TableView*, int) override { return nullptr; }
    double heightForRowAtIndexPath(ui::TableView*, ui::IndexPath p) override { return p.section == 2 ? 44 : 44; }
    void didSelectRowAtIndexPath(ui::TableView*, ui::IndexPath) override {}

    ui::TableView* table = nullptr;
    std::unique_ptr<ui::Switch> loop;
};

}  // namespace

TEST(Screenshot, SampleScreenWithTableControlsAndAnAlert)
{
    auto window = std::make_unique<ui::Window>();
    window->setBackgroundColor(ui::Color::white());
    auto screen = std::make_shared<SampleScreen>();
    auto nav = std::make_shared<ui::NavigationController>(screen);
    window->addSubview(nav->view());
    // Hidden before the window is shown, so the sample screen has the full 460 points its layout
    // counts on.
    nav->setNavigationBarHidden(true);
    window->makeKeyAndVisible();

    // Lives on the stack, so the alert must not delete it; the mark on the next line says that the
    // test owns it.
    ui::TextView box({21, 45, 240, 100});
    box.setKeptByOwner(true);
    box.setFontSize(17);
    box.setCornerRadius(6);
    box.setClipsToBounds(true);
    box.setText("6901234567892");
    auto* alert = new ui::AlertView("请输入手动数据", "\n\n\n\n\n", nullptr, "终止录入", {"确定录入"});
    alert->setTransformTranslation(0, 15);
    alert->addSubview(&box);
    alert->show();
    // The condition is never true: the loop runs for the whole span, so the window and the alert
    // can be laid out and drawn before the picture is taken.
    testsupport::pumpUntil([] { return false; }, 50);

    const QString folder = QStringLiteral(SCANPAD_BINARY_DIR) + "/screenshots";
    // Makes the parent folders too, and succeeds when the folder is already there.
    QDir().mkpath(folder);
    const QString path = folder + "/platform_sample.png";
    ASSERT_TRUE(window->grabToPng(path));
    const QImage shot(path);
    // The window of 320 by 480 points is drawn at scale two. Every point below is therefore
    // multiplied by 2 to find its pixel.
    ASSERT_EQ(shot.size(), QSize(640, 960));
    // The status bar is dark, the alert box (dark blue) stands in the middle,
    // the text box in it is white.
    EXPECT_LT(qGray(shot.pixel(20, 30)), 60);
    const ui::Rect b = alert->boxFrame();
    // Eight points in from the left edge is still outside the text box, which starts at 21, so
    // this pixel shows the alert's own ground.
    EXPECT_LT(qGray(shot.pixel(int(2 * (b.x + 8)), int(2 * (b.y + b.height / 2)))), 90);
    // The middle of the text box across (21 + 120), and 10 points above its lower edge (45 + 90 =
    // 135 of 145), where the single line of text at the top does not reach.
    EXPECT_GT(qGray(shot.pixel(int(2 * (b.x + 21 + 120)), int(2 * (b.y + 45 + 90)))), 200);

    alert->pressButtonAtIndex(0);
    // Deletions put off with deleteLater() normally wait for the event loop. Carrying them out
    // here removes what the dismissed alert left to be deleted before the second picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window->grabToPng(folder + "/platform_sample_no_alert.png"));
    // The screen owns the switch, so it is taken out of its cell before the window and the views
    // in it are destroyed.
    screen->loop->removeFromSuperview();
    // Left to scope, the locals would go in reverse order, with the text box, controller and
    // screen before the window. The reset destroys the window while they all still exist.
    window.reset();
}
