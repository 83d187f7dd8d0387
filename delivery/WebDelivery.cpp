// The end of a web-mode walk: the captured texts are appended to the base web
// address, the address is kept for the resend button and shown, and sent as
// one HTTP request; the outcome is reported with an alert. The in-app page
// opens on the address afterwards when the open-page switch is on.
#include "screens/BarcodeViewController.h"

#include <QUrl>

#include "delivery/WebAddress.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/NavigationController.h"
#include "screens/WebViewController.h"

namespace {

const QString kNoParameterMessage = QStringLiteral("亲，请先点击‘添加参数’添加一个");

void showMessage(const QString& message, ui::AlertViewDelegate* delegate = nullptr, int tag = 0)
{
    auto* alert = new ui::AlertView(QStringLiteral("消息提示"), message, delegate, QStringLiteral("确定"), {});
    if (tag != 0) {
        alert->setTag(tag);
        alert->setTransformTranslation(0, 10);
    }
    alert->show();
}

}  // namespace

void BarcodeViewController::linkHttp()
{
    foundation::log("---%s", __func__);
    settings::ParameterSet& set = modes.web;
    const std::optional<QString> address =
        webaddress::buildWebAddress(set.ipStr.value_or(QString()), set.contentArray, set.messArray);
    if (!address) {
        // Never an address from values out of step with their parameters.
        foundation::log("---%s: %lld parameters, %lld values: out of step, nothing sent", __func__,
                        static_cast<long long>(set.contentArray.size()), static_cast<long long>(set.messArray.size()));
        deliveryRunning = false;
        endWalk("out of step");
        return;
    }
    realUrl = *address;
    set.info = *address;
    if (httpTView && httpTView->httpTableView()) {
        httpTView->httpTableView()->reloadData();
    }
    sendHttpData();
}

void BarcodeViewController::sendHttpData()
{
    foundation::log("---%s", __func__);
    // The guard looks at the base address and the list; a resend before any
    // address was built in this run has nothing to send either.
    if (!modes.web.canStart() || !realUrl) {
        deliveryRunning = false;
        showMessage(kNoParameterMessage);
        return;
    }
    if (hudView) {
        hudView->setHidden(false);
    }
    deliveryRunning = true;
    const QUrl url(foundation::addPercentEscapes(*realUrl));
    net::FormRequest* request = net::FormRequest::create(url);
    request->setDelegate(this);
    request->startAsynchronous();
}

void BarcodeViewController::loadWebViews()
{
    foundation::log("---%s", __func__);
    auto page = std::make_shared<WebViewController>();
    page->setUrlString(modes.web.info.value_or(QString()));
    if (navigationController()) {
        navigationController()->pushViewController(page, true);
    }
}

void BarcodeViewController::requestFinished(net::FormRequest* request)
{
    foundation::log("---%s: HTTP %d", __func__, request ? request->responseStatusCode() : 0);
    deliveryRunning = false;
    if (hudView) {
        hudView->setHidden(true);
    }
    showMessage(QStringLiteral("发送成功了"), this, 10);
}

void BarcodeViewController::requestFailed(net::FormRequest* /*request*/, const QString& error)
{
    foundation::log("---%s: %s", __func__, error.toUtf8().constData());
    deliveryRunning = false;
    if (hudView) {
        hudView->setHidden(true);
    }
    showMessage(QStringLiteral("发送失败了"));
}
