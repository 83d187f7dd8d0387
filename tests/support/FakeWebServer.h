// A web server inside the test process, on 127.0.0.1 only, speaking enough
// HTTP/1.1 for the app's form request and the in-app web page. Every request
// is recorded (method, request target as sent, headers, body); the answer is
// chosen by the path of the target (the part before '?'), else the default.
// Each connection carries one exchange and is closed after the answer.
//
//   testsupport::FakeWebServer server;
//   server.route("/missing", testsupport::FakeWebServer::Answer::NotFound);
//   QString address = server.url("/s?q=");      // http://127.0.0.1:<port>/s?q=
//   ...
//   ASSERT_TRUE(server.waitForRequests(1));
//   server.requests()[0].target                  // "/s?q=A1B%202"
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct RecordedHttpRequest {
    QByteArray method;
    QByteArray target;                             // the request target exactly as it came
    QList<QPair<QByteArray, QByteArray>> headers;  // in order, names as sent
    QByteArray body;

    QByteArray path() const;                          // target before '?'
    bool hasHeader(const QByteArray& name) const;     // case-insensitive name
    QByteArray header(const QByteArray& name) const;  // first value, empty when absent
};

class FakeWebServer : public QObject {
    Q_OBJECT
public:
    enum class Answer {
        Ok,                // 200 with the page body (text/html)
        NotFound,          // 404 with a short body
        ServerError,       // 500 with a short body
        Redirect,          // 302 to the route's location
        RedirectLoop,      // 302 to the same target, for ever
        Unauthorized,      // 401 with a Basic challenge
        ProxyAuth,         // 407 with a Basic proxy challenge
        Late,              // 200 with the page body, 800 ms after the request
        SlowBody,          // 200 headers and the start of a long body, then nothing
        EndlessErrorBody,  // 500 with a chunked body whose chunks keep coming, for ever
        HugeErrorBody,     // 500 with a 100 MB body, sent as fast as the peer takes it
        SlowHeaders,       // a status line, then header bytes trickled for ever
        LateRedirect,      // 302 to the route's location, 600 ms after the request
        Stall,             // reads the request and never answers
        Close,             // reads the request and closes without a word
    };

    FakeWebServer();
    ~FakeWebServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by pathAndQuery (which should start with '/').
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;

    void setDefaultAnswer(Answer answer);
    // The answer for a path; for Redirect, location is the Location header.
    void route(const QByteArray& path, Answer answer, const QByteArray& location = {});
    // The body of 200 answers (default: a small HTML page).
    void setPage(const QByteArray& html);
    // A header line ("Name: value") added to every answer from now on.
    void addResponseHeader(const QByteArray& line);
    // A header line added to the answers for one path (those with a status
    // line of their own: Ok, NotFound, ServerError, redirects, Late), and the
    // page that path answers with instead of the common one.
    void addResponseHeader(const QByteArray& path, const QByteArray& line);
    void setPage(const QByteArray& path, const QByteArray& html);

    const std::vector<RecordedHttpRequest>& requests() const { return requests_; }
    // Pumps the event loop until at least count requests have come.
    bool waitForRequests(size_t count, int timeoutMs = 5000) const;
    void clearRequests() { requests_.clear(); }
    // Connections the peer has not closed yet.
    int openConnections() const;
    // Bytes of answer bodies handed to the system so far, over all connections.
    qint64 bodyBytesSent() const { return bodyBytesSent_; }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedHttpRequest& request);
    void writeAnswer(QTcpSocket* socket, const RecordedHttpRequest& request, const QByteArray& status,
                     const QByteArray& extra, const QByteArray& body);

    struct Route {
        Answer answer = Answer::Ok;
        QByteArray location;
    };
    // The answers that come late, slowly, endlessly or not at all; false for
    // the plain ones, which answer() writes at once.
    bool misbehave(QTcpSocket* socket, const RecordedHttpRequest& request, const Route& route);
    QTcpServer* server_ = nullptr;
    QMap<QTcpSocket*, QByteArray> pending_;
    QMap<QByteArray, Route> routes_;
    Answer defaultAnswer_ = Answer::Ok;
    QByteArray page_;
    QByteArray extraHeaders_;
    QMap<QByteArray, QByteArray> pathHeaders_;
    QMap<QByteArray, QByteArray> pathPages_;
    std::vector<RecordedHttpRequest> requests_;
    qint64 bodyBytesSent_ = 0;
    // Keeps writing to socket every intervalMs while it is connected: next()
    // gives the bytes (empty: stop). Body bytes count into bodyBytesSent_.
    void keepWriting(QTcpSocket* socket, int intervalMs, std::function<QByteArray()> next, bool body);
};

}  // namespace testsupport
