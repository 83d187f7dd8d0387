/*
 * Checks the view tree, the controls and the text measuring by building small screens and reading
 * back frames, counters and pixels. Most control tests put views in a shown window, send synthetic
 * clicks at window coordinates and count the actions that run, so stacking order, hidden state and
 * enabled state are tested through real hit testing. The text tests compare measured heights with
 * an independent full layout of the same text, and one renders a label to an image to see which
 * rows carry ink.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTextLayout>

#include <cmath>

#include "PlatformHelpers.h"
#include "platform/ui/BusyOverlay.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toolbar.h"

using platformtest::clickAt;

TEST(Views, SubviewsStackInOrderAndMoveBetweenSuperviews)
{
    ui::View root({0, 0, 320, 460});
    auto* a = new ui::View({0, 0, 10, 10});
    auto* b = new ui::View({0, 0, 10, 10});
    auto* c = new ui::View({5, 5, 10, 10});
    root.addSubview(a);
    root.addSubview(b);
    b->addSubview(c);
    c->setTag(42);
    // Later subviews lie nearer the front, so the last element of the list is the topmost view.
    EXPECT_EQ(root.subviews(), (std::vector<ui::View*>{a, b}));
    root.bringSubviewToFront(a);
    EXPECT_EQ(root.subviews(), (std::vector<ui::View*>{b, a}));
    EXPECT_EQ(root.viewWithTag(42), c);
    EXPECT_EQ(root.viewWithTag(7), nullptr);

    a->addSubview(c);  // taken out of b
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(c->superview(), a);
    EXPECT_EQ(c->frame(), (ui::Rect{5, 5, 10, 10}));

    c->setTransformTranslation(0, 15);
    EXPECT_EQ(c->frame(), (ui::Rect{5, 5, 10, 10}));  // the model frame stays
    EXPECT_EQ(c->geometry(), QRect(5, 20, 10, 10));   // drawn moved

    // The frame reads as the target at once, without waiting for the 0.3 second animation to run.
    c->animateFrame({0, 100, 10, 10}, 0.3);
    EXPECT_EQ(c->frame(), (ui::Rect{0, 100, 10, 10}));

    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    // A view taken out of its superview is no longer deleted with the tree, so the test has to
    // delete it; the other two go with the root.
    delete c;
}

TEST(Views, KeptViewsLeaveTheirContainerAliveAndOthersGoWithIt)
{
    auto kept = std::make_unique<ui::Label>(ui::Rect{0, 0, 50, 20});
    // The unique_ptr owns this label. Without the flag the container would delete it as well, as
    // it does the plain view, and the label would be destroyed twice.
    kept->setKeptByOwner(true);
    QPointer<ui::View> plain;
    {
        ui::View container;
        auto* inner = new ui::View();
        container.addSubview(inner);
        // The label sits two levels below the container, so being spared has to work for deeper
        // descendants and not just for direct subviews.
        inner->addSubview(kept.get());
        plain = new ui::View();
        inner->addSubview(plain);
    }
    EXPECT_FALSE(plain);
    EXPECT_EQ(kept->superview(), nullptr);
    kept->setText("ok");
    EXPECT_EQ(kept->text(), "ok");
}

TEST(Views, HiddenAndNonInteractiveViewsLetClicksThroughToWhatLiesBeneath)
{
    auto window = platformtest::shownWindow();
    auto* button = new ui::Button({0, 100, 320, 100});
    int taps = 0;
    button->addTarget(ui::ControlEvent::TouchUpInside, [&](ui::Control* sender) {
        EXPECT_EQ(sender, button);
        ++taps;
    });
    window->addSubview(button);
    // Same frame as the first button but added after it, so the cover gets the click until it
    // stops taking part in hit testing.
    auto* cover = new ui::Button({0, 100, 320, 100});
    int coverTaps = 0;
    cover->addTarget(ui::ControlEvent::TouchUpInside, [&] { ++coverTaps; });
    window->addSubview(cover);

    clickAt(window.get(), QPoint(160, 150));
    EXPECT_EQ(coverTaps, 1);
    EXPECT_EQ(taps, 0);

    cover->setUserInteractionEnabled(false);
    clickAt(window.get(), QPoint(160, 150));
    EXPECT_EQ(taps, 1);

    cover->setUserInteractionEnabled(true);
    cover->setHidden(true);
    EXPECT_TRUE(cover->isHidden());
    EXPECT_FALSE(cover->isVisible());
    clickAt(window.get(), QPoint(160, 150));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(coverTaps, 1);
}

TEST(Controls, ButtonFiresOnReleaseInsideOnlyAndNotWhenDisabled)
{
    auto window = platformtest::shownWindow();
    auto* button = new ui::Button({10, 30, 100, 40});
    int taps = 0;
    button->addTarget(ui::ControlEvent::TouchUpInside, [&] { ++taps; });
    // Adding 100 makes a wrongly fired event easy to tell from a tap: one click that also raised
    // this event would give 101 instead of 1.
    button->addTarget(ui::ControlEvent::ValueChanged, [&] { taps += 100; });
    window->addSubview(button);

    clickAt(window.get(), QPoint(50, 50));
    EXPECT_EQ(taps, 1);
    // Pressed inside, released outside: no tap.
    platformtest::pressAt(window.get(), QPoint(50, 50));
    // The button covers x 10 to 110 and y 30 to 70, so (200, 300) is well outside it.
    platformtest::releaseAt(window.get(), QPoint(200, 300));
    EXPECT_EQ(taps, 1);

    button->setEnabled(false);
    clickAt(window.get(), QPoint(50, 50));
    // A programmatic tap obeys the enabled state just as a click does.
    button->tap();
    EXPECT_EQ(taps, 1);
    button->setEnabled(true);
    button->tap();
    EXPECT_EQ(taps, 2);
}

TEST(Controls, ButtonMayDeleteItselfFromItsAction)
{
    auto window = platformtest::shownWindow();
    auto* holder = new ui::View({0, 20, 320, 100});
    window->addSubview(holder);
    auto* button = new ui::Button({0, 0, 320, 100});
    holder->addSubview(button);
    QPointer<ui::View> guard(holder);
    bool second = false;
    // Deleting the holder also deletes the button, its subview, while the button is still going
    // through its own actions. The button has to notice this before touching its action list
    // again.
    button->addTarget(ui::ControlEvent::TouchUpInside, [&] { delete holder; });
    button->addTarget(ui::ControlEvent::TouchUpInside, [&] { second = true; });
    button->tap();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(second);  // the control went: its later actions do not run
}

TEST(Controls, SwitchFlipsForTheUserOnlyWhileEnabled)
{
    auto window = platformtest::shownWindow();
    auto* sw = new ui::Switch({200, 100, 79, 27});
    window->addSubview(sw);
    std::vector<bool> heard;
    sw->addTarget(ui::ControlEvent::ValueChanged,
                  [&](ui::Control* c) { heard.push_back(static_cast<ui::Switch*>(c)->isOn()); });

    // Starting from on makes the first user flip report false and the second true.
    sw->setOn(true);
    EXPECT_TRUE(heard.empty());  // setOn says nothing
    clickAt(window.get(), QPoint(220, 110));
    EXPECT_EQ(heard, (std::vector<bool>{false}));
    sw->toggleByUser();
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));

    sw->setEnabled(false);
    clickAt(window.get(), QPoint(220, 110));
    sw->toggleByUser();
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(heard.size(), 2u);
}

TEST(Controls, ToolbarLaysItemsOutWithFlexibleSpaceAndTriggersTheClickedOne)
{
    auto window = platformtest::shownWindow();
    auto* bar = new ui::Toolbar({0, 200, 320, 10});
    // The height goes from 10 to 44, so the bar covers y 200 to 244 and the clicks at y 222 hit
    // its middle.
    bar->sizeToFit();
    EXPECT_EQ(bar->frame().height, 44);
    QStringList pressed;
    bar->setItems({std::make_shared<ui::BarButtonItem>("取消", ui::BarItemBordered, [&] { pressed << "取消"; }),
                   ui::BarButtonItem::flexibleSpace(),
                   std::make_shared<ui::BarButtonItem>("添加参数", ui::BarItemBordered, [&] { pressed << "添加"; })});
    bar->setBarStyle(1);
    window->addSubview(bar);
    clickAt(window.get(), QPoint(20, 222));   // the left item
    clickAt(window.get(), QPoint(300, 222));  // the right item, pushed to the end
    clickAt(window.get(), QPoint(160, 222));  // the flexible space
    EXPECT_EQ(pressed, (QStringList{"取消", "添加"}));
    bar->items()[1]->trigger();  // a flexible space does nothing
    EXPECT_EQ(pressed.size(), 2);
}

// The translucent black bar lets what lies behind it show only faintly: text
// behind it does not read through (black and white behind the bar come out
// nearly the same).
TEST(Controls, TranslucentBlackToolbarHidesWhatLiesBehindIt)
{
    // The left half of the screen is black and the right half white, with the bar across both. Any
    // difference between the two halves inside the bar is therefore what shows through it.
    ui::View screen({0, 0, 320, 100});
    screen.setBackgroundColor(ui::Color::white());
    auto* black = new ui::View({0, 0, 160, 100});
    black->setBackgroundColor({0, 0, 0, 1});
    screen.addSubview(black);
    auto* bar = new ui::Toolbar({0, 30, 320, 44});
    bar->setBarStyle(2);
    screen.addSubview(bar);
    const QImage image = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    // The bar spans y 30 to 74; rows 32 to 71 keep clear of its top and bottom edges. Columns 80
    // and 240 are the middles of the black and white halves.
    for (int y = 32; y < 72; ++y) {
        const QColor overBlack = image.pixelColor(80, y);
        const QColor overWhite = image.pixelColor(240, y);
        // Keeps the largest difference of any colour channel over all sampled rows, so a single
        // row that shows through is enough to fail.
        worst =
            std::max({worst, std::abs(overWhite.red() - overBlack.red()),
                      std::abs(overWhite.green() - overBlack.green()), std::abs(overWhite.blue() - overBlack.blue())});
    }
    EXPECT_LE(worst, 3);
    EXPECT_LT(image.pixelColor(240, 60).lightness(), 90);  // still a dark bar over white
}

TEST(Controls, BusyOverlayCoversItsViewAndEatsTouchesWhileShown)
{
    auto window = platformtest::shownWindow();
    auto* screen = new ui::View({0, 20, 320, 460});
    window->addSubview(screen);
    auto* button = new ui::Button({0, 0, 320, 460});
    int taps = 0;
    button->addTarget(ui::ControlEvent::TouchUpInside, [&] { ++taps; });
    screen->addSubview(button);
    ui::BusyOverlay* hud = ui::BusyOverlay::showAddedTo(screen, true);
    ASSERT_EQ(hud->superview(), screen);
    // The overlay's frame is in the coordinates of the view it covers, so its origin is 0, 0
    // although that view starts at y 20.
    EXPECT_EQ(hud->frame(), (ui::Rect{0, 0, 320, 460}));

    clickAt(window.get(), QPoint(160, 200));
    EXPECT_EQ(taps, 0);
    hud->setHidden(true);
    clickAt(window.get(), QPoint(160, 200));
    EXPECT_EQ(taps, 1);

    // Views added after the overlay, or brought to the front, stay under it.
    auto* later = new ui::Button({0, 0, 320, 460});
    later->addTarget(ui::ControlEvent::TouchUpInside, [&] { ++taps; });
    screen->addSubview(later);
    clickAt(window.get(), QPoint(160, 200));
    EXPECT_EQ(taps, 2);
    hud->setHidden(false);
    clickAt(window.get(), QPoint(160, 200));
    screen->bringSubviewToFront(button);
    screen->addSubview(new ui::View({0, 0, 320, 460}));
    clickAt(window.get(), QPoint(160, 200));
    // Still 2: one tap from the first button and one from the later one, both made while the
    // overlay was hidden.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(screen->subviews().back(), hud);

    // The overlay follows its view's size, otherwise shrinking or growing the view would leave it
    // covering the wrong area.
    screen->setFrame({0, 20, 320, 300});
    EXPECT_EQ(hud->frame(), (ui::Rect{0, 0, 320, 300}));
}

TEST(Controls, TextInputsAlwaysHoldATextAndTakeTheKeyboard)
{
    ui::TextView box({21, 45, 240, 100});
    ui::TextField field({10, 10, 300, 31});
    EXPECT_FALSE(box.text().isNull());
    EXPECT_FALSE(field.text().isNull());
    box.setText(QString());
    EXPECT_EQ(box.text(), "");
    // A null QString compares equal to an empty one, so the comparison above would not notice a
    // null; this check does.
    EXPECT_FALSE(box.text().isNull());

    box.becomeFirstResponder();
    EXPECT_TRUE(box.isFirstResponder());
    field.becomeFirstResponder();
    EXPECT_TRUE(field.isFirstResponder());
    EXPECT_FALSE(box.isFirstResponder());  // one input has the keyboard
    field.resignFirstResponder();
    EXPECT_FALSE(field.isFirstResponder());

    field.setKeyboardType(ui::KeyboardNumbersAndPunctuation);
    EXPECT_EQ(field.keyboardType(), ui::KeyboardNumbersAndPunctuation);
    EXPECT_TRUE(field.editor()->inputMethodHints() & Qt::ImhPreferNumbers);
    field.setKeyboardType(ui::KeyboardEmailAddress);
    EXPECT_TRUE(field.editor()->inputMethodHints() & Qt::ImhEmailCharactersOnly);
}

TEST(TextMeasure, HeightGrowsWithLinesAndStopsAtTheMaximum)
{
    EXPECT_EQ(ui::measureTextHeight("", 16, 290, 460), 0);
    const double one = ui::measureTextHeight("short", 16, 290, 460);
    EXPECT_GT(one, 10);
    EXPECT_LE(one, 19);  // one line of 16-point text: a current-settings row of 35 points
    const double cjk = ui::measureTextHeight("目标地址", 16, 290, 460);
    EXPECT_GT(cjk, 10);
    // Chinese glyphs may come from another font with a different line height, so the bound only
    // says that the text stays on one line.
    EXPECT_LT(cjk, 2 * one);
    const double wrapped = ui::measureTextHeight(QString("word ").repeated(40), 16, 290, 460);
    EXPECT_GT(wrapped, 3 * one);
    EXPECT_EQ(ui::measureTextHeight(QString("word ").repeated(2000), 16, 290, 460), 460);
    EXPECT_EQ(ui::systemFont(17).pixelSize(), 17);
}

namespace {

// Rows of an image holding a pixel darker than mid grey.
std::vector<int> inkedRows(const QImage& image)
{
    // Each row is listed at most once and from top to bottom, so front() and back() are the first
    // and last inked rows.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// The lines of a whole text laid out as the labels do, without shortcuts:
// how many fit within maxHeight and the bottom of the last of them.
std::pair<int, double> wholeLinesOfFullLayout(const QString& text, double width, double maxHeight)
{
    QString laidOut = text;
    // QTextLayout breaks at a line separator and not at a newline character, so newlines are
    // replaced first. A carriage return becomes a space, so "ab\r\n" gives one line, not two.
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QFont font = ui::systemFont(16);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    // Breaks between words where possible and inside a word that is wider than the line, which the
    // texts made of one long word need.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const double leading = QFontMetricsF(font).leading();
    double y = 0;
    int fit = 0;
    double bottom = 0;
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // Leading goes between lines only: two lines with a leading of 1 and 18 of ascent plus
        // descent each end at 18 and 37.
        y += (i > 0 ? leading : 0) + line.ascent() + line.descent();
        // The test on fit stops the count at the first line that does not fit: if the line with
        // index 2 fails, fit stays 2 and no later index can equal it. The 0.01 absorbs rounding in
        // the summed heights.
        if (y <= maxHeight + 0.01 && fit == i) {
            fit = i + 1;
            bottom = y;
        }
    }
    layout.endLayout();
    return {fit, bottom};
}

}  // namespace

TEST(TextMeasure, LongTextsGiveTheLinesOfTheirWholeLayout)
{
    // Texts whose first 25 lines need more or fewer characters: the lines that
    // fit are those of the whole text laid out.
    const QString combining =
        QString(QStringLiteral("a\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301")).repeated(3000);
    const std::vector<std::pair<const char*, QString>> texts = {
        {"words", QStringLiteral("word ").repeated(6000)},
        {"one long word", QString(30000, QLatin1Char('x'))},
        {"chinese", QStringLiteral("拍摄条码固定数据手动数据").repeated(2000)},
        {"lines", QStringLiteral("{a}[9]\n").repeated(4000)},
        {"crlf", QStringLiteral("ab\r\n").repeated(6000)},
        {"address", QStringLiteral("https://example.org/search?q=") + QStringLiteral("&f=value").repeated(4000)},
        {"combining marks", combining},
        {"short", QStringLiteral("one line")},
        {"long word then words", QString(5000, QLatin1Char('y')) + QStringLiteral(" z").repeated(500)},
    };
    for (const auto& [name, text] : texts) {
        const auto [lines, bottom] = wholeLinesOfFullLayout(text, 290, 460);
        const ui::WrappedText wrapped(text, ui::systemFont(16), 290, 460);
        EXPECT_EQ(wrapped.wholeLines(), lines) << name;
        EXPECT_DOUBLE_EQ(wrapped.wholeLinesHeight(), bottom) << name;
        // Only the one-line text fits into 460; each of the others overflows and must be reported
        // as cut.
        EXPECT_EQ(wrapped.isCut(), text != QStringLiteral("one line")) << name;
        // A cut text measures as the full maximum, not as the bottom of its last whole line.
        EXPECT_DOUBLE_EQ(ui::measureTextHeight(text, 16, 290, 460), wrapped.isCut() ? 460 : bottom) << name;
    }
}

TEST(TextMeasure, ALabelCutAtItsHeightShowsWholeLinesOnly)
{
    // A text of many more lines than fit in the current-settings box.
    const QString text = QStringLiteral("Wd lk Hg ").repeated(600);
    ui::Label label({0, 0, 290, 460});
    label.setFontSize(16);
    label.setNumberOfLines(0);
    label.setBackgroundColor(ui::Color::white());
    label.setText(text);
    QImage image(290, 460, QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image);
    const std::vector<int> rows = inkedRows(image);
    // front() and back() below need at least one row, so a blank image has to end the test here.
    ASSERT_FALSE(rows.empty());

    const ui::WrappedText wrapped(text, ui::systemFont(16), 290, 460);
    ASSERT_TRUE(wrapped.isCut());
    // With hardly any space left under the last whole line, a partly drawn next line could not be
    // told from none, so the test insists on a gap of more than 3.
    ASSERT_LT(wrapped.wholeLinesHeight(), 460 - 3);  // this text's lines leave a gap
    // The block of whole lines is centred in the label: if they took 450 of the 460, the ink would
    // lie between 5 and 455.
    const double top = (460 - wrapped.wholeLinesHeight()) / 2;
    // Nothing drawn below the last whole line (no part of the next one) and
    // above the first; the last whole line is drawn.
    EXPECT_LE(rows.back(), int(std::ceil(top + wrapped.wholeLinesHeight())));
    EXPECT_GE(rows.front(), int(std::floor(top)));
    // One line of this font is at most 19 high, as the height test above checks, so ink within the
    // last 19 of the block means that its last line was drawn.
    EXPECT_GT(rows.back(), int(top + wrapped.wholeLinesHeight() - 19));
}
