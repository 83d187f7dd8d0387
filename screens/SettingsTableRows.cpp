/*
 * Builds the cells, labels and header that the settings tables share, and caches the measured
 * height of the current-settings text. The free functions hold no state and return or fill new
 * views. CurrentSettingsRow remembers the last text and box, so asking for the row height and then
 * adding the label measures the text once.
 */
#include "screens/SettingsTableRows.h"

#include <algorithm>

#include "platform/foundation/Resources.h"
#include "platform/ui/Label.h"
#include "settings/SystemSettings.h"

namespace settingsrows {

QString sectionTitle(int section)
{
    switch (section) {
    case 1:
        return QStringLiteral("以下参数按照你添加的顺序传送");
    case 2:
        return QStringLiteral("当前设置内容");
    case 3:
        return QStringLiteral("重新传送");
    default:
        return QStringLiteral("");
    }
}

ui::TableViewCell* newGrayCell()
{
    auto* cell = new ui::TableViewCell(0, "Cell");
    cell->setSelectionStyle(ui::CellSelectionNone);
    cell->setBackgroundColor(ui::Color::gray());
    return cell;
}

namespace {

// Two absent texts are the same, but an absent and an empty one differ. Unequal lengths settle the
// matter before any characters are read.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    if (a->size() != b->size()) {
        return false;
    }
    // The same stored characters (a text handed on unchanged) need no look.
    return a->constData() == b->constData() || *a == *b;
}

}  // namespace

double CurrentSettingsRow::textHeight(const std::optional<QString>& text, ui::Size box)
{
    // measured_ forces the first call through, before text_ and box_ describe anything measured.
    if (!measured_ || !(box == box_) || !sameText(text, text_)) {
        // The copy shares its characters with the caller's text, which lets sameText match an
        // unchanged text by pointer on the next call.
        text_ = text;
        box_ = box;
        height_ = text ? ui::measureTextHeight(*text, 16, box.width, box.height) : 0;
        measured_ = true;
    }
    return height_;
}

double CurrentSettingsRow::rowHeight(const std::optional<QString>& text, ui::Size box)
{
    // A text 19 high gives exactly the plain 35; one 40 high gives 56.
    return std::max(textHeight(text, box) + 16, kRowHeight);
}

void CurrentSettingsRow::addLabel(ui::TableViewCell* cell, const std::optional<QString>& text, ui::Size box)
{
    // The label is always 290 wide, so the box passed in should have that width too, or the
    // measured height belongs to a different wrapping.
    auto* label = new ui::Label({15, 2, 290, textHeight(text, box)});
    label->setFontSize(16);
    label->setBackgroundColor(ui::Color::clear());
    label->setNumberOfLines(0);
    label->setText(text ? *text : QString());
    cell->addSubview(label);
}

QString forLog(const QString& text, int most)
{
    if (text.size() <= most) {
        return text;
    }
    qsizetype cut = most;
    // A character outside the basic plane takes two units. If the cut would split such a pair, its
    // first half is dropped too, so a limit of 200 keeps 199.
    if (text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.first(cut) + QStringLiteral("… (%1 characters)").arg(text.size());
}

void fillFooterRow(ui::TableViewCell* cell, int row)
{
    auto* background = new ui::View();
    cell->setBackgroundView(background);
    // Replaces the gray given by newGrayCell, so this must run after it.
    cell->setBackgroundColor(ui::Color::clear());
    if (row == 0) {
        auto* footer = new ui::Label({10, 5, 320, 30});
        footer->setBackgroundColor(ui::Color::clear());
        footer->setText(settings::systemSettings().footerText);
        background->addSubview(footer);
    }
}

ui::View* newResendHeader(double height, std::function<void()> resend, ui::Button** button)
{
    auto* header = new ui::View({0, 0, 320, height});
    header->setUserInteractionEnabled(true);
    auto* resendButton = new ui::Button({160, -5, 150, 32});
    resendButton->setBackgroundImage(foundation::imageNamed("重新传送上一次数据.png"));
    resendButton->addTarget(ui::ControlEvent::TouchUpInside, std::move(resend));
    header->addSubview(resendButton);
    // The caller may pass null if it doesn't need the button. The pointer handed out belongs to
    // the header and is valid only as long as that header lives.
    if (button) {
        *button = resendButton;
    }
    return header;
}

}  // namespace settingsrows
