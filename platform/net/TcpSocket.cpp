// The TCP client socket on QTcpSocket.
//
// One QTcpSocket per connection: a connection that ends is cut loose from
// its signals and deleted later, so nothing of it reaches the next one.
// Reads and writes stand in one queue, served from the front: a write is
// done when Qt has handed all its bytes to the system, a read when at least
// one byte is there (it takes all that are). Only the front operation runs
// its time-out. Qt's read buffer is capped just above the waiting-data
// limit, so a peer that floods fills at most that much of our memory (the
// rest stays in the system's buffers and holds the peer back) before we see
// it and close. Callbacks go into a queue of their own and are delivered one
// per turn of the main loop, so the delegate never hears anything from inside
// its own call (disconnect excepted, which delivers at once, as promised).
#include "platform/net/TcpSocket.h"

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>

namespace net {

namespace {

enum class State { Idle, Connecting, Connected };

struct Operation {
    bool isRead = false;
    QByteArray data;  // a write's bytes
    double timeout = 0;
    long tag = 0;
    bool started = false;
};

// Callbacks waiting for the main loop, each marked with its connection.
struct Event {
    enum Kind { Connected, Read, Disconnected } kind;
    uint64_t connection = 0;
    QString host;
    uint16_t port = 0;
    QByteArray data;
    long tag = 0;
    QString error;
};

int timeoutMs(double seconds)
{
    const double ms = seconds * 1000.0;
    if (ms >= 2e9) {
        return 2000000000;
    }
    return ms < 1 ? 1 : int(ms);
}

// Names under "invalid" never resolve (RFC 6761, 6.4): answered at once,
// without asking any name server.
bool isReservedInvalidName(const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.endsWith(u'.')) {
        name.chop(1);
    }
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

}  // namespace

struct TcpSocket::Impl {
    TcpSocket* owner = nullptr;
    TcpSocketDelegate* delegate = nullptr;
    QObject context;  // owns the timers; queued calls die with it
    State state = State::Idle;
    uint64_t connection = 0;  // id of the current (or last) connection
    QPointer<QTcpSocket> socket;
    QString host;
    uint16_t port = 0;
    QTimer connectTimer;
    QTimer operationTimer;
    std::deque<Operation> operations;
    std::deque<Event> events;
    bool flushPosted = false;
    qint64 peakBuffered = 0;
    qint64 waitingLimit = 64 * 1024;

    bool readAtFront() const { return !operations.empty() && operations.front().isRead; }

    // A peer that has sent more than we keep while nothing asked for it.
    bool overWaitingLimit() const
    {
        return state == State::Connected && socket && !readAtFront() && socket->bytesAvailable() > waitingLimit;
    }

    void notePeak()
    {
        if (socket) {
            peakBuffered = std::max(peakBuffered, socket->bytesAvailable());
        }
    }

    void post(Event event)
    {
        events.push_back(std::move(event));
        postFlush();
    }

    void postFlush()
    {
        if (flushPosted || events.empty()) {
            return;
        }
        flushPosted = true;
        QMetaObject::invokeMethod(
            &context, [this] { flush(); }, Qt::QueuedConnection);
    }

    void flush()
    {
        flushPosted = false;
        if (events.empty()) {
            return;
        }
        Event event = std::move(events.front());
        events.pop_front();
        postFlush();  // the rest on later turns; never touch this after the callback
        deliver(event);
    }

    void deliver(const Event& event)
    {
        if (!delegate) {
            return;
        }
        switch (event.kind) {
        case Event::Connected:
            delegate->socketDidConnectToHost(owner, event.host, event.port);
            break;
        case Event::Read:
            delegate->socketDidReadData(owner, event.data, event.tag);
            break;
        case Event::Disconnected:
            delegate->socketDidDisconnect(owner, event.error);
            break;
        }
    }

