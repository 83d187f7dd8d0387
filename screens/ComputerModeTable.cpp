// The computer-mode table linkTView: the receiver's address and port, the
// parameter list with the loop switch, the current-settings text, the resend
// header and the footer; and saveMethod, the address editor's result.
#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/BarcodeViewController.h"
#include "screens/SettingsTableRows.h"
#include "screens/URLViewController.h"
#include "settings/SystemSettings.h"

using settingsrows::kRowHeight;

int BarcodeViewController::numberOfSectionsInTableView(ui::TableView* /*tableView*/)
{
    return 4;
}

int BarcodeViewController::numberOfRowsInSection(ui::TableView* /*tableView*/, int section)
{
    switch (section) {
    case 0: return static_cast<int>(tcpSection.size());
    case 1: return static_cast<int>(modes.computer.contentArray.size()) + 1;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

QString BarcodeViewController::titleForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    switch (section) {
    case 0: return QStringLiteral("");
    case 1: return QStringLiteral("以下参数按照你添加的顺序传送");
    case 2: return QStringLiteral("当前设置内容");
    case 3: return QStringLiteral("重新传送");
    default: return QString();
    }
}

ui::View* BarcodeViewController::viewForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    if (section != 3) {
        return nullptr;
    }
    return settingsrows::newResendHeader(40, [this] { sendTcpSocketData(); }, &sendAgainBtn);
}

ui::TableViewCell* BarcodeViewController::cellForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath)
{
    ui::TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier("myCell");
    if (!cell) {
        cell = settingsrows::newGrayCell();
    }
    cell->setBackgroundColor(ui::Color::gray());

    const int row = indexPath.row;
    switch (indexPath.section) {
    case 0: {
        if (row < tcpSection.size()) {
            cell->textLabel()->setText(tcpSection.at(row));
        }
        cell->textLabel()->setBackgroundColor(ui::Color::gray());
        auto* value = new ui::Label({130, 5, 160, 27});
        const std::optional<QString>& field = row == 0 ? modes.computer.ipStr : modes.computer.currPort;
        if (field) {
            value->setText(*field);
        } else {
            value->setText(row == 0 ? QStringLiteral("请输入IP地址") : QStringLiteral("请输入端口号"));
        }
        cell->addSubview(value);
        break;
    }
    case 1: {
        const QStringList& list = modes.computer.contentArray;
        if (row < list.size()) {
            cell->textLabel()->setText(list.at(row));
        } else {
            cell->textLabel()->setText(QStringLiteral("是否循环发送"));
            switchView->setOn(modes.computer.repeat == 1);
            switchView->setEnabled(switchEnable());
            cell->addSubview(switchView.get());
        }
        break;
    }
    case 2:
        currentSettingsRow.addLabel(cell, modes.computer.info, maximumLabelSize);
        break;
    case 3:
        settingsrows::fillFooterRow(cell, row);
        break;
    default:
        break;
    }
    return cell;
}

double BarcodeViewController::heightForRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section == 2) {
        return currentSettingsRow.rowHeight(modes.computer.info, maximumLabelSize);
    }
    return kRowHeight;
}

double BarcodeViewController::heightForEveryRowInSection(ui::TableView* /*tableView*/, int section)
{
    return section == 2 ? -1 : kRowHeight;
}

void BarcodeViewController::didSelectRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row > 1) {
        return;
    }
    const int row = indexPath.row;
    auto editor = std::make_shared<URLViewController>();
    editor->delegate = this;
    editor->whichOne = static_cast<uint32_t>(row);
    editor->keyboard = 1;
    if (navigationController()) {
        navigationController()->pushViewController(editor, true);
    } else {
        editor->view();
    }
    const settings::ParameterSet& set = modes.computer;
    if (row == 1 && set.currPort) {
        foundation::log("---------------change currPort");
        editor->textView->setText(*set.currPort);
    } else if (row == 0 && set.ipStr) {
        foundation::log("---------------change currRo");
        editor->textView->setText(*set.ipStr);
    }
}

void BarcodeViewController::saveMethod(uint32_t whichOne, const QString& saveData)
{
    switch (whichOne) {
    case 0:
        modes.computer.ipStr = saveData;
        linkTView->reloadData();
        break;
    case 1:
        modes.computer.currPort = saveData;
        linkTView->reloadData();
        break;
    case 3:
        modes.web.ipStr = saveData;
        modes.web.info = saveData;
        httpTView->httpTableView()->reloadData();
        break;
    default:
        break;
    }
}
