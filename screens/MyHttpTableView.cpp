// The web-mode settings view: its grouped table, cells, two switches and
// resend header.
#include "platform/foundation/Log.h"
#include "platform/foundation/Resources.h"
#include "platform/ui/Label.h"
#include "screens/MyHttpTableView.h"
#include "screens/SettingsTableRows.h"
#include "settings/ParameterKinds.h"
#include "settings/SystemSettings.h"

using settingsrows::kRowHeight;

// Shows one parameter set as a grouped table: the address, the parameter list followed by two
// switch rows, the current info, and a footer under a resend header. The table callbacks read set_
// afresh on each call, so a change made elsewhere appears once the table is reloaded. Input flows
// back two ways: the loop switch writes set_.repeat directly, while a tap on the address row or
// the resend button goes to clickDelegate_, if one is set. The two switches are built once here
// and then placed into whichever cell is newest.
MyHttpTableView::MyHttpTableView(ui::Rect frame, settings::ParameterSet& set) : ui::View(frame), set_(set)
{
    httpTableView_ = new ui::TableView({0, 0, frame.width, frame.height}, ui::TableViewStyle::Grouped);
    httpTableView_->setDelegate(this);
    httpTableView_->setDataSource(this);
    addSubview(httpTableView_);

    httpSection_ = QStringList{QStringLiteral("目标网址")};
    httpArray_ = settings::offeredNames(settings::Mode::Web);

    switchView_ = std::make_unique<ui::Switch>(ui::Rect{213, 6, 100, 28});
    switchView_->setKeptByOwner(true);
    switchView_->setOn(set_.repeat == 1);
    switchView_->addTarget(ui::ControlEvent::ValueChanged,
                           [this](ui::Control* sender) { switchAction(static_cast<ui::Switch*>(sender)); });

    switchWeb_ = std::make_unique<ui::Switch>(ui::Rect{213, 6, 100, 28});
    switchWeb_->setKeptByOwner(true);
    // This switch starts on and its state is not kept in the set; the main screen asks the switch
    // itself when a success alert is dismissed.
    switchWeb_->setOn(true);
    switchWeb_->addTarget(ui::ControlEvent::ValueChanged,
                          [this](ui::Control* sender) { switchWebAction(static_cast<ui::Switch*>(sender)); });

    maximumLabelSize_ = {290, 460};
}

MyHttpTableView::~MyHttpTableView()
{
    // The switches are ours: take them out of the cells before the table goes.
    if (switchView_) {
        switchView_->removeFromSuperview();
    }
    if (switchWeb_) {
        switchWeb_->removeFromSuperview();
    }
    switchView_.reset();
    switchWeb_.reset();
}

int MyHttpTableView::numberOfSectionsInTableView(ui::TableView* /*tableView*/)
{
    return 4;
}

int MyHttpTableView::numberOfRowsInSection(ui::TableView* /*tableView*/, int section)
{
    switch (section) {
    case 0:
        return static_cast<int>(httpSection_.size());
    case 1:
        // The two extra rows hold the switches. With 3 parameters there are 5 rows: 0 to 2 the
        // names, 3 the loop switch, 4 the open-page switch. cellForRowAtIndexPath relies on the
        // same layout.
        return static_cast<int>(set_.contentArray.size()) + 2;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return 0;
    }
}

QString MyHttpTableView::titleForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    return settingsrows::sectionTitle(section);
}

ui::View* MyHttpTableView::viewForHeaderInSection(ui::TableView* /*tableView*/, int section)
{
    if (section != 3) {
        return nullptr;
    }
    // Each call builds a fresh header and points sendDataAgainBtn_ at its button, so a pointer
    // fetched earlier may refer to a replaced header.
    return settingsrows::newResendHeader(
        35, [this] { sendDataAgain(); }, &sendDataAgainBtn_);
}

ui::TableViewCell* MyHttpTableView::cellForRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    // A new cell for each call means the labels and switches added below never pile up on a reused
    // one.
    ui::TableViewCell* cell = settingsrows::newGrayCell();

    const int row = indexPath.row;
    const int n = static_cast<int>(set_.contentArray.size());
    switch (indexPath.section) {
    case 0:
        if (row == 0) {
            cell->textLabel()->setText(httpSection_.value(0));
            auto* value = new ui::Label({100, 5, 195, 27});
            // An absent address shows the bare prefix, but an empty text is shown as empty.
            value->setText(set_.ipStr ? *set_.ipStr : QStringLiteral("http://"));
            cell->addSubview(value);
        }
        break;
    case 1:
        if (row < n) {
            cell->textLabel()->setText(set_.contentArray.at(row));
        } else if (row == n) {
            cell->textLabel()->setText(QStringLiteral("是否循环发送"));
            // Set again from the set, because setRepeat changes the flag without touching the
            // switch.
            switchView_->setOn(set_.repeat == 1);
            switchView_->setEnabled(switchEnable());
            cell->addSubview(switchView_.get());
        } else if (row == n + 1) {
            cell->textLabel()->setText(QStringLiteral("是否自动打开网页"));
            cell->addSubview(switchWeb_.get());
        }
        break;
    case 2:
        currentSettingsRow_.addLabel(cell, set_.info, maximumLabelSize_);
        // The UTF-8 buffer is a temporary that lives until this whole statement ends, so the
        // conversion has to stay inside the call.
        foundation::log("info = %s", set_.info ? settingsrows::forLog(*set_.info).toUtf8().constData() : "(null)");
        break;
    case 3:
        settingsrows::fillFooterRow(cell, row);
        break;
    default:
        break;
    }
    return cell;
}

double MyHttpTableView::heightForRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section == 2) {
        return currentSettingsRow_.rowHeight(set_.info, maximumLabelSize_);
    }
    return kRowHeight;
}

double MyHttpTableView::heightForEveryRowInSection(ui::TableView* /*tableView*/, int section)
{
    // The info row's height depends on its text, so section 2 answers -1 instead of a common
    // height. Keep this in step with heightForRowAtIndexPath.
    return section == 2 ? -1 : kRowHeight;
}

void MyHttpTableView::didSelectRowAtIndexPath(ui::TableView* /*tableView*/, ui::IndexPath indexPath)
{
    if (indexPath.section == 0 && indexPath.row == 0 && clickDelegate_) {
        clickDelegate_->clickHttpMethod();
    }
}

void MyHttpTableView::sendDataAgain()
{
    if (clickDelegate_) {
        clickDelegate_->sendHttpData();
    }
}

void MyHttpTableView::switchAction(ui::Switch* sender)
{
    // The write goes into the shared set, where the main screen reads it to decide whether another
    // walk follows. A null sender counts as off.
    set_.repeat = (sender && sender->isOn()) ? 1 : 0;
    foundation::log("------UISwitch--%d", static_cast<int>(set_.repeat));
}

void MyHttpTableView::switchWebAction(ui::Switch* sender)
{
    if (sender && sender->isOn()) {
        foundation::log("开启自动打开网页功能");
    } else {
        foundation::log("关闭自动打开网页功能");
    }
}
