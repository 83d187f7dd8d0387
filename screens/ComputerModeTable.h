// The computer-mode table linkTView, as its data source and delegate: the
// receiver's address and port, the parameter list with the loop switch, the
// current-settings text, the resend header and the footer, drawn from the
// computer-mode set. A tap on the address or port row opens the address
// editor on that value, which hands the typed text to the main screen.
#pragma once

#include <QStringList>

#include <functional>

#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/ClickSaveDelegate.h"
#include "screens/SettingsTableRows.h"
#include "settings/ParameterSet.h"

class ComputerModeTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // set: what the rows show; loopSwitch: the computer-mode loop switch,
    // moved into the loop row; host: pushes the editor, whose result goes to
    // saver; resend: the resend button's action. None is owned.
    ComputerModeTable(const settings::ParameterSet& set, ui::Switch& loopSwitch, ui::ViewController& host,
                      ClickSaveDelegate& saver, std::function<void()> resend);

    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    QString titleForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    double heightForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    double heightForEveryRowInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;

    // The row titles of section 0, and the wrap box of the current-settings text.
    const QStringList tcpSection{QStringLiteral("局域网IP地址"), QStringLiteral("端   口   号")};
    const ui::Size maximumLabelSize{290, 460};
    // The resend button of the newest section-3 header (held by the header).
    ui::Button* sendAgainBtn() const { return sendAgainBtn_; }

private:
    const settings::ParameterSet& set_;
    ui::Switch& switchView_;
    ui::ViewController& host_;
    ClickSaveDelegate& saver_;
    std::function<void()> resend_;
    ui::Button* sendAgainBtn_ = nullptr;
    settingsrows::CurrentSettingsRow currentSettingsRow_;  // the info measured once per change
};
