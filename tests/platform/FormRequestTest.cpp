// The HTTP form request against a web server in the test process: what goes
// out, which outcome gives which callback, and that exactly one callback
// comes and the request is released after it.
#include <gtest/gtest.h>

#include "support/QtPrint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"
#include "platform/foundation/Documents.h"
#include "platform/net/FormRequest.h"

namespace {

using testsupport::FakeWebServer;
using Answer = testsupport::FakeWebServer::Answer;

struct RecordingDelegate : net::FormRequestDelegate {
    int finished = 0;
    int failed = 0;
    int status = -1;
    QString error;
    QUrl url;
    int calls() const { return finished + failed; }
    void requestFinished(net::FormRequest* request) override
    {
        ++finished;
        status = request->responseStatusCode();
        url = request->url();
    }
    void requestFailed(net::FormRequest* request, const QString& text) override
    {
        ++failed;
        error = text;
        url = request->url();
    }
};

class FormRequestTest : public ::testing::Test {
protected:
    // The cookie store lives in the data folder beside the documents folder:
    // both in a temporary folder here.
    void SetUp() override
    {
        baseline_ = net::FormRequest::liveRequestCount();
        ASSERT_TRUE(dir_.isValid());
        foundation::setDocumentsFolder(QDir(dir_.path()).filePath(QStringLiteral("Documents")));
    }
    void TearDown() override
    {
        net::FormRequest::setTimeoutForTesting(0);
        foundation::setDocumentsFolder(QString());
    }

    // Starts a request for url and waits for its callback; then waits a
    // little longer, so that a second callback would be seen.
    void send(const QUrl& url, RecordingDelegate& delegate, int timeoutMs = 8000)
    {
        net::FormRequest* request = net::FormRequest::create(url);
        request->setDelegate(&delegate);
        request->startAsynchronous();
        EXPECT_EQ(delegate.calls(), 0) << "the callback comes on a later turn of the loop";
        ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate.calls() > 0; }, timeoutMs))
            << url.toString().toStdString();
        testsupport::pumpFor(150);
        EXPECT_EQ(delegate.calls(), 1) << url.toString().toStdString();
        EXPECT_EQ(net::FormRequest::liveRequestCount(), baseline_) << "released after its callback";
    }

    int baseline_ = 0;
    QTemporaryDir dir_;
    FakeWebServer server_;
};

TEST_F(FormRequestTest, SendsAnEmptyPostWithTheClientsHeaders)
{
    RecordingDelegate delegate;
    send(QUrl(server_.url("/s?wd=A1B%202&x=y")), delegate);
    ASSERT_EQ(server_.requests().size(), 1u);
    const auto& r = server_.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/s?wd=A1B%202&x=y");
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.hasHeader("Content-Type")) << r.header("Content-Type").constData();
    if (r.hasHeader("Content-Length")) {
        EXPECT_EQ(r.header("Content-Length"), "0");
    }
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip");
    // "<name> <version> (<model>; <system> <version>; <locale>)"
    const QString agent = QString::fromLatin1(r.header("User-Agent"));
    const QRegularExpression shape(QStringLiteral(R"(^scanpad \Q)" SCANPAD_VERSION R"(\E \(.+; .+ .*; [^;()]+\)$)"));
    EXPECT_TRUE(shape.match(agent).hasMatch()) << agent.toStdString();
    EXPECT_EQ(r.header("User-Agent"), net::FormRequest::userAgent());
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(delegate.status, 200);
}

