// A picker of one or more spinning components (wheels) of text rows.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView* picker) = 0;
    virtual int numberOfRowsInComponent(PickerView* picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString titleForRow(PickerView* picker, int row, int component) = 0;
    virtual void didSelectRow(PickerView* picker, int row, int component) = 0;
};

class PickerView : public View {
    Q_OBJECT
public:
    explicit PickerView(Rect frame = {});
    ~PickerView() override;
    void setDataSource(PickerViewDataSource* dataSource);  // not owned
    void setDelegate(PickerViewDelegate* delegate);        // not owned
    void setShowsSelectionIndicator(bool shows);
    bool showsSelectionIndicator() const;
    void setAutoresizingMask(int mask);
    void reloadAllComponents();
    // Ask the data source and delegate anew, when the picker is next laid out
    // or asked about its rows (whichever comes first).
    void reloadComponent(int component);
    // Turns the wheel; the delegate is not told (only the user's turns are).
    void selectRow(int row, int component, bool animated);
    int selectedRowInComponent(int component) const;
    int numberOfRowsInComponent(int component) const;   // as last loaded
    QString titleForRow(int row, int component) const;  // as last loaded
    // What a user's turn of the wheel to row does: selects it and tells the delegate.
    void selectRowByUser(int row, int component);

protected:
    void showEvent(QShowEvent* event) override;
    void sizeDidChange() override;

private:
    friend class PickerWheel;
    void ensureLoaded() const;
    void scheduleLoad();
    void loadAll();
    void loadComponent(int component);
    struct Impl;
    Impl* d_;
};

}  // namespace ui
