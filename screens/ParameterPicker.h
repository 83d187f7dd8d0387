// The parameter picker's rows: in computer mode every kind of parameter, in
// web mode the three data kinds (settings/ParameterKinds.h), each shown with
// its explanation. The picked row is kept in the main screen's currRow.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include "delivery/ModeSets.h"
#include "platform/ui/PickerView.h"

class ParameterPickerRows : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    // modes: whose mode byte picks the offer; currRow: where the picked row
    // goes. Neither is owned.
    ParameterPickerRows(const delivery::ModeSets& modes, uint32_t& currRow);

    // The current mode's offer.
    const QStringList& names() const;

    int numberOfComponentsInPickerView(ui::PickerView* picker) override;
    int numberOfRowsInComponent(ui::PickerView* picker, int component) override;
    QString titleForRow(ui::PickerView* picker, int row, int component) override;
    void didSelectRow(ui::PickerView* picker, int row, int component) override;

    // The offer of each mode: names and their explanations, index by index.
    const QStringList tcpArray;
    const QStringList explainArray;
    const QStringList httpArray;
    const QStringList httpexplainArray;

private:
    const QStringList& explanations() const;

    const delivery::ModeSets& modes_;
    uint32_t& currRow_;
};
