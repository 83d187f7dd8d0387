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
// whenever the exchange ends: a reply, a refusal, the end of the connection,
// or a connect that cannot start.
//
// Replies. TCP keeps no message boundaries, so a reply may come in pieces:
// the reply to a line is complete once its first three bytes are in (the
// read waits for them within the line's time-out); the rest of its line is
// dropped, also when it comes after the next line went out, and so is
// whatever arrived while no reply was awaited. One line awaits its reply at a
// time; a line asked for meanwhile (the resend button while a 102 is awaited)
// goes out once that reply is in. What the receiver may send unasked is
// bounded by the socket (kWaitingBytesLimit): more, and it is cut off.
#include "screens/BarcodeViewController.h"

#include "delivery/ReceiverProtocol.h"
#include "platform/foundation/Log.h"
#include "settings/SystemSettings.h"

#include <algorithm>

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
    const uint16_t port = receiver::portFromText(modes.computer.currPort);
    QString error;
    if (tcpSocket) {
        tcpSocket->setWaitingDataLimit(receiver::kWaitingBytesLimit);
    }
    if (tcpSocket && tcpSocket->connectToHost(modes.computer.ipStr, port, receiver::exchangeTimeout(), &error)) {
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
    if (!tcpSocket || !tcpSocket->isConnected()) {
        return;
    }
    if (awaitingReply) {
        ++deferredSends;
        foundation::log("---%s: a reply is awaited; this line goes after it", __func__);
        return;
    }
    replyReader.dropUnasked(tcpSocket->takeWaitingData());
    // Every line sent waits for its reply under the busy overlay: after a 101
    // the data line's wait is covered as well, so nothing on the screen can
    // start another walk or switch the mode before the exchange ends.
    if (hudView) {
        hudView->setHidden(false);
    }
    const double timeout = receiver::exchangeTimeout();
    if (verSuc == 1) {
        tcpSocket->writeData(socketData.value_or(QString()).toUtf8(), timeout, 0);
    } else {
        foundation::log("----进入验证----");
        tcpSocket->writeData(receiver::passPhraseLine(settings::systemSettings().passPhrase), timeout, 0);
    }
    tcpSocket->readData(timeout, 0);
    awaitingReply = true;
    replyDeadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeout));
}

void BarcodeViewController::socketDidConnectToHost(net::TcpSocket*, const QString&, uint16_t)
{
    foundation::log("---%s", __func__);
    verSuc = 0;
    replyReader.reset();
    awaitingReply = false;
    deferredSends = 0;
    if (hudView) {
        hudView->setHidden(false);
    }
    sendSocketData();
}

void BarcodeViewController::socketDidReadData(net::TcpSocket*, const QByteArray& data, long)
{
    if (!awaitingReply) {
        foundation::log("---%s: %lld bytes while no reply is awaited; dropped", __func__,
                        static_cast<long long>(data.size()));
        return;
    }
    const std::optional<QByteArray> code = replyReader.take(data);
    if (!code) {
        // Not all of the code is in: read on, within what is left of the
        // line's time-out.
        const std::chrono::duration<double> left = replyDeadline - std::chrono::steady_clock::now();
        foundation::log("---%s: %lld bytes of the reply so far; waiting for its code", __func__,
                        static_cast<long long>(replyReader.keptBytes()));
        tcpSocket->readData(std::max(left.count(), 0.001), 0);
        return;
    }
    awaitingReply = false;
    if (hudView) {
        hudView->setHidden(true);
    }
    const bool verified = verSuc == 1;
    const receiver::ReplyVerdict verdict = receiver::judgeReply(*code, verified);
    if (!verified) {
        if (verdict == receiver::ReplyVerdict::Accepted) {
            verSuc = 1;
            sendSocketData();
        } else {
            deliveryRunning = false;
            showAlert(QStringLiteral("验证失败，请重新验证"));
        }
    } else {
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
    if (!awaitingReply && deferredSends > 0) {
        --deferredSends;
        sendSocketData();
    }
}

void BarcodeViewController::socketDidDisconnect(net::TcpSocket*, const QString& error)
{
    foundation::log("---%s", __func__);
    if (!error.isEmpty()) {
        foundation::log("---%s: %s", __func__, error.toUtf8().constData());
    }
    deliveryRunning = false;
    replyReader.reset();
    awaitingReply = false;
    deferredSends = 0;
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
