// A receiver program for tests, in the test process: a TCP server on
// 127.0.0.1 (a free port) that answers each line it receives (bytes up to
// and including LF) with the next answer of its script, and records every
// byte it receives. Answers on one connection go out in order: the pieces of
// an answer start after the last piece of the answer before.
//
// With an empty script it answers as a working receiver does: "101\r\n" to a
// pass-phrase line with the expected pass phrase, "103\r\n" to any other
// pass-phrase line, "102\r\n" to every other line.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

class FakeReceiver {
public:
    // One answer to one line.
    struct Answer {
        QList<QByteArray> pieces;  // sent one after another; none: stay silent
        int pieceGapMs = 80;       // pause between two pieces
        bool closeAfter = false;   // close the connection after the last piece

        static Answer reply(const QByteArray& bytes) { return Answer{{bytes}, 80, false}; }
        static Answer inPieces(QList<QByteArray> pieces, int gapMs = 80)
        {
            return Answer{std::move(pieces), gapMs, false};
        }
        // One byte at a time, gapMs apart.
        static Answer trickle(const QByteArray& bytes, int gapMs = 30)
        {
            QList<QByteArray> pieces;
            for (char c : bytes) {
                pieces.append(QByteArray(1, c));
            }
            return Answer{std::move(pieces), gapMs, false};
        }
        static Answer replyThenClose(const QByteArray& bytes) { return Answer{{bytes}, 80, true}; }
        static Answer silence() { return Answer{{}, 80, false}; }
        static Answer closeAtOnce() { return Answer{{}, 0, true}; }
    };

    explicit FakeReceiver(QString expectedPassPhrase);
    ~FakeReceiver();
    FakeReceiver(const FakeReceiver&) = delete;
    FakeReceiver& operator=(const FakeReceiver&) = delete;

    uint16_t port() const;
    QString portText() const { return QString::number(port()); }

    // Answers for the next lines, in order, over all connections.
    void queue(Answer answer);
    void queueReply(const QByteArray& bytes) { queue(Answer::reply(bytes)); }

    // Every byte received, over all connections, in arrival order.
    QByteArray received() const;
    // The complete lines received (LF included), over all connections.
    QList<QByteArray> lines() const;
    int connectionCount() const;  // connections accepted so far
    int openConnections() const;  // connections open now (as the receiver sees them)
    int answeredLines() const;    // lines for which an answer has gone out (or silence began)

    // The receiver closes every open connection now.
    void closeAll();
    // Bytes sent now, unasked, on the newest open connection.
    void sendRaw(const QByteArray& bytes);
    // Sends totalBytes of filler on the newest open connection as fast as the
    // peer takes them, unasked, until all are out or the connection ends.
    void flood(qint64 totalBytes);
    qint64 floodedBytes() const;  // bytes of the flood handed to the system so far

    // A port of 127.0.0.1 on which nothing listens (bound, then released).
    static uint16_t closedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace testsupport
