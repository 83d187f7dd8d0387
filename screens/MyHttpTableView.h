// The web-mode settings view: web mode's panel on the main screen, and the
// holder of the web-mode parameter set.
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

class MyHttpTableView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit MyHttpTableView(ui::Rect frame);
    ~MyHttpTableView() override;

    // Accessors of the web-mode set. Absent texts are std::nullopt (not the
    // same as an empty text).
    ClickHttpTableViewDelegate* clickDelegate() const { return clickDelegate_; }
    void setClickDelegate(ClickHttpTableViewDelegate* d) { clickDelegate_ = d; }
    ui::TableView* httpTableView() const { return httpTableView_; }
    const std::optional<QString>& ipStr() const { return ipStr_; }
    void setIpStr(std::optional<QString> v) { ipStr_ = std::move(v); }
    const QStringList& httpArray() const { return httpArray_; }
    void setHttpArray(QStringList v) { httpArray_ = std::move(v); }
    QStringList& contentArray() { return contentArray_; }
    void setContentArray(QStringList v) { contentArray_ = std::move(v); }
    QStringList& messArray() { return messArray_; }
    void setMessArray(QStringList v) { messArray_ = std::move(v); }
    QMap<QString, QString>& fixTextArray() { return fixTextArray_; }
    void setFixTextArray(QMap<QString, QString> v) { fixTextArray_ = std::move(v); }
    uint32_t fixCount() const { return fixCount_; }
    void setFixCount(uint32_t v) { fixCount_ = v; }
    uint32_t whichStep() const { return whichStep_; }
    void setWhichStep(uint32_t v) { whichStep_ = v; }
    const std::optional<QString>& info() const { return info_; }
    void setInfo(std::optional<QString> v) { info_ = std::move(v); }
    ui::Switch* switchView() const { return switchView_.get(); }
    ui::Switch* switchWeb() const { return switchWeb_.get(); }
    ui::Button* sendDataAgainBtn() const { return sendDataAgainBtn_; }

    // web mode's loop flag, read and cleared by the main screen directly
    int8_t repeat = 0;

    bool switchEnable() const;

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
    ui::TableView* httpTableView_ = nullptr;                // held by this view
    std::optional<QString> ipStr_;
    QStringList httpSection_;
    QStringList httpArray_;
    QStringList contentArray_;
    QStringList messArray_;
    QMap<QString, QString> fixTextArray_;
    uint32_t fixCount_ = 0;
    uint32_t whichStep_ = 0;
    ui::Button* sendDataAgainBtn_ = nullptr;  // not owned: the newest header's
    std::optional<QString> info_;
    std::unique_ptr<ui::Switch> switchView_;
    std::unique_ptr<ui::Switch> switchWeb_;
    ui::Size maximumLabelSize_{290, 460};
    settingsrows::CurrentSettingsRow currentSettingsRow_;  // info_ measured once per change
};
