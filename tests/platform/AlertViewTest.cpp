/*
 * Checks alerts through their calls, their delegate and the pixels they draw: button numbering,
 * stacking, dismissal, a text box lent to them, clicks and the wrapping of long messages.
 * RecordingDelegate notes each press and can hand control back to the test through onPress, while
 * textBands() finds the lines of text in a grabbed picture. The list of visible alerts is shared
 * by all tests in the process, so a test has to leave it empty, by pressing its alerts away or
 * through dismissAll().
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPointer>

#include "PlatformHelpers.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayerPrivate.h"
#include "platform/ui/TextInput.h"
#include "support/EventLoop.h"

using platformtest::clickAt;

namespace {

// tag and index are copied during the delegate call, so a test can still read them once the alert
// has gone.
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
        // Speaks for the latest press. It starts as true, so a test that expects false also fails
        // when no press was heard.
        stillListed = false;
        for (ui::AlertView* a : ui::AlertView::visibleAlerts()) {
            stillListed = stillListed || a == alertView;
        }
        // Runs after the press is recorded, so a further press heard from inside onPress would
        // show up as another entry.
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
    // Ends because a press takes the alert off the list. Delegates still hear these presses, so a
    // test's delegate must be alive when this is called.
    while (ui::AlertView* top = ui::AlertView::topAlert()) {
        top->pressButtonAtIndex(0);
    }
    // No event loop turns here, so pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lines of white text drawn in an alert box above its buttons: for each
// line of text, the leftmost and rightmost text pixel.
struct TextBand {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

// Scans the picture row by row above the topmost button. Rows with light pixels that follow each
// other form one band, and a row without any closes it. Frame positions are used as picture rows,
// which needs one pixel per point.
std::vector<TextBand> textBands(ui::AlertView* alert)
{
    double buttonsTop = alert->frame().height;
    for (ui::View* v : alert->subviews()) {
        if (dynamic_cast<ui::Control*>(v)) {
            buttonsTop = std::min(buttonsTop, v->frame().y);
        }
    }
    const QImage image = alert->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<TextBand> bands;
    bool inBand = false;
    // Inside the box's light border.
    for (int y = 6; y < int(buttonsTop) - 1; ++y) {
        int left = -1;
        int right = -1;
        for (int x = 6; x < image.width() - 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) {
            bands.push_back({y, y, left, right});
        }
        inBand = true;
        TextBand& b = bands.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
    }
    // An underscore is a thin band of its own a few rows below its line.
    std::vector<TextBand> lines;
    for (const TextBand& b : bands) {
        // Bands of up to three rows join the line above: rows 20 to 31 and an underscore in row 34
        // become one line from 20 to 34. A thin first band has no line to join and stays.
        if (!lines.empty() && b.bottom - b.top < 3) {
            TextBand& line = lines.back();
            line.bottom = b.bottom;
            line.left = std::min(line.left, b.left);
            line.right = std::max(line.right, b.right);
        } else {
            lines.push_back(b);
        }
    }
    return lines;
}

}  // namespace

TEST(AlertView, ButtonIndicesPutTheCancelButtonFirst)
{
    // Where cancelIndex is 0 the other titles start at index 1; where it is -1 they start at 0.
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
        // One past the last button and -1 are both out of range and must give no title.
        EXPECT_EQ(alert.buttonTitleAtIndex(int(c.expected.size())), QString());
        EXPECT_EQ(alert.buttonTitleAtIndex(-1), QString());
    }
}

// The press is handled inside pressButtonAtIndex(): the records are read straight after it, with
// no event loop in between.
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
    // The list runs from oldest to newest, so the top alert is its last entry.
    ASSERT_EQ(ui::AlertView::visibleAlerts(), (std::vector<ui::AlertView*>{first, second}));
    EXPECT_EQ(ui::AlertView::topAlert(), second);

    second->pressButtonAtIndex(0);
    EXPECT_EQ(ui::AlertView::visibleAlerts(), (std::vector<ui::AlertView*>{first}));
    // The guard turns null if the alert was deleted, so it is tested before first is used again.
    ASSERT_TRUE(firstGuard);
    EXPECT_TRUE(first->isVisible());
    ASSERT_EQ(delegate.presses.size(), 1u);
    EXPECT_EQ(delegate.presses[0].tag, 2);
    dismissAll();
}

TEST(AlertView, HearsNothingAfterItIsGone)
{
    RecordingDelegate delegate;
    // Index 1 is a real button here, so the repeated press is ignored because the alert is gone
    // and not because the index is wrong.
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
    // box is a local variable, so no alert may delete it along with its own subviews;
    // setKeptByOwner() asks for that.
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
    // Carries out a pending deletion of the first alert now, to show that the box has really moved
    // to the second and does not go with the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(box.superview(), second);

    // Otherwise this press would open yet another prompt.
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
    // The text box ends at 45 + 100 = 145, so with 43 for the buttons the height must reach 188.
    EXPECT_GE(box.height, 45 + 100 + 43);  // the text box, then a row of buttons
    // Centred across, moved down by the translation.
    EXPECT_NEAR(box.x + box.width / 2, 160, 1);
    // frame() leaves the translation out and boxFrame() includes it.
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
    // Covers the whole window, so taps counts the clicks that get past the alert.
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
    // The condition never holds, so this just turns the event loop for 20 ms.
    testsupport::pumpUntil([] { return false; }, 20);  // the alert is deleted later

    // Gone: clicks reach the screen again.
    clickAt(window.get(), QPoint(10, 470));
    EXPECT_EQ(taps, 1);
}

TEST(AlertView, ShowsWithoutAWindow)
{
    // Holds only if earlier tests have let their windows go.
    ASSERT_EQ(ui::Window::keyWindow(), nullptr);
    RecordingDelegate delegate;
    auto* alert = new ui::AlertView("消息提示", "无窗口", &delegate, "确定", {});
    alert->show();
    EXPECT_EQ(ui::AlertView::topAlert(), alert);
    alert->pressButtonAtIndex(0);
    EXPECT_EQ(delegate.presses.size(), 1u);
}

// A message wider than the box wraps, between words where it can and inside
// a long word where it must; the box grows to hold every line, and never
// beyond the screen.
TEST(AlertView, LongMessagesWrapAndTheBoxGrowsToHoldThem)
{
    auto window = platformtest::shownWindow();
    auto* shortOne = new ui::AlertView(QString(), "OK?", nullptr, "OK", {});
    shortOne->show();
    // The height for a single line is the base that the wrapped boxes are measured against below.
    const double oneLineHeight = shortOne->boxFrame().height;
    ASSERT_EQ(textBands(shortOne).size(), 1u);
    dismissAll();

    const QString messages[] = {
        "net::ERR_CONNECTION_REFUSED",
        "net::ERR_NAME_NOT_RESOLVED_WHILE_LOADING_THE_PAGE",
        "The page at http://127.0.0.1:9/a could not be loaded because the connection was refused",
    };
    const QFontMetricsF metrics(ui::detail::font(16, false));
    for (const QString& message : messages) {
        SCOPED_TRACE(message.toStdString());
        auto* alert = new ui::AlertView(QString(), message, nullptr, "OK", {});
        alert->show();
        const ui::Rect box = alert->boxFrame();
        const std::vector<TextBand> bands = textBands(alert);
        // Two bands prove a wrap. Stopping here also keeps bands.size() - 1, which is unsigned,
        // from wrapping round on an empty list.
        ASSERT_GE(bands.size(), 2u);
        int inked = 0;
        for (const TextBand& b : bands) {
            // Each line lies inside the box's padding, centred.
            EXPECT_GE(b.left, 11);
            EXPECT_LE(b.right, int(box.width) - 12);
            // Compares the left and right gaps: in a box 284 wide, a line from 20 to 263 leaves 20
            // on both sides.
            EXPECT_NEAR(b.left, int(box.width) - 1 - b.right, 4);
            inked += b.right - b.left + 1;
        }
        // Nothing is cut: the lines together are as wide as the text in one line.
        EXPECT_GE(inked, 0.9 * metrics.horizontalAdvance(message));
        // Each line after the first must add at least 0.8 of the font's height, so three lines
        // need 1.6 more than the single one.
        EXPECT_GE(box.height, oneLineHeight + (bands.size() - 1) * 0.8 * metrics.height());
        dismissAll();
    }

    QString huge;
    // Sixty lines on a screen 480 high would leave 8 points a line, too little for this font, so
    // the box has to stop growing.
    for (int i = 0; i < 60; ++i) {
        huge += QStringLiteral("line %1 of a very long message\n").arg(i);
    }
    auto* alert = new ui::AlertView("消息提示", huge, nullptr, "确定", {});
    alert->show();
    const ui::Rect box = alert->boxFrame();
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.y + box.height, ui::kScreenHeight);
    dismissAll();
}