TEST_F(FormRequestTest, AnyFinalResponseFinishesEverythingElseFails)
{
    server_.route("/missing", Answer::NotFound);
    server_.route("/broken", Answer::ServerError);
    server_.route("/moved", Answer::Redirect, "/landing");
    server_.route("/r1", Answer::Redirect, "/r2");
    server_.route("/r2", Answer::Redirect, "/r3");
    server_.route("/r3", Answer::Redirect, "/r4");
    server_.route("/r4", Answer::Redirect, "/r5");
    server_.route("/r5", Answer::Redirect, "/landing");
    server_.route("/loop", Answer::RedirectLoop);
    server_.route("/login", Answer::Unauthorized);
    server_.route("/proxy", Answer::ProxyAuth);
    server_.route("/hangup", Answer::Close);
    server_.route("/trickle", Answer::SlowBody);

    struct Case {
        const char* path;
        bool finished;
        int status;  // for finished ones
    };
    const Case cases[] = {
        {"/ok", true, 200},      {"/missing", true, 404}, {"/broken", true, 500}, {"/moved", true, 200},
        {"/r1", true, 200},       // five redirects are followed
        {"/trickle", true, 200},  // the body is not waited for
        {"/loop", false, 0},     {"/login", false, 0},    {"/proxy", false, 0},   {"/hangup", false, 0},
    };
    for (const auto& c : cases) {
        RecordingDelegate delegate;
        send(QUrl(server_.url(c.path)), delegate);
        EXPECT_EQ(delegate.finished, c.finished ? 1 : 0) << c.path;
        EXPECT_EQ(delegate.failed, c.finished ? 0 : 1) << c.path;
        if (c.finished) {
            EXPECT_EQ(delegate.status, c.status) << c.path;
        } else {
            EXPECT_FALSE(delegate.error.isEmpty()) << c.path;
        }
    }
    // The redirect chain reached its end; the loop was given up after the
    // sixth redirect (the first request and five more followed).
    size_t landings = 0;
    size_t loops = 0;
    for (const auto& r : server_.requests()) {
        landings += r.path() == "/landing";
        loops += r.path() == "/loop";
    }
    EXPECT_EQ(landings, 2u);
    EXPECT_EQ(loops, 6u);
    // The unread body of the trickling answer does not keep its connection.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return server_.openConnections() == 0; }, 3000));
}

TEST_F(FormRequestTest, AnErrorAnswerEndsTheRequestAtItsHeaders)
{
    // The body is never waited for, whatever the status: an endless or huge
    // body finishes the request as soon as its headers are in (well within
    // the 10 s time-out), and the connection is given up.
    server_.route("/endless", Answer::EndlessErrorBody);
    server_.route("/huge", Answer::HugeErrorBody);
    const char* paths[] = {"/endless", "/huge"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        RecordingDelegate delegate;
        send(QUrl(server_.url(path)), delegate, 5000);
        EXPECT_EQ(delegate.finished, 1);
        EXPECT_EQ(delegate.status, 500);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return server_.openConnections() == 0; }, 3000));
    }
    EXPECT_LT(server_.bodyBytesSent(), qint64(50) << 20) << "the huge body was not fetched";
}

TEST_F(FormRequestTest, TheTimeOutCountsFromTheStartOfTheRequest)
{
    // Headers that trickle for ever, and redirects that each come within the
    // time-out but not all of them together: the request fails at its time-out.
    server_.route("/slow-headers", Answer::SlowHeaders);    // a header byte every 100 ms
    server_.route("/hop1", Answer::LateRedirect, "/hop2");  // 600 ms each
    server_.route("/hop2", Answer::LateRedirect, "/hop3");
    server_.route("/hop3", Answer::LateRedirect, "/hop4");
    server_.route("/hop4", Answer::LateRedirect, "/ok");
    net::FormRequest::setTimeoutForTesting(1.0);
    const char* paths[] = {"/slow-headers", "/hop1"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        QElapsedTimer clock;
        clock.start();
        RecordingDelegate delegate;
        send(QUrl(server_.url(path)), delegate, 4000);
        EXPECT_EQ(delegate.failed, 1);
        EXPECT_GE(clock.elapsed(), 1000);
        EXPECT_LE(clock.elapsed(), 2000);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return server_.openConnections() == 0; }, 3000));
    }
}

TEST_F(FormRequestTest, FailsWhenNothingAnswers)
{
    // A port with no server on it.
    const quint16 closedPort = testsupport::FakeReceiver::closedPort();
    RecordingDelegate refused;
    send(QUrl(QStringLiteral("http://127.0.0.1:%1/s?q=1").arg(closedPort)), refused);
    EXPECT_EQ(refused.failed, 1);

    server_.route("/slow", Answer::Stall);
    net::FormRequest::setTimeoutForTesting(0.4);
    RecordingDelegate stalled;
    send(QUrl(server_.url("/slow")), stalled);
    EXPECT_EQ(stalled.failed, 1);
    EXPECT_EQ(server_.requests().size(), 1u) << "the request reached the server before the time-out";
}

