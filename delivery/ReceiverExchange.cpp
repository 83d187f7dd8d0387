/*
 * Runs the delivery as a chain of socket callbacks. sendTcpSocketData connects, or writes at once
 * on an open connection; the connect callback sends the pass phrase through sendSocketData, the
 * read callback gathers the reply code, and takeReply answers an accepted pass phrase by calling
 * sendSocketData again for the data line. verSuc_ picks which of the two lines goes out, and
 * awaitingReply_ keeps one of them in flight. A path that ends the exchange has to clear
 * deliveryRunning_ and lift the busy overlay, or the screen stays covered.
 */
#include "delivery/ReceiverExchange.h"

#include <algorithm>

#include "delivery/DataLineFormat.h"
#include "delivery/Messages.h"
#include "platform/foundation/Log.h"
#include "settings/SystemSettings.h"

namespace delivery {

// The cast stands here because TcpSocketDelegate is a private base: within make_unique the
// conversion would not be accessible.
ReceiverExchange::ReceiverExchange(settings::ParameterSet& computer, Presenter& presenter)
    : set_(computer), presenter_(presenter),
      tcpSocket_(std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this)))
{
}

ReceiverExchange::~ReceiverExchange()
{
    // The socket first: it must not call back into a half-destroyed exchange.
    tcpSocket_.reset();
}

bool ReceiverExchange::deliver()
{
    // Set before the send, not after: a connect that cannot start clears the flag within this same
    // call, and a later assignment would mark a finished delivery as running.
    deliveryRunning_ = true;
    return linkSocket();
}

bool ReceiverExchange::linkSocket()
{
    foundation::log("---%s", __func__);
    const std::optional<QString> line = dataline::buildDataLine(set_.contentArray, set_.messArray);
    if (!line) {
        foundation::log("---%s: %lld parameters, %lld values: out of step, nothing sent", __func__,
                        static_cast<long long>(set_.contentArray.size()),
                        static_cast<long long>(set_.messArray.size()));
        deliveryRunning_ = false;
        return false;
    }
    presenter_.setBusy(true);
    socketData_ = *line;
    set_.info = *line;  // shown at the table's next reload, which the reply brings
    sendTcpSocketData();
    // True says that the line was built and handed on, not that it was sent; a connect that failed
    // at once also ends here, already told through the presenter.
    return true;
}

void ReceiverExchange::sendTcpSocketData()
{
    foundation::log("---%s", __func__);
    if (!socketData_ || socketData_->isEmpty()) {
        if (deliveryRunning_) {  // never left covering the screen
            deliveryRunning_ = false;
            presenter_.setBusy(false);
        }
        presenter_.showMessage(messages::kAddParameterFirst);
        return;
    }
    if (tcpSocket_->isConnected()) {
        sendSocketData();
        return;
    }
    if (tcpSocket_->isConnecting()) {
        foundation::log("---%s: a connection attempt is pending; this send is ignored", __func__);
        return;
    }
    // Set before the attempt, so that a disconnect callback for it finds 1 and raises the failure
    // alert.
    socketLink_ = 1;
    const uint16_t port = receiver::portFromText(set_.currPort);
    QString error;
    tcpSocket_->setWaitingDataLimit(receiver::kWaitingBytesLimit);
    if (tcpSocket_->connectToHost(set_.ipStr, port, receiver::exchangeTimeout(), &error)) {
        return;  // a callback follows
    }
    foundation::log("---%s: the connection cannot start: %s", __func__, error.toUtf8().constData());
    // No callback comes after a refused start, so the state that socketDidDisconnect would
    // otherwise clear is cleared here.
    deliveryRunning_ = false;
    presenter_.setBusy(false);
    presenter_.showMessage(messages::kConnectionCannotStart);
}

void ReceiverExchange::sendSocketData()
{
    foundation::log("---%s", __func__);
    if (!tcpSocket_->isConnected()) {
        return;
    }
    if (awaitingReply_) {
        // Counts the request without keeping its text: the line is read from socketData_ when it
        // goes out, so a newer data line built meanwhile is the one sent.
        ++deferredSends_;
        foundation::log("---%s: a reply is awaited; this line goes after it", __func__);
        return;
    }
    // Must come before the write: bytes that are already waiting cannot answer a line that has not
    // gone out, and would otherwise be read as its reply.
    replyReader_.dropUnasked(tcpSocket_->takeWaitingData());
    // Every line sent waits for its reply under the busy overlay: after a 101
    // the data line's wait is covered as well, so nothing on the screen can
    // start another walk or switch the mode before the exchange ends.
    presenter_.setBusy(true);
    const double timeout = receiver::exchangeTimeout();
    if (verSuc_ == 1) {
        tcpSocket_->writeData(socketData_.value_or(QString()).toUtf8(), timeout, 0);
    } else {
        foundation::log("----进入验证----");
        tcpSocket_->writeData(receiver::passPhraseLine(settings::systemSettings().passPhrase), timeout, 0);
    }
    tcpSocket_->readData(timeout, 0);
    awaitingReply_ = true;
    // One deadline for the whole reply. Each further read gets what is left of it, so a reply that
    // trickles in byte by byte cannot renew the time-out.
    replyDeadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(timeout));
}

