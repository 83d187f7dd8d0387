/*
 * Draws four table sections from the computer-mode set on demand and keeps no copy of its values:
 * set_ is a reference, so a change shows once linkTView is reloaded. Row counts, cells and heights
 * each switch on the same section numbers, so adding or moving a section means changing those
 * methods together. Input goes back two ways: resend_ from the section 3 header, and saver_
 * through the editor that a tap in section 0 opens.
 */
#include "screens/ComputerModeTable.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/URLViewController.h"

using settingsrows::kRowHeight;

ComputerModeTable::ComputerModeTable(const settings::ParameterSet& set, ui::Switch& loopSwitch,
                                     ui::ViewController& host, ClickSaveDelegate& saver, std::function<void()> resend)
    : set_(set), switchView_(loopSwitch), host_(host), saver_(saver), resend_(std::move(resend))
{
}

int ComputerModeTable::numberOfSectionsInTableView(ui::TableView* /*tableView*/)
{
    return 4;
}

int ComputerModeTable::numberOfRowsInSection(ui::TableView* /*tableView*/, int section)
{
    switch (section) {
    case 0:
        return static_cast<int>(tcpSection.size());
    case 1:
        // One row more than there are parameters: three parameters give rows 0 to 3 with the loop
        // switch in row 3, and an empty list still shows the loop row.
        return static_cast<int>(set_.contentArray.size()) + 1;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

QString ComputerModeTable::titleForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    return settingsrows::sectionTitle(section);
}

ui::View* ComputerModeTable::viewForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    if (section != 3) {
        return nullptr;
    }
    // The tap handler goes through this table, so the table must outlive the header.
    return settingsrows::newResendHeader(
        40, [this] { resend_(); }, &sendAgainBtn_);
}

ui::TableViewCell* ComputerModeTable::cellForRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    ui::TableViewCell* cell = settingsrows::newGrayCell();
    const int row = indexPath.row;
    switch (indexPath.section) {
    case 0: {
        // The address row and the port row: a hint while the value is absent.
        if (row < tcpSection.size()) {
            cell->textLabel()->setText(tcpSection.at(row));
        }
        cell->textLabel()->setBackgroundColor(ui::Color::gray());
        auto* value = new ui::Label({130, 5, 160, 27});
        const std::optional<QString>& field = row == 0 ? set_.ipStr : set_.currPort;
        if (field) {
            value->setText(*field);
        } else {
            value->setText(row == 0 ? QStringLiteral("请输入IP地址") : QStringLiteral("请输入端口号"));
        }
        cell->addSubview(value);
        break;
    }
    case 1:
        // The parameters in send order, then the loop row.
        if (row < set_.contentArray.size()) {
            cell->textLabel()->setText(set_.contentArray.at(row));
        } else {
            cell->textLabel()->setText(QStringLiteral("是否循环发送"));
            // There is one switch object for the whole table, so its state is set from the set
            // each time the row is drawn, and it can be turned only while holdsCapturedKind() is
            // true.
            switchView_.setOn(set_.repeat == 1);
            switchView_.setEnabled(set_.holdsCapturedKind());
            cell->addSubview(&switchView_);
        }
        break;
    case 2:
        currentSettingsRow_.addLabel(cell, set_.info, maximumLabelSize);
        break;
    case 3:
        settingsrows::fillFooterRow(cell, row);
        break;
    default:
        break;
    }
    return cell;
}

double ComputerModeTable::heightForRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section == 2) {
        // Measured from the same text and wrap box that the cell's label gets, so row and label
        // agree.
        return currentSettingsRow_.rowHeight(set_.info, maximumLabelSize);
    }
    return kRowHeight;
}

double ComputerModeTable::heightForEveryRowInSection(ui::TableView* /*tableView*/, int section)
{
    return section == 2 ? -1 : kRowHeight;
}

void ComputerModeTable::didSelectRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row > 1) {
        return;
    }
    const int row = indexPath.row;
    auto editor = std::make_shared<URLViewController>();
    editor->delegate = &saver_;
    // The row number doubles as the value's number: 0 comes back to saveMethod as the address, 1
    // as the port.
    editor->whichOne = static_cast<uint32_t>(row);
    editor->keyboard = 1;
    if (host_.navigationController()) {
        host_.navigationController()->pushViewController(editor, true);
    } else {
        // The text is written through textView below, so the view is asked for here when no push
        // happens.
        editor->view();
    }
    if (row == 1 && set_.currPort) {
        foundation::log("---------------change currPort");
        editor->textView->setText(*set_.currPort);
    } else if (row == 0 && set_.ipStr) {
        foundation::log("---------------change currRo");
        editor->textView->setText(*set_.ipStr);
    }
}