    // Ends the current connection (when there is one): the socket is cut
    // loose, nothing pending stays. No callback here. deleteNow: the socket
    // goes at once (only outside its own signals), else on the next turn.
    void teardown(bool deleteNow = false)
    {
        connectTimer.stop();
        operationTimer.stop();
        operations.clear();
        if (socket) {
            QTcpSocket* s = socket;
            socket = nullptr;
            QObject::disconnect(s, nullptr, &context, nullptr);
            s->abort();
            if (deleteNow) {
                delete s;
            } else {
                s->deleteLater();
            }
        }
        state = State::Idle;
    }

    // The connection ends by itself (peer close, error, time-out): a read
    // that has bytes waiting gets them first, then the disconnected callback.
    void closeWithCallback(const QString& error)
    {
        if (state == State::Idle) {
            return;
        }
        if (state == State::Connected && socket && !operations.empty() && operations.front().isRead &&
            socket->bytesAvailable() > 0) {
            Event read{Event::Read, connection, {}, 0, socket->readAll(), operations.front().tag, {}};
            post(std::move(read));
        }
        const uint64_t id = connection;
        teardown();
        post(Event{Event::Disconnected, id, {}, 0, {}, 0, error});
    }

    void onConnected()
    {
        if (state != State::Connecting) {
            return;
        }
        connectTimer.stop();
        state = State::Connected;
        post(Event{Event::Connected, connection, host, port, {}, 0, {}});
        pump();
    }

    void onError()
    {
        if (!socket) {
            return;
        }
        closeWithCallback(socket->errorString());
    }

    void onDisconnected() { closeWithCallback(QStringLiteral("The remote host closed the connection")); }

    // Runs the front operation as far as it can go, then the next ones.
    void pump()
    {
        notePeak();
        while (state == State::Connected && socket && !operations.empty()) {
            Operation& op = operations.front();
            if (!op.started) {
                op.started = true;
                if (op.timeout > 0) {
                    operationTimer.start(timeoutMs(op.timeout));
                } else {
                    operationTimer.stop();
                }
                if (!op.isRead && !op.data.isEmpty()) {
                    const QByteArray bytes = op.data;
                    const uint64_t id = connection;
                    const qint64 written = socket->write(bytes);
                    if (state != State::Connected || connection != id || !socket) {
                        return;  // the connection ended inside write (op is gone)
                    }
                    if (written != bytes.size()) {
                        closeWithCallback(socket->errorString());
                        return;
                    }
                }
            }
            if (op.isRead) {
                if (socket->bytesAvailable() <= 0) {
                    return;  // readyRead brings us back
                }
                Event read{Event::Read, connection, {}, 0, socket->readAll(), op.tag, {}};
                operations.pop_front();
                operationTimer.stop();
                post(std::move(read));
            } else {
                if (socket->bytesToWrite() > 0) {
                    return;  // bytesWritten brings us back
                }
                operations.pop_front();
                operationTimer.stop();
            }
        }
        if (operations.empty()) {
            operationTimer.stop();  // an idle connection has no time-out
        }
        if (overWaitingLimit()) {
            closeWithCallback(QStringLiteral("Too much data received while none was asked for"));
        }
    }

    void enqueue(Operation op)
    {
        if (state == State::Idle) {
            return;  // no connection: nothing to read from or write to
        }
        operations.push_back(std::move(op));
        if (state == State::Connected && operations.size() == 1) {
            // Started from the loop, so a write never fails inside the caller.
            const uint64_t id = connection;
            QMetaObject::invokeMethod(
                &context,
                [this, id] {
                    if (connection == id) {
                        pump();
                    }
                },
                Qt::QueuedConnection);
        }
    }
};

TcpSocket::TcpSocket(TcpSocketDelegate* delegate) : d_(new Impl)
{
    d_->owner = this;
    d_->delegate = delegate;
    d_->connectTimer.setSingleShot(true);
    d_->operationTimer.setSingleShot(true);
    // A time-out never ends early.
    d_->connectTimer.setTimerType(Qt::PreciseTimer);
    d_->operationTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d_->connectTimer, &QTimer::timeout, &d_->context,
                     [this] { d_->closeWithCallback(QStringLiteral("Connection timed out")); });
    QObject::connect(&d_->operationTimer, &QTimer::timeout, &d_->context, [this] {
        const bool read = !d_->operations.empty() && d_->operations.front().isRead;
        d_->closeWithCallback(read ? QStringLiteral("Read operation timed out")
                                   : QStringLiteral("Write operation timed out"));
    });
}

