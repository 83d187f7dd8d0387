// The exchange with the receiver program over one TCP connection: the end of
// a computer-mode walk builds the data line (linkSocket) and sends it; the
// resend button sends the last line again (sendTcpSocketData). A new
// connection proves the app with the pass-phrase line first; the data line
// goes once the receiver has answered 101, and its 102 is the delivery's
// success. Every outcome is told through the presenter.
//
// A send while a connection attempt is still pending is ignored: the attempt
// goes on, and when it opens, the pass phrase and then the last data line
// (socketData as it stands then) go out as usual.
//
// Replies. TCP keeps no message boundaries, so a reply may come in pieces:
// the reply to a line is complete once its first three bytes are in (the
// read waits for them within the line's time-out); the rest of its line is
// dropped, also when it comes after the next line went out, and so is
// whatever arrived while no reply was awaited. One line awaits its reply at a
// time; a line asked for meanwhile (the resend button while a 102 is awaited)
// goes out once that reply is in. What the receiver may send unasked is
// bounded by the socket (receiver::kWaitingBytesLimit): more, and it is cut
// off.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "delivery/Delivery.h"
#include "delivery/Presenter.h"
#include "delivery/ReceiverProtocol.h"
#include "platform/net/TcpSocket.h"
#include "settings/ParameterSet.h"

namespace delivery {

class ReceiverExchange : public Delivery, private net::TcpSocketDelegate {
public:
    // computer: the computer-mode set (its address and port, its list and
    // values, its current-settings text). Neither is owned; both outlive the
    // exchange. The socket is the exchange's own, for its whole life.
    ReceiverExchange(settings::ParameterSet& computer, Presenter& presenter);
    ~ReceiverExchange() override;
    ReceiverExchange(const ReceiverExchange&) = delete;
    ReceiverExchange& operator=(const ReceiverExchange&) = delete;

    // The walk's hand-over: linkSocket.
    bool deliver() override;
    bool deliveryRunning() const override { return deliveryRunning_; }

    // Builds the data line from the set, keeps it (socketData) and shows it
    // (the set's info), covers the screen and sends it. False when the values
    // are out of step with the list: nothing is built or sent.
    bool linkSocket();
    // Sends socketData over the open connection, or connects first.
    void sendTcpSocketData();
    // Writes the one line that the connection's state calls for and reads
    // the reply.
    void sendSocketData();
    // The clear button: the connection closes without the failure alert.
    void setAgain();

    const std::optional<QString>& socketData() const { return socketData_; }  // the last data line built
    void setSocketData(std::optional<QString> line) { socketData_ = std::move(line); }
    int8_t verSuc() const { return verSuc_; }          // the receiver accepted the pass phrase on this connection
    int8_t socketLink() const { return socketLink_; }  // a connection was attempted since the last clear
    net::TcpSocket* tcpSocket() const { return tcpSocket_.get(); }

private:
    void socketDidConnectToHost(net::TcpSocket* socket, const QString& host, uint16_t port) override;
    void socketDidReadData(net::TcpSocket* socket, const QByteArray& data, long tag) override;
    void socketDidDisconnect(net::TcpSocket* socket, const QString& error) override;
    // What a whole reply code means in the connection's state.
    void takeReply(const QByteArray& code);

    settings::ParameterSet& set_;
    Presenter& presenter_;
    std::unique_ptr<net::TcpSocket> tcpSocket_;
    int8_t socketLink_ = 0;
    int8_t verSuc_ = 0;
    std::optional<QString> socketData_;
    // Set when a walk hands its line over; cleared whenever the exchange ends
    // (a reply, a refusal, the end of the connection, a connect that cannot
    // start).
    bool deliveryRunning_ = false;
    // One reply awaited at a time, cut from the byte stream by replyReader_,
    // within replyDeadline_; a line asked for meanwhile waits for that reply
    // (deferredSends_).
    receiver::ReplyReader replyReader_;
    bool awaitingReply_ = false;
    int deferredSends_ = 0;
    std::chrono::steady_clock::time_point replyDeadline_{};
};

}  // namespace delivery
