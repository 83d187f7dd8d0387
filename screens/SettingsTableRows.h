// What the two settings tables (the computer-mode table and the web-mode
// settings view) build alike: the gray cells, the current-settings row, the
// footer rows and the resend header.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TableView.h"

namespace settingsrows {

constexpr double kRowHeight = 35;

// The sections' titles: 1 the parameter list, 2 the current settings, 3 a
// title that never shows (section 3 has the resend header); none for section
// 0 (the empty text).
QString sectionTitle(int section);

// A new cell of the default style without selection highlight, gray.
ui::TableViewCell* newGrayCell();

// The current-settings row. Its text (a whole data line or web address, of
// any length) is measured once for each text: the height is kept until the
// text or the box changes, so a reload measures nothing again.
class CurrentSettingsRow {
public:
    // The text's height in the system font of size 16, word-wrapped within
    // box (at most box.height); 0 when there is no text.
    double textHeight(const std::optional<QString>& text, ui::Size box);
    // The row: the larger of that height + 16 and the plain row height.
    double rowHeight(const std::optional<QString>& text, ui::Size box);
    // The row's label at (15, 2, 290, h): size 16, transparent, any number of lines.
    void addLabel(ui::TableViewCell* cell, const std::optional<QString>& text, ui::Size box);

private:
    std::optional<QString> text_;
    ui::Size box_;
    double height_ = 0;
    bool measured_ = false;
};

// At most the first `most` characters of a text for a log line; a longer
// text ends in its length.
QString forLog(const QString& text, int most = 200);

// Row 0 of the last section shows the footer text on a see-through row;
// row 1 is an empty see-through row.
void fillFooterRow(ui::TableViewCell* cell, int row);

// The last section's header: a view of the given height holding the resend
// button at (160, -5, 150, 32), whose touch-up-inside runs resend.
ui::View* newResendHeader(double height, std::function<void()> resend, ui::Button** button);

}  // namespace settingsrows
