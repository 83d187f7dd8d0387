#include "platform/net/TcpSocket.h"

namespace net {

// TODO(tcp): the QTcpSocket-backed implementation.
struct TcpSocket::Impl {
    TcpSocketDelegate* delegate = nullptr;
};

TcpSocket::TcpSocket(TcpSocketDelegate* delegate) : d_(new Impl) { d_->delegate = delegate; }
TcpSocket::~TcpSocket() { delete d_; }
bool TcpSocket::connectToHost(const std::optional<QString>&, uint16_t, double, QString*) { return false; }
bool TcpSocket::isConnected() const { return false; }
bool TcpSocket::isConnecting() const { return false; }
void TcpSocket::writeData(const QByteArray&, double, long) {}
void TcpSocket::readData(double, long) {}
void TcpSocket::disconnect() {}

}  // namespace net
