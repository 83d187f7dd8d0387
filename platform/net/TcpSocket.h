// A TCP client socket with delegate callbacks on the main loop.
//
// - connectToHost returns false only when the attempt cannot start (no host
//   text, an empty host, or an attempt or connection already there); then no
//   callback follows. Otherwise exactly one of socketDidConnect (open) or
//   socketDidDisconnect (refused, unreachable, not resolved, nothing within the
//   time-out) follows.
// - writeData and readData are queued in call order. One read returns every
//   byte that has arrived (at least one). Bytes that arrive while no read is
//   queued wait for the next read, or for takeWaitingData. A write or read
//   that does not complete within its time-out closes the connection
//   (socketDidDisconnect). An open connection with nothing pending has no
//   time-out.
// - What waits is bounded: the socket holds at most the waiting-data limit
//   (plus one byte) unread; a peer that sends more while no read is queued is
//   cut off as a stream error (socketDidDisconnect). The same bound caps the
//   bytes one read returns.
// - disconnect closes at once and delivers socketDidDisconnect before it
//   returns. A peer close or a stream error closes with the callback too.
// - Every callback arrives on the main loop, never from inside a call of the
//   caller except disconnect's.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace net {

class TcpSocket;

class TcpSocketDelegate {
public:
    virtual ~TcpSocketDelegate() = default;
    virtual void socketDidConnectToHost(TcpSocket* socket, const QString& host, uint16_t port) = 0;
    virtual void socketDidReadData(TcpSocket* socket, const QByteArray& data, long tag) = 0;
    virtual void socketDidDisconnect(TcpSocket* socket, const QString& error) = 0;
};

class TcpSocket {
public:
    explicit TcpSocket(TcpSocketDelegate* delegate);  // delegate not owned
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    bool connectToHost(const std::optional<QString>& host, uint16_t port, double timeoutSeconds,
                       QString* error = nullptr);
    bool isConnected() const;
    bool isConnecting() const;
    void writeData(const QByteArray& data, double timeoutSeconds, long tag);
    void readData(double timeoutSeconds, long tag);
    void disconnect();

    // Bytes received while no read was queued: handed over and dropped from
    // the socket (empty when none, or when there is no connection).
    QByteArray takeWaitingData();

    // The waiting-data limit in bytes (at least 1; 64 KiB unless set). Takes
    // effect at once, also on an open connection.
    void setWaitingDataLimit(qint64 bytes);
    qint64 waitingDataLimit() const;

    // The most bytes this socket has held received and not yet handed to a
    // read, at any moment, over all its connections (tests watch it).
    qint64 peakBufferedBytes() const;

private:
    struct Impl;
    Impl* d_;
};

}  // namespace net
