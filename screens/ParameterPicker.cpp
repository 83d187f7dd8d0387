// The parameter picker: the sliding panel with the picker and its toolbar
// "取消" / "添加参数", through which parameters are appended to the current
// mode's list.
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Toolbar.h"
#include "screens/BarcodeViewController.h"

namespace {

constexpr ui::Rect kPanelIn{0, 0, 320, 460};
constexpr ui::Rect kPanelOut{0, 460, 320, 460};
constexpr double kSlideSeconds = 0.3;
constexpr int kFlexibleHeight = 16;

// The ordinal the next fixed-data parameter of a list takes, less one: the
// number of fixed-data parameters the list already holds. While the list and
// its fixed texts are in step this is the number of stored fixed texts.
uint32_t fixedEntriesIn(const QStringList& list)
{
    const QString fixed = QStringLiteral("固定数据");
    uint32_t count = 0;
    for (const QString& entry : list) {
        count += entry == fixed;  // equality looks at the length first
    }
    return count;
}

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
    if (isTcpOrHttp == 1) {
        foundation::log("----TCP-------pickerDone-----");
        if (currRow >= static_cast<uint32_t>(tcpArray.size())) {
            return;
        }
        const QString name = tcpArray.at(static_cast<qsizetype>(currRow));
        const bool fixed = name == QStringLiteral("固定数据");
        // (only a fixed-data parameter needs the count: other adds cost the
        // same whatever the list's length)
        const uint32_t fixedBefore = fixed ? fixedEntriesIn(contentArray) : 0;
        contentArray.append(name);
        ++computerListGeneration;
        if (fixed) {
            fixCount = static_cast<int32_t>(fixedBefore);
            showAlertView(1);
        }
        linkTView->reloadData();
    } else if (isTcpOrHttp == 0) {
        foundation::log("----HTTP-------pickerDone-----");
        const std::optional<QString>& base = httpTView->ipStr();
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
        const bool fixed = name == QStringLiteral("固定数据");
        const uint32_t fixedBefore = fixed ? fixedEntriesIn(httpTView->contentArray()) : 0;
        httpTView->contentArray().append(name);
        ++webListGeneration;
        if (fixed) {
            httpTView->setFixCount(fixedBefore);
            showAlertView(1);
        }
        // The current settings preview the address a walk will build: a mark
        // for each camera or manual parameter, the fixed texts as they are
        // confirmed.
        QString info = httpTView->info().value_or(QString());
        if (name == QStringLiteral("拍摄条码") || name == QStringLiteral("手动数据")) {
            info += name;
        }
        httpTView->setInfo(info);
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
    if (isTcpOrHttp == 1) {
        return static_cast<int>(tcpArray.size());
    }
    if (isTcpOrHttp == 0) {
        return httpTView ? static_cast<int>(httpTView->httpArray().size()) : 0;
    }
    return 0;
}

QString BarcodeViewController::titleForRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    if (row < 0) {
        return QStringLiteral("");
    }
    if (isTcpOrHttp == 1 && row < tcpArray.size() && row < explainArray.size()) {
        return QStringLiteral("%1%2").arg(tcpArray.at(row), explainArray.at(row));
    }
    if (isTcpOrHttp == 0 && httpTView && row < httpTView->httpArray().size() && row < httpexplainArray.size()) {
        return QStringLiteral("%1%2").arg(httpTView->httpArray().at(row), httpexplainArray.at(row));
    }
    return QStringLiteral("");
}

void BarcodeViewController::didSelectRow(ui::PickerView* /*picker*/, int row, int /*component*/)
{
    currRow = static_cast<uint32_t>(std::max(row, 0));
    if (isTcpOrHttp == 1 && row >= 0 && row < tcpArray.size()) {
        foundation::log("--------%s", tcpArray.at(row).toUtf8().constData());
    } else if (isTcpOrHttp == 0 && httpTView && row >= 0 && row < httpTView->httpArray().size()) {
        foundation::log("--------%s", httpTView->httpArray().at(row).toUtf8().constData());
    }
}