void ReceiverExchange::setAgain()
{
    socketLink_ = 0;  // so the disconnect raises no failure alert
    if (tcpSocket_->isConnected()) {
        tcpSocket_->disconnect();
    }
}

void ReceiverExchange::socketDidConnectToHost(net::TcpSocket*, const QString&, uint16_t)
{
    foundation::log("---%s", __func__);
    // Acceptance belongs to a connection, so a new one starts unverified and the sendSocketData
    // below writes the pass phrase, not the data line.
    verSuc_ = 0;
    replyReader_.reset();
    awaitingReply_ = false;
    deferredSends_ = 0;
    presenter_.setBusy(true);
    sendSocketData();
}

void ReceiverExchange::socketDidReadData(net::TcpSocket*, const QByteArray& data, long)
{
    if (!awaitingReply_) {
        foundation::log("---%s: %lld bytes while no reply is awaited; dropped", __func__,
                        static_cast<long long>(data.size()));
        return;
    }
    const std::optional<QByteArray> code = replyReader_.take(data);
    if (!code) {
        // Not all of the code is in: read on, within what is left of the
        // line's time-out.
        const std::chrono::duration<double> left = replyDeadline_ - std::chrono::steady_clock::now();
        foundation::log("---%s: %lld bytes of the reply so far; waiting for its code", __func__,
                        static_cast<long long>(replyReader_.keptBytes()));
        // The floor of one millisecond keeps the time-out positive when the deadline has already
        // passed.
        tcpSocket_->readData(std::max(left.count(), 0.001), 0);
        return;
    }
    // Both must be undone before takeReply. It may send the data line, which would be deferred if
    // a reply still counted as awaited, and which covers the screen again; uncovering afterwards
    // would lift that new cover.
    awaitingReply_ = false;
    presenter_.setBusy(false);
    takeReply(*code);
    // After an accepted pass phrase the data line is in flight, so a deferred send stays queued.
    // With one resend asked during the pass phrase wait, the order is pass phrase, 101, data line,
    // 102, data line again.
    if (!awaitingReply_ && deferredSends_ > 0) {
        --deferredSends_;
        sendSocketData();
    }
}

void ReceiverExchange::takeReply(const QByteArray& code)
{
    // Read before verSuc_ changes, since it tells which line this code answers and therefore which
    // number counts as acceptance.
    const bool verified = verSuc_ == 1;
    const bool accepted = receiver::judgeReply(code, verified) == receiver::ReplyVerdict::Accepted;
    if (!verified) {
        if (accepted) {
            verSuc_ = 1;
            sendSocketData();  // the data line
        } else {
            deliveryRunning_ = false;
            presenter_.showMessage(messages::kPassPhraseRefused);
        }
        return;
    }
    deliveryRunning_ = false;
    if (accepted) {
        presenter_.reload(settings::Mode::Computer);
        presenter_.showSuccess(settings::Mode::Computer);
        presenter_.reload(settings::Mode::Computer);
    } else {
        presenter_.showMessage(messages::kDataLineRefused);
        presenter_.reload(settings::Mode::Computer);
    }
}

void ReceiverExchange::socketDidDisconnect(net::TcpSocket*, const QString& error)
{
    foundation::log("---%s", __func__);
    if (!error.isEmpty()) {
        foundation::log("---%s: %s", __func__, error.toUtf8().constData());
    }
    deliveryRunning_ = false;
    replyReader_.reset();
    awaitingReply_ = false;
    // Deferred sends die with their connection; they are not carried over to the next one.
    deferredSends_ = 0;
    presenter_.setBusy(false);
    // setAgain has put 0 here before closing, so only a connection that was not cleared by the
    // user raises the alert.
    if (socketLink_ == 1) {
        presenter_.showMessage(messages::kConnectionFailed);
    }
    presenter_.reload(settings::Mode::Computer);
}

}  // namespace delivery