TEST_F(FormRequestTest, AnAddressThatGivesNoRequestFailsWithoutTraffic)
{
    const QUrl addresses[] = {
        QUrl(),
        QUrl(QStringLiteral("127.0.0.1/s?q=1")),  // no scheme
        QUrl(QStringLiteral("ftp://127.0.0.1/x")),
        QUrl(QStringLiteral("http://")),
        QUrl(QStringLiteral("http://exa%20mple/"), QUrl::StrictMode),
    };
    for (const QUrl& url : addresses) {
        RecordingDelegate delegate;
        send(url, delegate);
        EXPECT_EQ(delegate.failed, 1) << url.toString().toStdString();
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(FormRequestTest, KeepsCookiesForTheRun)
{
    server_.addResponseHeader("Set-Cookie: session=abc123; Path=/");
    RecordingDelegate first;
    send(QUrl(server_.url("/a")), first);
    RecordingDelegate second;
    send(QUrl(server_.url("/b")), second);
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_TRUE(server_.requests()[1].header("Cookie").contains("session=abc123"));
}

TEST_F(FormRequestTest, CookiesWithAnExpiryAreKeptOnDiskSessionCookiesForTheRun)
{
    server_.addResponseHeader("/login", "Set-Cookie: session=s1; Path=/");
    server_.addResponseHeader("/login", "Set-Cookie: keep=k1; Max-Age=86400; Path=/");
    server_.addResponseHeader("/logout", "Set-Cookie: keep=gone; Max-Age=0; Path=/");
    RecordingDelegate login;
    send(QUrl(server_.url("/login")), login);
    RecordingDelegate next;
    send(QUrl(server_.url("/next")), next);
    ASSERT_EQ(server_.requests().size(), 2u);
    const QByteArray sent = server_.requests()[1].header("Cookie");
    EXPECT_TRUE(sent.contains("session=s1")) << sent.constData();
    EXPECT_TRUE(sent.contains("keep=k1")) << sent.constData();

    // On disk beside the documents folder, for the owner only.
    const QString file = QDir(dir_.path()).filePath(QStringLiteral("Library/cookies"));
    QFile cookies(file);
    ASSERT_TRUE(cookies.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray kept = cookies.readAll();
    cookies.close();
    EXPECT_TRUE(kept.contains("keep=k1")) << kept.constData();
    EXPECT_FALSE(kept.contains("session")) << kept.constData();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next run reads the file (another data folder, then this one again):
    // the cookie with an expiry comes back, the session cookie does not, and
    // a line that is no cookie costs nothing else.
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::Append));
    garbage.write("\x01\xff no cookie at all ;;; =\n");
    garbage.close();
    foundation::setDocumentsFolder(QDir(dir_.path()).filePath(QStringLiteral("Other/Documents")));
    RecordingDelegate elsewhere;
    send(QUrl(server_.url("/elsewhere")), elsewhere);
    foundation::setDocumentsFolder(QDir(dir_.path()).filePath(QStringLiteral("Documents")));
    RecordingDelegate again;
    send(QUrl(server_.url("/again")), again);
    ASSERT_EQ(server_.requests().size(), 4u);
    EXPECT_FALSE(server_.requests()[2].hasHeader("Cookie")) << "another data folder, other cookies";
    EXPECT_EQ(server_.requests()[3].header("Cookie"), "keep=k1");

    // A server that expires the cookie removes it from the disk too.
    RecordingDelegate logout;
    send(QUrl(server_.url("/logout")), logout);
    ASSERT_TRUE(cookies.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cookies.readAll().contains("keep=")) << "expired";
}

TEST_F(FormRequestTest, ADelegateThatIsGoneHearsNothing)
{
    static int callsAfterDeath = 0;
    struct CountingDelegate : net::FormRequestDelegate {
        void requestFinished(net::FormRequest*) override { ++callsAfterDeath; }
        void requestFailed(net::FormRequest*, const QString&) override { ++callsAfterDeath; }
    };
    server_.route("/slow", Answer::Stall);
    net::FormRequest::setTimeoutForTesting(0.3);

    const char* paths[] = {"/ok", "/slow"};
    for (const char* path : paths) {
        auto delegate = std::make_unique<CountingDelegate>();
        net::FormRequest* request = net::FormRequest::create(QUrl(server_.url(path)));
        request->setDelegate(delegate.get());
        request->startAsynchronous();
        delegate.reset();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return net::FormRequest::liveRequestCount() == baseline_; }))
            << path << ": the request is released all the same";
    }
    EXPECT_EQ(callsAfterDeath, 0);
}

}  // namespace
