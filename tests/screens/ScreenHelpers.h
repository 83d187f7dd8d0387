// Small readers of what the screens show, for the screen tests.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include "platform/foundation/Resources.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

namespace screentest {

// The labels a row added to its cell (not the cell's own text label), in the
// order added; the footer row's label lies on the cell's background view.
inline std::vector<ui::Label*> addedLabels(ui::TableViewCell* cell)
{
    std::vector<ui::Label*> labels;
    if (!cell) {
        return labels;
    }
    auto collect = [&](ui::View* parent) {
        for (ui::View* child : parent->subviews()) {
            auto* label = dynamic_cast<ui::Label*>(child);
            if (label && label != cell->textLabel()) {
                labels.push_back(label);
            }
        }
    };
    collect(cell);
    if (cell->backgroundView()) {
        collect(cell->backgroundView());
    }
    return labels;
}

// The text of the one label a row added; a null QString when there is none.
inline QString addedLabelText(ui::TableViewCell* cell)
{
    std::vector<ui::Label*> labels = addedLabels(cell);
    return labels.empty() ? QString() : labels.front()->text();
}

// The cell of a row, scrolled into view first: only rows in view have cells.
inline ui::TableViewCell* cellInView(ui::TableView* table, ui::IndexPath path)
{
    table->scrollToRow(path);
    return table->cellForRowAtIndexPath(path);
}

inline ui::Switch* switchIn(ui::TableViewCell* cell)
{
    if (!cell) {
        return nullptr;
    }
    for (ui::View* child : cell->subviews()) {
        if (auto* sw = dynamic_cast<ui::Switch*>(child)) {
            return sw;
        }
    }
    return nullptr;
}

// Whether a pixmap is the named picture (compared pixel by pixel).
inline bool isPicture(const QPixmap& shown, const char* name)
{
    const QPixmap picture = foundation::imageNamed(QString::fromUtf8(name));
    return !picture.isNull() && !shown.isNull() && shown.toImage() == picture.toImage();
}

}  // namespace screentest
