// The exchange with the receiver program over the main screen's one TCP
// connection: connect when there is none, prove the phone with the
// pass-phrase line, send the data line once the receiver has answered 101,
// and report every outcome with an alert.
//
// A send while a connection attempt is still pending is ignored: the attempt
// goes on, and when it opens, the pass phrase and then the last data line
// (socketData as it stands then) go out as usual.
//
// deliveryRunning (set by the walk when it hands its line over) is cleared
// whenever the exchange ends: a reply (handled or ignored), a refusal, the
// end of the connection, or a connect that cannot start.
#include "screens/BarcodeViewController.h"

#include "delivery/ReceiverProtocol.h"
#include "platform/foundation/Log.h"
#include "settings/SystemSettings.h"

namespace {

const QString kTitle = QStringLiteral("消息提示");
const QString kOk = QStringLiteral("确定");

void showAlert(const QString& message, ui::AlertViewDelegate* delegate = nullptr, int tag = 0)
{
    auto* alert = new ui::AlertView(kTitle, message, delegate, kOk, {});
    if (tag != 0) {
        alert->setTag(tag);
    }
    alert->show();
}

}  // namespace

void BarcodeViewController::sendTcpSocketData()
{
    foundation::log("---%s", __func__);
    if (!socketData || socketData->isEmpty()) {
        if (deliveryRunning) {  // never left covering the screen
            deliveryRunning = false;
            if (hudView) {
                hudView->setHidden(true);
            }
        }
        showAlert(QStringLiteral("亲，请先点击‘添加参数’添加一个"));
        return;
    }
    if (tcpSocket && tcpSocket->isConnected()) {
        sendSocketData();
        return;
    }
    if (tcpSocket && tcpSocket->isConnecting()) {
        foundation::log("---%s: a connection attempt is pending; this send is ignored", __func__);
        return;
    }
    socketLink = 1;
    const uint16_t port = receiver::portFromText(currPort);
    QString error;
    if (tcpSocket && tcpSocket->connectToHost(ipStr, port, receiver::exchangeTimeout(), &error)) {
        return;  // a callback follows
    }
    foundation::log("---%s: the connection cannot start: %s", __func__, error.toUtf8().constData());
    deliveryRunning = false;
    if (hudView) {
        hudView->setHidden(true);
    }
    showAlert(QStringLiteral("连接失败,请重新连接"));
}

void BarcodeViewController::sendSocketData()
{
    foundation::log("---%s", __func__);
    if (!tcpSocket) {
        return;
    }
    const double timeout = receiver::exchangeTimeout();
    if (verSuc == 1) {
        tcpSocket->writeData(socketData.value_or(QString()).toUtf8(), timeout, 0);
    } else {
        foundation::log("----进入验证----");
        tcpSocket->writeData(receiver::passPhraseLine(settings::systemSettings().passPhrase), timeout, 0);
    }
    tcpSocket->readData(timeout, 0);
}

void BarcodeViewController::socketDidConnectToHost(net::TcpSocket*, const QString&, uint16_t)
{
    foundation::log("---%s", __func__);
    verSuc = 0;
    if (hudView) {
        hudView->setHidden(false);
    }
    sendSocketData();
}

void BarcodeViewController::socketDidReadData(net::TcpSocket*, const QByteArray& data, long)
{
    if (hudView) {
        hudView->setHidden(true);
    }
    const bool verified = verSuc == 1;
    const receiver::ReplyVerdict verdict = receiver::judgeReply(data, verified);
    if (verdict == receiver::ReplyVerdict::Ignored) {
        foundation::log("---%s: a reply of %lld bytes without a code; ignored", __func__,
                        static_cast<long long>(data.size()));
        deliveryRunning = false;
        return;
    }
    if (!verified) {
        if (verdict == receiver::ReplyVerdict::Accepted) {
            verSuc = 1;
            sendSocketData();
        } else {
            deliveryRunning = false;
            showAlert(QStringLiteral("验证失败，请重新验证"));
        }
        return;
    }
    deliveryRunning = false;
    if (verdict == receiver::ReplyVerdict::Accepted) {
        if (linkTView) {
            linkTView->reloadData();
        }
        showAlert(QStringLiteral("发送成功"), this, 10);
        if (linkTView) {
            linkTView->reloadData();
        }
    } else {
        showAlert(QStringLiteral("服务器异常,请重新发送"));
        if (linkTView) {
            linkTView->reloadData();
        }
    }
}

void BarcodeViewController::socketDidDisconnect(net::TcpSocket*, const QString& error)
{
    foundation::log("---%s", __func__);
    if (!error.isEmpty()) {
        foundation::log("---%s: %s", __func__, error.toUtf8().constData());
    }
    deliveryRunning = false;
    if (hudView) {
        hudView->setHidden(true);
    }
    if (socketLink == 1) {
        showAlert(QStringLiteral("连接失败,请重试"));
    }
    if (linkTView) {
        linkTView->reloadData();
    }
}