TcpSocket::~TcpSocket()
{
    d_->delegate = nullptr;
    d_->teardown(true);
    d_->events.clear();
    delete d_;
}

bool TcpSocket::connectToHost(const std::optional<QString>& host, uint16_t port, double timeoutSeconds, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (!host) {
        return fail(QStringLiteral("No host given"));
    }
    if (host->isEmpty()) {
        return fail(QStringLiteral("Empty host"));
    }
    if (d_->state == State::Connecting) {
        return fail(QStringLiteral("A connection attempt is already under way"));
    }
    if (d_->state == State::Connected) {
        return fail(QStringLiteral("Already connected"));
    }

    ++d_->connection;
    d_->state = State::Connecting;
    d_->host = *host;
    d_->port = port;
    d_->operations.clear();
    if (error) {
        error->clear();
    }

    if (isReservedInvalidName(*host)) {
        d_->closeWithCallback(QStringLiteral("Host not found"));
        return true;
    }

    auto* s = new QTcpSocket;
    s->setReadBufferSize(d_->waitingLimit + 1);
    d_->socket = s;
    QObject::connect(s, &QAbstractSocket::connected, &d_->context, [this] { d_->onConnected(); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, &d_->context, [this] { d_->onError(); });
    QObject::connect(s, &QAbstractSocket::disconnected, &d_->context, [this] { d_->onDisconnected(); });
    QObject::connect(s, &QIODevice::readyRead, &d_->context, [this] { d_->pump(); });
    QObject::connect(s, &QIODevice::bytesWritten, &d_->context, [this] { d_->pump(); });
    if (timeoutSeconds > 0) {
        d_->connectTimer.start(timeoutMs(timeoutSeconds));
    }
    s->connectToHost(*host, port);
    return true;
}

QByteArray TcpSocket::takeWaitingData()
{
    if (d_->state != State::Connected || !d_->socket) {
        return {};
    }
    d_->notePeak();
    return d_->socket->readAll();
}

void TcpSocket::setWaitingDataLimit(qint64 bytes)
{
    d_->waitingLimit = std::max<qint64>(1, bytes);
    if (d_->socket) {
        d_->socket->setReadBufferSize(d_->waitingLimit + 1);
        if (d_->overWaitingLimit()) {
            // Judged on the loop, so that no callback comes from inside this call.
            const uint64_t id = d_->connection;
            QMetaObject::invokeMethod(
                &d_->context,
                [this, id] {
                    if (d_->connection == id) {
                        d_->pump();
                    }
                },
                Qt::QueuedConnection);
        }
    }
}

qint64 TcpSocket::waitingDataLimit() const
{
    return d_->waitingLimit;
}

qint64 TcpSocket::peakBufferedBytes() const
{
    return d_->peakBuffered;
}

bool TcpSocket::isConnected() const
{
    return d_->state == State::Connected;
}

bool TcpSocket::isConnecting() const
{
    return d_->state == State::Connecting;
}

void TcpSocket::writeData(const QByteArray& data, double timeoutSeconds, long tag)
{
    Operation op;
    op.isRead = false;
    op.data = data;
    op.timeout = timeoutSeconds;
    op.tag = tag;
    d_->enqueue(std::move(op));
}

void TcpSocket::readData(double timeoutSeconds, long tag)
{
    Operation op;
    op.isRead = true;
    op.timeout = timeoutSeconds;
    op.tag = tag;
    d_->enqueue(std::move(op));
}

void TcpSocket::disconnect()
{
    if (d_->state == State::Idle) {
        return;  // nothing open, nothing pending: no callback
    }
    const uint64_t id = d_->connection;
    d_->teardown();
    // What this connection still had on its way to the delegate is void now.
    std::erase_if(d_->events, [id](const Event& e) { return e.connection == id; });
    d_->deliver(Event{Event::Disconnected, id, {}, 0, {}, 0, QStringLiteral("Disconnected by the caller")});
}

}  // namespace net
