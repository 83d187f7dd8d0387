#include "FakeWebServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

#include "EventLoop.h"

namespace testsupport {

QByteArray RecordedHttpRequest::path() const
{
    // "/a?b=1" gives "/a". Routes, pages and headers set for a path are looked up by this value,
    // so the query does not affect them.
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

bool RecordedHttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Names match in any case, and the first of several equal headers wins. A missing header and an
// empty one both give an empty value; hasHeader() tells them apart.
QByteArray RecordedHttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

FakeWebServer::FakeWebServer()
    : server_(new QTcpServer(this)),
      page_("<!DOCTYPE html><html><head><title>fake</title></head><body><p>fake page</p></body></html>")
{
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &FakeWebServer::onNewConnection);
}

FakeWebServer::~FakeWebServer()
{
    // Aborting a connected socket emits disconnected. Its handler is cut off first, so it does not
    // change pending_ during teardown; the sockets are then deleted as children of this object.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

quint16 FakeWebServer::port() const
{
    return server_->serverPort();
}

QString FakeWebServer::url(const QString& pathAndQuery) const
{
    // The path is put in last, so a percent sign in it, as in "%20", is not taken for a place
    // marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery);
}

int FakeWebServer::openConnections() const
{
    int open = 0;
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        open += socket->state() == QAbstractSocket::ConnectedState;
    }
    return open;
}

void FakeWebServer::setDefaultAnswer(Answer answer)
{
    defaultAnswer_ = answer;
}

void FakeWebServer::route(const QByteArray& path, Answer answer, const QByteArray& location)
{
    routes_.insert(path, Route{answer, location});
}

void FakeWebServer::setPage(const QByteArray& html)
{
    page_ = html;
}

void FakeWebServer::addResponseHeader(const QByteArray& line)
{
    // The line end is added here, so callers pass the bare header line and several can simply be
    // joined.
    extraHeaders_ += line + "\r\n";
}

void FakeWebServer::addResponseHeader(const QByteArray& path, const QByteArray& line)
{
    // These lines are sent by writeAnswer() alone; the answers that misbehave() writes by hand
    // carry at most the general extra headers.
    pathHeaders_[path] += line + "\r\n";
}

void FakeWebServer::setPage(const QByteArray& path, const QByteArray& html)
{
    pathPages_.insert(path, html);
}

bool FakeWebServer::waitForRequests(size_t count, int timeoutMs) const
{
    // The count is of all requests recorded, not just those that arrive during the wait, so a
    // count already reached returns at once.
    return pumpUntil([&] { return requests_.size() >= count; }, timeoutMs);
}

void FakeWebServer::onNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        // An entry in pending_ means that the request of this socket is not complete yet.
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeWebServer::onReadyRead(QTcpSocket* socket)
{
    // The request was already answered; further bytes are read only to be thrown away.
    if (!pending_.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedHttpRequest request;
    // trimmed() takes off the CR left by the split at LF. value() gives an empty array for a part
    // that is not there, so a malformed first line leaves method or target empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // Only Content-Length tells how long the body is; without it the request counts as
        // complete at the blank line, with an empty body.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length = value.toLongLong();
        }
    }
    // The 4 is the blank line's "\r\n\r\n". With end at 100 and a length of 20, the buffer must
    // hold 124 bytes; until then the next read starts the parse afresh.
    if (buffer.size() < end + 4 + length) {
        return;  // the body is still coming
    }
    // buffer refers into pending_, so the body has to be copied out before the entry is removed.
    request.body = buffer.mid(end + 4, length);
    pending_.remove(socket);  // one exchange per connection; later bytes are dropped
    requests_.push_back(request);
    answer(socket, request);
}

void FakeWebServer::answer(QTcpSocket* socket, const RecordedHttpRequest& request)
{
    // A path without a route gets the default answer and an empty redirect location.
    const Route route = routes_.value(request.path(), Route{defaultAnswer_, {}});
    if (misbehave(socket, request, route)) {
        return;
    }
    QByteArray status;
    QByteArray extra;
    QByteArray body;
    switch (route.answer) {
    case Answer::Ok:
        status = "200 OK";
        // A page set for this path goes before the common page.
        body = pathPages_.value(request.path(), page_);
        extra = "Content-Type: text/html; charset=utf-8\r\n";
        break;
    case Answer::NotFound:
        status = "404 Not Found";
        body = "not found";
        extra = "Content-Type: text/plain\r\n";
        break;
    case Answer::ServerError:
        status = "500 Internal Server Error";
        body = "server error";
        extra = "Content-Type: text/plain\r\n";
        break;
    case Answer::Redirect:
        status = "302 Found";
        extra = "Location: " + route.location + "\r\n";
        break;
    case Answer::RedirectLoop:
        status = "302 Found";
        // Points back at the very target asked for, query included, so each follow-up request gets
        // the same redirect.
        extra = "Location: " + request.target + "\r\n";
        break;
    case Answer::Unauthorized:
        status = "401 Unauthorized";
        extra = "WWW-Authenticate: Basic realm=\"fake\"\r\n";
        body = "login";
        break;
    case Answer::ProxyAuth:
        status = "407 Proxy Authentication Required";
        extra = "Proxy-Authenticate: Basic realm=\"fake\"\r\n";
        body = "proxy login";
        break;
    default:
        break;
    }
    writeAnswer(socket, request, status, extra, body);
}

