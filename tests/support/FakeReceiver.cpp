/*
 * Plays the receiver's side of a line protocol over TCP, on the event loop of the thread that made
 * it, so a test must process events for anything to move. Bytes arrive in onData, which cuts them
 * into lines and picks an answer for each; answer() turns that into timed pieces, and sendDue()
 * writes them as they fall due. The state of a connection lies in parallel vectors under one
 * index, while the script and the records are shared by all connections.
 */
#include "FakeReceiver.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace testsupport {

// The sockets are held through QPointer because they delete themselves after a disconnect; their
// slots stay behind as null.
struct FakeReceiver::Impl {
    // Pieces waiting to go out on one connection, in order, each at its time.
    struct Piece {
        qint64 dueMs = 0;
        QByteArray bytes;
        bool close = false;
    };

    QString passPhrase;
    QTcpServer server;
    std::deque<Answer> script;
    QByteArray received;
    QList<QByteArray> lines;
    int connections = 0;
    int answered = 0;
    std::vector<QPointer<QTcpSocket>> open;
    std::vector<QByteArray> partial;          // per connection: bytes of a line not yet ended
    std::vector<std::deque<Piece>> outgoing;  // per connection: pieces still to go
    std::vector<bool> timerSet;               // per connection: a timer waits for the next piece
    QElapsedTimer clock;
    qint64 floodLeft = 0;
    qint64 flooded = 0;
    QPointer<QTcpSocket> floodTarget;

    // The whole line is compared, line end included: with the pass phrase "abc",
    // "PASSWORD:abc\r\n" gets 101 but "PASSWORD:abc\n" gets 103.
    Answer standardAnswer(const QByteArray& line) const
    {
        if (line.startsWith("PASSWORD:")) {
            const QByteArray expected = "PASSWORD:" + passPhrase.toLatin1() + "\r\n";
            return Answer::reply(line == expected ? "101\r\n" : "103\r\n");
        }
        return Answer::reply("102\r\n");
    }

    void answer(QTcpSocket* socket, size_t index, const Answer& a)
    {
        // Counted before anything is written, so a silent answer counts as well.
        ++answered;
        const qint64 now = clock.elapsed();
        std::deque<Piece>& queue = outgoing[index];
        // After the last piece of the answer before, never beside it.
        qint64 at = queue.empty() ? now : std::max(now, queue.back().dueMs + 1);
        // With three pieces, a gap of 80 and now at 1000, the pieces are due at 1000, 1080 and
        // 1160. An answer made at 1010 finds the last one still queued and starts at 1161.
        for (int i = 0; i < a.pieces.size(); ++i) {
            if (i > 0) {
                at += a.pieceGapMs;
            }
            queue.push_back(Piece{at, a.pieces.at(i), false});
        }
        if (a.closeAfter) {
            // The close is queued like a piece, 10 ms after the last one, so it cannot overtake
            // the bytes; without pieces it is due at once.
            queue.push_back(Piece{a.pieces.isEmpty() ? at : at + 10, {}, true});
        }
        sendDue(socket, index);
    }

    // Sends what is due on a connection, then waits for the next piece.
    void sendDue(QTcpSocket* socket, size_t index)
    {
        std::deque<Piece>& queue = outgoing[index];
        QPointer<QTcpSocket> s(socket);
        while (!queue.empty() && queue.front().dueMs <= clock.elapsed()) {
            const Piece piece = queue.front();
            queue.pop_front();
            // Once the connection is gone, the pieces left for it have no reader and are dropped.
            if (!s || s->state() != QAbstractSocket::ConnectedState) {
                queue.clear();
                return;
            }
            if (piece.close) {
                s->flush();
                s->disconnectFromHost();
                queue.clear();
                return;
            }
            s->write(piece.bytes);
            s->flush();
        }
        // At most one timer runs per connection. A new answer may call this while a timer is
        // pending; its pieces are then found when that timer fires.
        if (!queue.empty() && !timerSet[index]) {
            timerSet[index] = true;
            const qint64 wait = std::max<qint64>(0, queue.front().dueMs - clock.elapsed());
            QTimer::singleShot(int(wait), Qt::PreciseTimer, &server, [this, s, index] {
                // Cleared before sendDue() runs, or that call could not set the timer for the
                // piece after.
                timerSet[index] = false;
                if (s) {
                    sendDue(s, index);
                }
            });
        }
    }

