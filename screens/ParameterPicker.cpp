// The parameter picker: the sliding panel with the picker and its toolbar
// "取消" / "添加参数", through which parameters are appended to the current
// mode's list.
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Toolbar.h"
#include "screens/BarcodeViewController.h"
#include "settings/ParameterKinds.h"

namespace {

constexpr ui::Rect kPanelIn{0, 0, 320, 460};
constexpr ui::Rect kPanelOut{0, 460, 320, 460};
constexpr double kSlideSeconds = 0.3;
constexpr int kFlexibleHeight = 16;

}  // namespace

void BarcodeViewController::initPicker()
{
    pickerView = new ui::View(kPanelOut);
    pickerView->setBackgroundColor(ui::Color::whiteAlpha(0.5, 0.2));

    datePicker = new ui::PickerView({0, 244, 320, 216});
    datePicker->setDataSource(this);
    datePicker->setDelegate(this);
    datePicker->setShowsSelectionIndicator(true);
    datePicker->setAutoresizingMask(kFlexibleHeight);
    pickerView->addSubview(datePicker);

    auto* toolbar = new ui::Toolbar({0, 200, 320, 44});
    toolbar->setBarStyle(2);
    toolbar->setAutoresizingMask(kFlexibleHeight);
    toolbar->sizeToFit();
    ui::Rect fitted = toolbar->frame();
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
    hidePickerView();
    settings::ParameterSet& set = modes.current();
    if (modes.computerMode()) {
        foundation::log("----TCP-------pickerDone-----");
        if (currRow >= static_cast<uint32_t>(tcpArray.size())) {
            return;
        }
        const QString name = tcpArray.at(static_cast<qsizetype>(currRow));
        const bool fixed = name == settings::kFixed;
        // (only a fixed-data parameter needs the count: other adds cost the
        // same whatever the list's length)
        const uint32_t fixedBefore = fixed ? set.fixedEntries() : 0;
        set.appendParameter(name);
        if (fixed) {
            set.fixCount = fixedBefore;
            showAlertView(1);
        }
        linkTView->reloadData();
    } else {
        foundation::log("----HTTP-------pickerDone-----");
        const std::optional<QString>& base = set.ipStr;
        if (!base || base->isEmpty()) {
            auto* alert = new ui::AlertView(QStringLiteral("消息提示"), QStringLiteral("网址不能为空"), nullptr,
                                            QStringLiteral("确定"), {});
            alert->show();
            return;
        }
        const QStringList& offer = httpTView->httpArray();
        if (currRow >= static_cast<uint32_t>(offer.size())) {
            return;
        }
        const QString name = offer.at(static_cast<qsizetype>(currRow));
        const bool fixed = name == settings::kFixed;
        const uint32_t fixedBefore = fixed ? set.fixedEntries() : 0;
        set.appendParameter(name);
        if (fixed) {
            set.fixCount = fixedBefore;
            showAlertView(1);
        }
        // The current settings preview the address a walk will build: a mark
        // for each camera or manual parameter, the fixed texts as they are
        // confirmed.
        QString info = set.info.value_or(QString());
        if (name == settings::kScan || name == settings::kManual) {
            info += name;
        }
        set.info = info;
        httpTView->httpTableView()->reloadData();
    }
}

void BarcodeViewController::pickerCancel()
{
    foundation::log("-----------%s", __func__);
    hidePickerView();
}

int BarcodeViewController::numberOfComponentsInPickerView(ui::PickerView* /*picker*/)
{
    return 1;
}

int BarcodeViewController::numberOfRowsInComponent(ui::PickerView* /*picker*/, int /*component*/)
{
    if (modes.computerMode()) {
        return static_cast<int>(tcpArray.size());
    }
    return httpTView ? static_cast<int>(httpTView->httpArray().size()) : 0;
}

QString BarcodeViewController::titleForRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    if (row < 0) {
        return QStringLiteral("");
    }
    if (modes.computerMode() && row < tcpArray.size() && row < explainArray.size()) {
        return QStringLiteral("%1%2").arg(tcpArray.at(row), explainArray.at(row));
    }
    if (!modes.computerMode() && httpTView && row < httpTView->httpArray().size() && row < httpexplainArray.size()) {
        return QStringLiteral("%1%2").arg(httpTView->httpArray().at(row), httpexplainArray.at(row));
    }
    return QStringLiteral("");
}

void BarcodeViewController::didSelectRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    currRow = static_cast<uint32_t>(std::max(row, 0));
    if (modes.computerMode() && row >= 0 && row < tcpArray.size()) {
        foundation::log("--------%s", tcpArray.at(row).toUtf8().constData());
    } else if (!modes.computerMode() && httpTView && row >= 0 && row < httpTView->httpArray().size()) {
        foundation::log("--------%s", httpTView->httpArray().at(row).toUtf8().constData());
    }
}
