#include <gtest/gtest.h>

#include <QPointer>

#include "PlatformHelpers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "support/EventLoop.h"

using platformtest::clickAt;

namespace {

struct Press {
    ui::AlertView* alert;
    int tag;
    int index;
};

class RecordingDelegate : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(ui::AlertView* alertView, int buttonIndex) override
    {
        presses.push_back({alertView, alertView->tag(), buttonIndex});
        stillListed = false;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts()) {
            stillListed = stillListed || a == alertView;
        }
        if (onPress) {
            onPress(alertView, buttonIndex);
        }
    }
    std::vector<Press> presses;
    bool stillListed = true;
    std::function<void(ui::AlertView*, int)> onPress;
};

// Drops whatever a test left on screen.
void dismissAll()
{
    while (ui::AlertView* top = ui::AlertView::topAlert()) {
        top->pressButtonAtIndex(0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

TEST(AlertView, ButtonIndicesPutTheCancelButtonFirst)
{
    struct Case {
        QString cancel;
        std::vector<QString> others;
        std::vector<QString> expected;
        int cancelIndex;
    };
    const Case cases[] = {
        {"终止录入", {"确定录入"}, {"终止录入", "确定录入"}, 0},
        {"", {"确定录入"}, {"确定录入"}, -1},
        {"确定", {}, {"确定"}, 0},
        {"取消", {"一", "二"}, {"取消", "一", "二"}, 0},
        {"", {"一", "二"}, {"一", "二"}, -1},
    };
    for (const Case& c : cases) {
        ui::AlertView alert("t", "m", nullptr, c.cancel, c.others);
        ASSERT_EQ(alert.numberOfButtons(), int(c.expected.size())) << c.cancel.toStdString();
        EXPECT_EQ(alert.cancelButtonIndex(), c.cancelIndex);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(alert.buttonTitleAtIndex(int(i)), c.expected[i]);
        }
        EXPECT_EQ(alert.buttonTitleAtIndex(int(c.expected.size())), QString());
        EXPECT_EQ(alert.buttonTitleAtIndex(-1), QString());
    }
}

TEST(AlertView, DelegateHearsThePressedIndexAfterTheAlertIsGone)
{
    RecordingDelegate delegate;
    auto* alert = new ui::AlertView("请输入手动数据", "\n\n\n\n\n", &delegate, "终止录入", {"确定录入"});
    alert->setTag(7);
    alert->show();
    ASSERT_EQ(ui::AlertView::topAlert(), alert);
    EXPECT_TRUE(alert->isVisible());
    alert->pressButtonAtIndex(1);
    ASSERT_EQ(delegate.presses.size(), 1u);
    EXPECT_EQ(delegate.presses[0].tag, 7);
    EXPECT_EQ(delegate.presses[0].index, 1);
    EXPECT_FALSE(delegate.stillListed);  // dismissed before the delegate runs
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    dismissAll();
}

TEST(AlertView, TwoAlertsStackNewestOnTopAndPressingTheTopLeavesTheOther)
{
    RecordingDelegate delegate;
    auto* first = new ui::AlertView("一", "", &delegate, "确定", {});
    auto* second = new ui::AlertView("二", "", &delegate, "确定", {});
    QPointer<ui::AlertView> firstGuard(first);
    first->setTag(1);
    second->setTag(2);
    first->show();
    second->show();
    ASSERT_EQ(ui::AlertView::visibleAlerts(), (std::vector<ui::AlertView*>{first, second}));
    EXPECT_EQ(ui::AlertView::topAlert(), second);

    second->pressButtonAtIndex(0);
    EXPECT_EQ(ui::AlertView::visibleAlerts(), (std::vector<ui::AlertView*>{first}));
    ASSERT_TRUE(firstGuard);
    EXPECT_TRUE(first->isVisible());
    ASSERT_EQ(delegate.presses.size(), 1u);
    EXPECT_EQ(delegate.presses[0].tag, 2);
    dismissAll();
}

TEST(AlertView, HearsNothingAfterItIsGone)
{
    RecordingDelegate delegate;
    auto* alert = new ui::AlertView("t", "m", &delegate, "确定", {"再来"});
    alert->show();
    QPointer<ui::AlertView> guard(alert);
    // The delegate presses again from inside its own call: nothing more comes.
    delegate.onPress = [](ui::AlertView* a, int) { a->pressButtonAtIndex(1); };
    alert->pressButtonAtIndex(0);
    EXPECT_EQ(delegate.presses.size(), 1u);
    EXPECT_FALSE(guard);  // the window let it go
}

TEST(AlertView, KeptTextBoxSurvivesTheAlertAndCanGoIntoTheNextOne)
{
    RecordingDelegate delegate;
    ui::TextView box({21, 45, 240, 100});
    box.setKeptByOwner(true);
    auto* first = new ui::AlertView("请输入固定数据", "\n\n\n\n\n", &delegate, "", {"确定录入"});
    first->addSubview(&box);
    first->show();
    EXPECT_EQ(box.superview(), first);
    EXPECT_EQ(box.frame(), (ui::Rect{21, 45, 240, 100}));

    // The delegate shows the next prompt with the same box while the first goes.
    ui::AlertView* second = nullptr;
    delegate.onPress = [&](ui::AlertView*, int) {
        second = new ui::AlertView("请输入固定数据", "\n\n\n\n\n", &delegate, "", {"确定录入"});
        second->addSubview(&box);
        second->show();
    };
    first->pressButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(box.superview(), second);

    delegate.onPress = nullptr;
    second->pressButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box.superview(), nullptr);  // given back, still ours
    box.setText("still here");
    EXPECT_EQ(box.text(), "still here");
}

TEST(AlertView, FiveLineFeedsMakeRoomForTheTextBoxAboveTheButtons)
{
    auto* alert = new ui::AlertView("请输入手动数据", "\n\n\n\n\n", nullptr, "终止录入", {"确定录入"});
    alert->setTransformTranslation(0, 15);
    alert->show();
    const ui::Rect box = alert->boxFrame();
    EXPECT_NEAR(box.width, 284, 1);
    EXPECT_GE(box.height, 45 + 100 + 43);  // the text box, then a row of buttons
    // Centred across, moved down by the translation.
    EXPECT_NEAR(box.x + box.width / 2, 160, 1);
    EXPECT_EQ(box.y, alert->frame().y + 15);
    // The buttons lie below the text box.
    for (ui::View* v : alert->subviews()) {
        if (dynamic_cast<ui::Control*>(v)) {
            EXPECT_GE(v->frame().y, 45 + 100) << "a button overlaps the text box";
        }
    }
    dismissAll();
}

TEST(AlertView, TakesAllTouchesAndItsButtonsAnswerClicks)
{
    auto window = platformtest::shownWindow();
    auto* under = new ui::Button({0, 0, 320, 480});
    int taps = 0;
    under->addTarget(ui::ControlEvent::TouchUpInside, [&] { ++taps; });
    window->addSubview(under);

    RecordingDelegate delegate;
    auto* alert = new ui::AlertView("消息提示", "发送成功", &delegate, "确定", {});
    alert->show();
    ASSERT_EQ(alert->window(), window.get());
    // Outside the box: the dimming layer takes the click.
    clickAt(window.get(), QPoint(10, 470));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(delegate.presses.empty());

    // On the button (the one button spans the bottom of the box).
    const ui::Rect box = alert->boxFrame();
    clickAt(window.get(), QPoint(int(box.x + box.width / 2), int(box.y + box.height - 30)));
    ASSERT_EQ(delegate.presses.size(), 1u);
    EXPECT_EQ(delegate.presses[0].index, 0);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    testsupport::pumpUntil([] { return false; }, 20);  // the alert is deleted later

    // Gone: clicks reach the screen again.
    clickAt(window.get(), QPoint(10, 470));
    EXPECT_EQ(taps, 1);
}

TEST(AlertView, ShowsWithoutAWindow)
{
    ASSERT_EQ(ui::Window::keyWindow(), nullptr);
    RecordingDelegate delegate;
    auto* alert = new ui::AlertView("消息提示", "无窗口", &delegate, "确定", {});
    alert->show();
    EXPECT_EQ(ui::AlertView::topAlert(), alert);
    alert->pressButtonAtIndex(0);
    EXPECT_EQ(delegate.presses.size(), 1u);
}
