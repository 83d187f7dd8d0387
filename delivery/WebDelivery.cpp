/*
 * Turns the web set's captured values into one address and sends it as a request. deliver goes
 * through linkHttp, which stores the address in realUrl_ and in the set's info, to sendHttpData,
 * which can also be called alone to send the stored address again. The request reports back
 * through requestFinished or requestFailed, and each of them ends the running state that the send
 * began.
 */
#include "delivery/WebDelivery.h"

#include <QUrl>

#include "delivery/Messages.h"
#include "delivery/WebAddress.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"

namespace delivery {

WebDelivery::WebDelivery(settings::ParameterSet& web, Presenter& presenter) : set_(web), presenter_(presenter) {}

WebDelivery::~WebDelivery() = default;

bool WebDelivery::deliver()
{
    deliveryRunning_ = true;
    return linkHttp();
}

bool WebDelivery::linkHttp()
{
    foundation::log("---%s", __func__);
    const std::optional<QString> address =
        webaddress::buildWebAddress(set_.ipStr.value_or(QString()), set_.contentArray, set_.messArray);
    if (!address) {
        foundation::log("---%s: %lld parameters, %lld values: out of step, nothing sent", __func__,
                        static_cast<long long>(set_.contentArray.size()),
                        static_cast<long long>(set_.messArray.size()));
        deliveryRunning_ = false;
        return false;
    }
    // Kept unescaped; escaping happens on each send, so a resend does not escape an already
    // escaped text.
    realUrl_ = *address;
    set_.info = *address;
    presenter_.reload(settings::Mode::Web);
    sendHttpData();
    // True says only that the lists matched and the send was tried; sendHttpData reports its own
    // refusal to the user.
    return true;
}

void WebDelivery::sendHttpData()
{
    foundation::log("---%s", __func__);
    // The guard looks at the base address and the list; a resend before any
    // address was built in this run has nothing to send either.
    if (!set_.canStart() || !realUrl_) {
        deliveryRunning_ = false;
        presenter_.showMessage(messages::kAddParameterFirst);
        return;
    }
    presenter_.setBusy(true);
    deliveryRunning_ = true;
    const QUrl url(foundation::addPercentEscapes(*realUrl_));
    net::FormRequest* request = net::FormRequest::create(url);
    // Set before the start, so the request has its receiver by the time it can report.
    request->setDelegate(this);
    request->startAsynchronous();
}

void WebDelivery::loadWebViews()
{
    foundation::log("---%s", __func__);
    presenter_.openPage(set_.info.value_or(QString()));
}

void WebDelivery::requestFinished(net::FormRequest* request)
{
    foundation::log("---%s: HTTP %d", __func__, request ? request->responseStatusCode() : 0);
    // Cleared before the presenter is told, so a presenter that asks deliveryRunning in response
    // gets false.
    deliveryRunning_ = false;
    presenter_.setBusy(false);
    presenter_.showSuccess(settings::Mode::Web);
}

void WebDelivery::requestFailed(net::FormRequest* /*request*/, const QString& error)
{
    foundation::log("---%s: %s", __func__, error.toUtf8().constData());
    deliveryRunning_ = false;
    presenter_.setBusy(false);
    presenter_.showMessage(messages::kWebNotSent);
}

}  // namespace delivery
