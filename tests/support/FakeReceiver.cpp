#include "FakeReceiver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

struct FakeReceiver::Impl {
    QString passPhrase;
    QTcpServer server;
    std::deque<Answer> script;
    QByteArray received;
    QList<QByteArray> lines;
    int connections = 0;
    int answered = 0;
    std::vector<QPointer<QTcpSocket>> open;
    std::vector<QByteArray> partial;  // per connection: bytes of a line not yet ended

    Answer standardAnswer(const QByteArray& line) const
    {
        if (line.startsWith("PASSWORD:")) {
            const QByteArray expected = "PASSWORD:" + passPhrase.toLatin1() + "\r\n";
            return Answer::reply(line == expected ? "101\r\n" : "103\r\n");
        }
        return Answer::reply("102\r\n");
    }

    void answer(QTcpSocket* socket, const Answer& a)
    {
        ++answered;
        QPointer<QTcpSocket> s(socket);
        int delay = 0;
        for (int i = 0; i < a.pieces.size(); ++i) {
            const QByteArray piece = a.pieces.at(i);
            if (i == 0) {
                s->write(piece);
                s->flush();
            } else {
                delay += a.pieceGapMs;
                QTimer::singleShot(delay, &server, [s, piece] {
                    if (s && s->state() == QAbstractSocket::ConnectedState) {
                        s->write(piece);
                        s->flush();
                    }
                });
            }
        }
        if (a.closeAfter) {
            auto close = [s] {
                if (s) {
                    s->flush();
                    s->disconnectFromHost();
                }
            };
            if (delay == 0) {
                close();
            } else {
                QTimer::singleShot(delay + 10, &server, close);
            }
        }
    }

    void onData(QTcpSocket* socket, size_t index)
    {
        const QByteArray bytes = socket->readAll();
        received += bytes;
        partial[index] += bytes;
        for (;;) {
            const qsizetype lf = partial[index].indexOf('\n');
            if (lf < 0) {
                break;
            }
            const QByteArray line = partial[index].left(lf + 1);
            partial[index].remove(0, lf + 1);
            lines.append(line);
            Answer a = standardAnswer(line);
            if (!script.empty()) {
                a = script.front();
                script.pop_front();
            }
            answer(socket, a);
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                break;
            }
        }
    }

    void onNewConnection()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections;
            const size_t index = open.size();
            open.emplace_back(socket);
            partial.emplace_back();
            QObject::connect(socket, &QIODevice::readyRead, &server, [this, socket, index] { onData(socket, index); });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
};

FakeReceiver::FakeReceiver(QString expectedPassPhrase) : d_(std::make_unique<Impl>())
{
    d_->passPhrase = std::move(expectedPassPhrase);
    QObject::connect(&d_->server, &QTcpServer::newConnection, &d_->server, [this] { d_->onNewConnection(); });
    if (!d_->server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("FakeReceiver: cannot listen on 127.0.0.1");
    }
}

FakeReceiver::~FakeReceiver()
{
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
            s->disconnectFromHost();
        }
    }
}

void FakeReceiver::sendRaw(const QByteArray& bytes)
{
    for (auto it = d_->open.rbegin(); it != d_->open.rend(); ++it) {
        if (*it && (*it)->state() == QAbstractSocket::ConnectedState) {
            (*it)->write(bytes);
            (*it)->flush();
            return;
        }
    }
}

uint16_t FakeReceiver::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qFatal("FakeReceiver: cannot listen on 127.0.0.1");
    }
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace testsupport
