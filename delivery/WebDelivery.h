// The end of a web-mode walk: the captured texts are appended to the base web
// address (linkHttp), the address is kept for the resend button (realUrl) and
// shown, and sent as one HTTP request (sendHttpData); the outcome is told
// through the presenter. loadWebViews opens the in-app page on the web
// current-settings text, which holds the address after a delivery.
#pragma once

#include <QString>

#include <optional>

#include "delivery/Delivery.h"
#include "delivery/Presenter.h"
#include "platform/net/FormRequest.h"
#include "settings/ParameterSet.h"

namespace delivery {

class WebDelivery : public Delivery, private net::FormRequestDelegate {
public:
    // web: the web-mode set. Neither is owned; both outlive the delivery. A
    // request still running when the delivery goes ends without a callback.
    WebDelivery(settings::ParameterSet& web, Presenter& presenter);
    ~WebDelivery() override;
    WebDelivery(const WebDelivery&) = delete;
    WebDelivery& operator=(const WebDelivery&) = delete;

    // The walk's hand-over: linkHttp.
    bool deliver() override;
    bool deliveryRunning() const override { return deliveryRunning_; }

    // Builds the address, keeps it, shows it as the set's info, and sends it.
    // False when the values are out of step with the list: nothing is sent.
    bool linkHttp();
    // Sends realUrl; refused (with the alert "亲，请先点击‘添加参数’添加一个")
    // without a base address, without a parameter, or before any address was
    // built in this run.
    void sendHttpData();
    // The in-app page on the set's info.
    void loadWebViews();

    const std::optional<QString>& realUrl() const { return realUrl_; }  // the last address built, unescaped

private:
    void requestFinished(net::FormRequest* request) override;
    void requestFailed(net::FormRequest* request, const QString& error) override;

    settings::ParameterSet& set_;
    Presenter& presenter_;
    std::optional<QString> realUrl_;
    bool deliveryRunning_ = false;  // from the send until either callback
};

}  // namespace delivery