    // Called once by flood() and then each time the system has taken bytes, so the flood goes at
    // the pace of the peer.
    void topUpFlood()
    {
        QTcpSocket* s = floodTarget;
        if (!s || s->state() != QAbstractSocket::ConnectedState) {
            floodLeft = 0;
            return;
        }
        constexpr qint64 kChunk = 256 * 1024;
        static const QByteArray filler(kChunk, 'F');
        // Refills only while less than 1 MiB waits in the socket, which bounds the memory used
        // however large the total. A flood of 600 KiB goes out as 256, 256 and 88 KiB.
        while (floodLeft > 0 && s->bytesToWrite() < 4 * kChunk) {
            const qint64 n = std::min(floodLeft, kChunk);
            s->write(filler.constData(), n);
            floodLeft -= n;
        }
    }

    void onData(QTcpSocket* socket, size_t index)
    {
        const QByteArray bytes = socket->readAll();
        received += bytes;
        partial[index] += bytes;
        // One read may bring several lines or only part of one; what follows the last LF stays in
        // partial for the next read.
        for (;;) {
            const qsizetype lf = partial[index].indexOf('\n');
            if (lf < 0) {
                break;
            }
            const QByteArray line = partial[index].left(lf + 1);
            partial[index].remove(0, lf + 1);
            lines.append(line);
            Answer a = standardAnswer(line);
            // A scripted answer replaces the standard one, also for a pass-phrase line, and is
            // used up by it.
            if (!script.empty()) {
                a = script.front();
                script.pop_front();
            }
            answer(socket, index, a);
            // After an answer that closed the connection, the lines still in partial are neither
            // recorded nor answered.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                break;
            }
        }
    }

    void onNewConnection()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            // Entries are never erased, so the index captured by the handlers stays right for the
            // life of the receiver. The four vectors must grow together.
            const size_t index = open.size();
            open.emplace_back(socket);
            partial.emplace_back();
            outgoing.emplace_back();
            timerSet.push_back(false);
            QObject::connect(socket, &QIODevice::readyRead, &server, [this, socket, index] { onData(socket, index); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
};

FakeReceiver::FakeReceiver(QString expectedPassPhrase) : d_(std::make_unique<Impl>())
{
    d_->passPhrase = std::move(expectedPassPhrase);
    d_->clock.start();
    QObject::connect(&d_->server, &QTcpServer::newConnection, &d_->server, [this] { d_->onNewConnection(); });
    // Port 0 lets the system choose a free port; port() tells which.
    if (!d_->server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("FakeReceiver: cannot listen on 127.0.0.1");
    }
}

FakeReceiver::~FakeReceiver()
{
    // The handlers that run in the server's name are cut off first, so that aborting a socket
    // cannot call back into Impl while it is being taken down.
    for (auto& s : d_->open) {
        if (s) {
            QObject::disconnect(s, nullptr, &d_->server, nullptr);
            s->abort();
            delete s;
        }
    }
}

uint16_t FakeReceiver::port() const
{
    return d_->server.serverPort();
}

void FakeReceiver::queue(Answer answer)
{
    d_->script.push_back(std::move(answer));
}

QByteArray FakeReceiver::received() const
{
    return d_->received;
}

QList<QByteArray> FakeReceiver::lines() const
{
    return d_->lines;
}

int FakeReceiver::connectionCount() const
{
    return d_->connections;
}

int FakeReceiver::openConnections() const
{
    int n = 0;
    for (const auto& s : d_->open) {
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            ++n;
        }
    }
    return n;
}

int FakeReceiver::answeredLines() const
{
    return d_->answered;
}

void FakeReceiver::closeAll()
{
    for (auto& s : d_->open) {
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            // Bytes already written still go out before the close; pieces not yet due are dropped
            // by sendDue().
            s->disconnectFromHost();
        }
    }
}

void FakeReceiver::sendRaw(const QByteArray& bytes)
{
    // Connections are stored in order of arrival, so the search from the back finds the newest
    // open one. With none open nothing is sent.
    for (auto it = d_->open.rbegin(); it != d_->open.rend(); ++it) {
        if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
            (*it)->write(bytes);
            (*it)->flush();
            return;
        }
    }
}

void FakeReceiver::flood(qint64 totalBytes)
{
    for (auto it = d_->open.rbegin(); it != d_->open.rend(); ++it) {
        if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
            QTcpSocket* s = *it;
            d_->floodTarget = s;
            d_->floodLeft = totalBytes;
            QObject::connect(s, &QIODevice::bytesWritten, &d_->server, [this](qint64 n) {
                d_->flooded += n;
                d_->topUpFlood();
            });
            // The first fill must come from here: bytesWritten is emitted only after something has
            // been written.
            d_->topUpFlood();
            return;
        }
    }
}

qint64 FakeReceiver::floodedBytes() const
{
    return d_->flooded;
}

uint16_t FakeReceiver::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qFatal("FakeReceiver: cannot listen on 127.0.0.1");
    }
    // Read before close(), since a server that no longer listens reports port 0.
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace testsupport
