// The parameter picker: the sliding panel with the picker and its toolbar
// "取消" / "添加参数", through which parameters are appended to the current
// mode's list; and the picker's rows.
#include "screens/ParameterPicker.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Toolbar.h"
#include "screens/BarcodeViewController.h"
#include "screens/MainScreenAlerts.h"
#include "settings/ParameterKinds.h"

namespace {

// Slides a panel holding a picker and a toolbar in and out of view, and appends the picked
// parameter to the current mode's set. The panel rests at y = 460, its own height below the shown
// position, and moves to 0. Selecting a row only records its index in currRow; pickerDone later
// turns that index into a name from the current mode's offer. initPicker has to run before the
// panel is shown, hidden or confirmed, since it creates the views and the rows object.
constexpr ui::Rect kPanelIn{0, 0, 320, 460};
constexpr ui::Rect kPanelOut{0, 460, 320, 460};
constexpr double kSlideSeconds = 0.3;
constexpr int kFlexibleHeight = 16;

}  // namespace

ParameterPickerRows::ParameterPickerRows(const delivery::ModeSets& modes, uint32_t& currRow)
    : tcpArray(settings::offeredNames(settings::Mode::Computer)),
      explainArray(settings::offeredExplanations(settings::Mode::Computer)),
      httpArray(settings::offeredNames(settings::Mode::Web)),
      httpexplainArray(settings::offeredExplanations(settings::Mode::Web)), modes_(modes), currRow_(currRow)
{
}

const QStringList& ParameterPickerRows::names() const
{
    // The mode is looked up on each call, so one rows object serves both modes. A row picked under
    // one mode can therefore lie outside the other's list.
    return modes_.computerMode() ? tcpArray : httpArray;
}

const QStringList& ParameterPickerRows::explanations() const
{
    return modes_.computerMode() ? explainArray : httpexplainArray;
}

int ParameterPickerRows::numberOfComponentsInPickerView(ui::PickerView* /*picker*/)
{
    return 1;
}

int ParameterPickerRows::numberOfRowsInComponent(ui::PickerView* /*picker*/, int /*component*/)
{
    return static_cast<int>(names().size());
}

QString ParameterPickerRows::titleForRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    if (row < 0 || row >= names().size() || row >= explanations().size()) {
        return QStringLiteral("");
    }
    // Both texts are filled in by a single arg call, so a percent sequence inside a name is not
    // taken for a placeholder.
    return QStringLiteral("%1%2").arg(names().at(row), explanations().at(row));
}

void ParameterPickerRows::didSelectRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    // Negative rows become 0 before the cast; -1 would otherwise turn into 4294967295. The upper
    // end is checked in pickerDone.
    currRow_ = static_cast<uint32_t>(std::max(row, 0));
    if (row >= 0 && row < names().size()) {
        foundation::log("--------%s", names().at(row).toUtf8().constData());
    }
}

void BarcodeViewController::initPicker()
{
    pickerView = new ui::View(kPanelOut);
    pickerView->setBackgroundColor(ui::Color::whiteAlpha(0.5, 0.2));

    // The picker is handed plain pointers to the rows object, so the screen holds it in
    // pickerRows.
    pickerRows = std::make_unique<ParameterPickerRows>(modes, currRow);
    datePicker = new ui::PickerView({0, 244, 320, 216});
    datePicker->setDataSource(pickerRows.get());
    datePicker->setDelegate(pickerRows.get());
    datePicker->setShowsSelectionIndicator(true);
    datePicker->setAutoresizingMask(kFlexibleHeight);
    pickerView->addSubview(datePicker);

    auto* toolbar = new ui::Toolbar({0, 200, 320, 44});
    toolbar->setBarStyle(2);
    toolbar->setAutoresizingMask(kFlexibleHeight);
    toolbar->sizeToFit();
    ui::Rect fitted = toolbar->frame();
    // Sizing to fit may change the height. At 44 the toolbar spans 200 to 244 and meets the
    // picker's top edge, and the picker's 216 then reach the panel's bottom at 460.
    fitted.height = 44;
    toolbar->setFrame(fitted);
    toolbar->setItems({
        std::make_shared<ui::BarButtonItem>(QStringLiteral("取消"), ui::BarItemBordered, [this] { pickerCancel(); }),
        ui::BarButtonItem::flexibleSpace(),
        std::make_shared<ui::BarButtonItem>(QStringLiteral("添加参数"), ui::BarItemBordered, [this] { pickerDone(); }),
    });
    pickerView->addSubview(toolbar);

    view()->addSubview(pickerView);
}

void BarcodeViewController::showPickerView()
{
    pickerView->animateFrame(kPanelIn, kSlideSeconds);
}

void BarcodeViewController::hidePickerView()
{
    pickerView->animateFrame(kPanelOut, kSlideSeconds);
}

void BarcodeViewController::pickerDone()
{
    // The panel leaves first, so it also goes when one of the checks below ends the add.
    hidePickerView();
    const bool computer = modes.computerMode();
    settings::ParameterSet& set = modes.current();
    foundation::log(computer ? "----TCP-------pickerDone-----" : "----HTTP-------pickerDone-----");
    // In web mode an absent and an empty address both stop the add before the set is touched.
    if (!computer && (!set.ipStr || set.ipStr->isEmpty())) {
        showMessage(alerts::kNoWebAddress);
        return;
    }
    const QStringList& offer = pickerRows->names();
    // currRow outlives a mode change: a row picked from the longer computer list may not exist in
    // the web list, and then nothing is added.
    if (currRow >= static_cast<uint32_t>(offer.size())) {
        return;
    }
    const QString name = offer.at(static_cast<qsizetype>(currRow));
    const bool fixed = name == settings::kFixed;
    // (only a fixed-data parameter needs the count: other adds cost the same
    // whatever the list's length)
    const uint32_t fixedBefore = fixed ? set.fixedEntries() : 0;
    set.appendParameter(name);
    if (fixed) {
        // The count was taken before the append, so it leaves out the new entry. With 2 fixed
        // entries already there the counter becomes 2, and fixedTextConfirmed raises it to 3 and
        // stores the text under "3".
        set.fixCount = fixedBefore;  // the prompt stores its text under the next ordinal
        showAlertView(alerts::kFixedPromptTag);
    }
    if (!computer) {
        // The web current settings preview the address a walk will build: a
        // mark for each camera or manual parameter, the fixed texts as they
        // are confirmed.
        QString info = set.info.value_or(QString());
        if (name == settings::kScan || name == settings::kManual) {
            info += name;
        }
        // A fixed-data add puts the info back unchanged, except that an absent one becomes the
        // empty text.
        set.info = info;
    }
    reload(modes.mode());
}

void BarcodeViewController::pickerCancel()
{
    foundation::log("-----------%s", __func__);
    // currRow keeps its value, so the last picked row still counts at the next opening.
    hidePickerView();
}