bool FakeWebServer::misbehave(QTcpSocket* socket, const RecordedHttpRequest& request, const Route& route)
{
    switch (route.answer) {
    case Answer::Late: {
        // The client may leave during the 800 ms; the QPointer then turns null and nothing is
        // written.
        QPointer<QTcpSocket> later(socket);
        RecordedHttpRequest asOk = request;
        QTimer::singleShot(800, this, [this, later, asOk] {
            if (later && later->state() == QAbstractSocket::ConnectedState) {
                writeAnswer(later, asOk, "200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                            pathPages_.value(asOk.path(), page_));
            }
        });
        return true;
    }
    case Answer::SlowBody:
        // Announces 1000000 bytes but sends 12, so the client goes on waiting for the body.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n" + extraHeaders_ +
                      "Connection: close\r\n\r\n<html><body>");
        return true;  // the rest never comes
    case Answer::EndlessErrorBody: {
        socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n" + extraHeaders_ +
                      "Transfer-Encoding: chunked\r\n\r\n");
        // The function never returns an empty array, so a piece follows about every 20 ms until
        // the connection ends.
        keepWriting(
            socket, 20, [] { return QByteArray("10\r\nerror, and more..\r\n"); }, true);
        return true;
    }
    case Answer::HugeErrorBody: {
        constexpr qint64 kBody = qint64(100) << 20;
        socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/octet-stream\r\n" +
                      extraHeaders_ + "Content-Length: " + QByteArray::number(kBody) + "\r\nConnection: close\r\n\r\n");
        // Shared, because the function is copied on its way into the timer's handler and the
        // copies must count down the same number.
        auto left = std::make_shared<qint64>(kBody);
        keepWriting(
            socket, 0,
            [left] {
                // 100 MiB in pieces of 256 KiB makes 400 pieces; the next call returns an empty
                // array, which ends the writing.
                const qint64 n = std::min<qint64>(*left, 256 * 1024);
                *left -= n;
                return QByteArray(n, 'E');
            },
            true);
        return true;
    }
    case Answer::LateRedirect: {
        QPointer<QTcpSocket> later(socket);
        const QByteArray extraLocation = "Location: " + route.location + "\r\n";
        QTimer::singleShot(600, this, [this, later, request, extraLocation] {
            if (later && later->state() == QAbstractSocket::ConnectedState) {
                writeAnswer(later, request, "302 Found", extraLocation, {});
            }
        });
        return true;
    }
    case Answer::SlowHeaders: {
        // The header line is left open and grows by one "z" about every 100 ms, so the client
        // never sees the end of the headers. These bytes are not counted as body.
        socket->write("HTTP/1.1 200 OK\r\nX-Slow: ");
        keepWriting(
            socket, 100, [] { return QByteArray("z"); }, false);
        return true;
    }
    case Answer::Stall:
        return true;  // the connection stays open and silent
    case Answer::Close:
        socket->disconnectFromHost();
        return true;
    default:
        return false;
    }
}

// Writes what next() returns, at once and then on each tick, until it returns nothing or the
// connection ends. An interval of 0 stands for as fast as the peer reads. Call it after the
// headers are written, as the count of body bytes depends on it.
void FakeWebServer::keepWriting(QTcpSocket* socket, int intervalMs, std::function<QByteArray()> next, bool body)
{
    QPointer<QTcpSocket> s(socket);
    if (body) {
        // Only what the system took counts: bytes still in our buffer are not sent.
        const qint64 headerBytes = socket->bytesToWrite();
        auto skip = std::make_shared<qint64>(headerBytes);
        connect(socket, &QTcpSocket::bytesWritten, this, [this, skip](qint64 n) {
            const qint64 counted = std::max<qint64>(0, n - *skip);
            *skip = std::max<qint64>(0, *skip - n);
            bodyBytesSent_ += counted;
        });
    }
    // A timer of the socket's own: it goes with the socket.
    auto* timer = new QTimer(socket);
    // At least 1 ms, since a timer of 0 would fire on every turn of the event loop.
    timer->setInterval(std::max(intervalMs, 1));
    auto step = [s, timer, intervalMs, next] {
        if (!s || s->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        // One piece each turn for a trickle; a fast writer keeps a little
        // ahead of the system, no more.
        do {
            const QByteArray bytes = next();
            if (bytes.isEmpty()) {
                timer->stop();
                return;
            }
            s->write(bytes);
        } while (intervalMs == 0 && s->bytesToWrite() < 1024 * 1024);
    };
    connect(timer, &QTimer::timeout, socket, step);
    step();
    timer->start();
}

void FakeWebServer::writeAnswer(QTcpSocket* socket, const RecordedHttpRequest& request, const QByteArray& status,
                                const QByteArray& extra, const QByteArray& body)
{
    // Content-Length gives the size of the body even for HEAD, where the body itself is left out.
    QByteArray response = "HTTP/1.1 " + status + "\r\n" + extra + extraHeaders_ + pathHeaders_.value(request.path()) +
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n" + "Connection: close\r\n\r\n";
    if (request.method != "HEAD") {
        response += body;
    }
    socket->write(response);
    // Closes only after the response still in the socket's buffer has been written, so the answer
    // is not cut short.
    socket->disconnectFromHost();
}

}  // namespace testsupport
