// The web-mode settings view: web mode's panel on the main screen. It draws
// the web-mode parameter set (held by the main screen) and its two switches;
// the set's accessors with their own names are kept here for the screen's
// callers.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/Button.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "screens/ClickHttpTableViewDelegate.h"
#include "screens/SettingsTableRows.h"
#include "settings/ParameterSet.h"

class MyHttpTableView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    // set: the web-mode set it draws (not owned; it outlives the view).
    MyHttpTableView(ui::Rect frame, settings::ParameterSet& set);
    ~MyHttpTableView() override;

    void setClickDelegate(ClickHttpTableViewDelegate* d) { clickDelegate_ = d; }
    ui::TableView* httpTableView() const { return httpTableView_; }
    const QStringList& httpArray() const { return httpArray_; }
    ui::Switch* switchView() const { return switchView_.get(); }
    ui::Switch* switchWeb() const { return switchWeb_.get(); }
    ui::Button* sendDataAgainBtn() const { return sendDataAgainBtn_; }

    // The web-mode set it draws, and its fields by their accessors. Absent
    // texts are std::nullopt (not the same as an empty text). Whoever changes
    // the list, the address or the info reloads httpTableView.
    settings::ParameterSet& set() const { return set_; }
    const std::optional<QString>& ipStr() const { return set_.ipStr; }
    void setIpStr(std::optional<QString> v) { set_.ipStr = std::move(v); }
    QStringList& contentArray() { return set_.contentArray; }
    void setContentArray(QStringList v) { set_.replaceList(std::move(v)); }
    QStringList& messArray() { return set_.messArray; }
    void setMessArray(QStringList v) { set_.messArray = std::move(v); }
    QMap<QString, QString>& fixTextArray() { return set_.fixTextArray; }
    void setFixTextArray(QMap<QString, QString> v) { set_.fixTextArray = std::move(v); }
    uint32_t fixCount() const { return set_.fixCount; }
    void setFixCount(uint32_t v) { set_.fixCount = v; }
    uint32_t whichStep() const { return set_.whichStep; }
    const std::optional<QString>& info() const { return set_.info; }
    void setInfo(std::optional<QString> v) { set_.info = std::move(v); }
    int8_t repeat() const { return set_.repeat; }  // web mode's loop flag, set by the loop switch
    void setRepeat(int8_t v) { set_.repeat = v; }

    bool switchEnable() const { return set_.holdsCapturedKind(); }

    // Table data source and delegate.
    int numberOfSectionsInTableView(ui::TableView* tableView) override;
    int numberOfRowsInSection(ui::TableView* tableView, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    QString titleForHeaderInSection(ui::TableView* tableView, int section) override;
    ui::View* viewForHeaderInSection(ui::TableView* tableView, int section) override;
    double heightForRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;
    double heightForEveryRowInSection(ui::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView* tableView, ui::IndexPath indexPath) override;

    // Control actions.
    void sendDataAgain();
    void switchAction(ui::Switch* sender);
    void switchWebAction(ui::Switch* sender);  // the open-page switch's own action ("switchWeb:")

private:
    ClickHttpTableViewDelegate* clickDelegate_ = nullptr;  // not owned
    ui::TableView* httpTableView_ = nullptr;               // held by this view
    settings::ParameterSet& set_;
    QStringList httpSection_;
    QStringList httpArray_;
    ui::Button* sendDataAgainBtn_ = nullptr;  // not owned: the newest header's
    std::unique_ptr<ui::Switch> switchView_;
    std::unique_ptr<ui::Switch> switchWeb_;
    ui::Size maximumLabelSize_{290, 460};
    settingsrows::CurrentSettingsRow currentSettingsRow_;  // the info measured once per change
};
