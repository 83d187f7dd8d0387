// Web delivery on the real main screen: a web-mode walk builds the address,
// shows it, sends it to a web server in the test process and reports the
// outcome; the resend button sends the last built address again.
#include <gtest/gtest.h>

#include "WebTestPrint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>

#include "support/AppHarness.h"
#include "support/ChildProcesses.h"
#include "support/EventLoop.h"
#include "support/FakeWebServer.h"
#include "platform/net/FormRequest.h"

namespace {

using testsupport::AppHarness;
using testsupport::FakeWebServer;
using Answer = testsupport::FakeWebServer::Answer;

// Expected when a resend is refused, either because the list is empty or because no address has
// been built yet.
const QString kNoParameter = QStringLiteral("亲，请先点击‘添加参数’添加一个");
const QString kSent = QStringLiteral("发送成功了");
const QString kNotSent = QStringLiteral("发送失败了");

// GoogleTest builds a new fixture for each test, so the server's routes and recorded requests
// start afresh there. Loops and blocks inside one test share the server, and their request counts
// add up unless cleared.
class WebDeliveryTest : public ::testing::Test {
protected:
    // The live request count is static and shared by the whole process, so the tests compare it
    // with its value at the start instead of with zero.
    void SetUp() override { baseline_ = net::FormRequest::liveRequestCount(); }
    // The override is static too and would outlast the test. The ten-second test depends on the
    // real time-out being in force again.
    void TearDown() override { net::FormRequest::setTimeoutForTesting(0); }

    // Web mode on base, with one fixed parameter for each text. The open-page
    // switch is off: the page needs the browser engine, which these tests
    // leave out.
    static void prepare(AppHarness& app, const QString& base, const QStringList& fixedTexts)
    {
        // The mode is chosen before the parameters are added, since they have to land in the web
        // list; the size check below confirms it.
        app.chooseWebMode();
        app.web().switchWeb()->setOn(false);
        // A walk builds its address on ipStr. The info text starts as the bare base and is
        // replaced by the built address.
        app.web().setIpStr(base);
        app.web().setInfo(base);
        for (const QString& text : fixedTexts) {
            app.addFixedParameter(text);
        }
        ASSERT_EQ(app.web().contentArray().size(), fixedTexts.size());
        // waitForOutcome takes any visible alert as a sign of the outcome, so one left over from
        // the preparation would end the wait too early.
        ASSERT_TRUE(app.alerts().empty());
    }

    // Waits for the delivery's outcome: the request's callback has run.
    bool waitForOutcome(AppHarness& app)
    {
        // Both conditions count: the alert must be up and the request gone. Pumping the event loop
        // also lets the server in this process answer. After 8000 ms without an outcome the result
        // is false. An alert still open from an earlier delivery would meet the first condition,
        // so tests dismiss it before a resend.
        return testsupport::pumpUntil(
            [&] { return !app.alerts().empty() && net::FormRequest::liveRequestCount() == baseline_; }, 8000);
    }

    int baseline_ = 0;
    // As a fixture member the server outlives the AppHarness that is local to each test body.
    FakeWebServer server_;
};

TEST_F(WebDeliveryTest, AWalkSendsTheEscapedAddressAndShowsItUnescaped)
{
    struct Case {
        const char* name;
        QStringList texts;
        QByteArray target;  // as it reaches the server
        QString shown;      // info and realUrl, after the base address
    };
    // Blanks, quotes, angle brackets and the percent sign are escaped, and Chinese text goes out
    // as escaped UTF-8, three bytes for each of these characters. The ampersand is left alone, so
    // a parameter value can add a query field of its own.
    const Case cases[] = {
        {"blank", {"A1", "B 2"}, "/s?wd=A1B%202", "A1B 2"},
        {"query field", {"1&lang=zh"}, "/s?wd=1&lang=zh", "1&lang=zh"},
        {"chinese", {"条码", "扫描"}, "/s?wd=%E6%9D%A1%E7%A0%81%E6%89%AB%E6%8F%8F", "条码扫描"},
        {"unsafe characters", {"<\"%>"}, "/s?wd=%3C%22%25%3E", "<\"%>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count of one request checked below would include those of earlier
        // cases.
        server_.clearRequests();
        AppHarness app;
        BarcodeViewController& screen = app.screen();
        prepare(app, server_.url("/s?wd="), c.texts);

        app.tapStart();  // fixed parameters only: the walk ends within the tap
        const QString built = server_.url("/s?wd=") + c.shown;
        // No event has been processed since the tap, so the request is still under way here and
        // the overlay and the running flag can be checked.
        EXPECT_EQ(screen.realUrl, built);
        EXPECT_EQ(app.web().info(), built);
        EXPECT_FALSE(screen.hudView->isHidden()) << "the busy overlay covers the screen while the request runs";
        EXPECT_TRUE(screen.deliveryRunning);

        ASSERT_TRUE(waitForOutcome(app));
        ASSERT_EQ(server_.requests().size(), 1u);
        EXPECT_EQ(server_.requests()[0].method, "POST");
        EXPECT_EQ(server_.requests()[0].target, c.target);
        EXPECT_TRUE(screen.hudView->isHidden());
        EXPECT_FALSE(screen.deliveryRunning);

        ASSERT_EQ(app.alerts().size(), 1u);
        ui::AlertView* alert = app.topAlert();
        EXPECT_EQ(alert->title(), QStringLiteral("消息提示"));
        EXPECT_EQ(alert->message(), kSent);
        EXPECT_EQ(alert->tag(), 10);
        // The success alert reports its button to the screen, unlike the failure alert, which has
        // no delegate.
        EXPECT_EQ(alert->delegate(), &screen);
        EXPECT_EQ(alert->translationX(), 0);
        EXPECT_EQ(alert->translationY(), 10);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    }
}

TEST_F(WebDeliveryTest, ManualValuesAndKeyParametersOfAStoredList)
{
    AppHarness app;
    BarcodeViewController& screen = app.screen();
    app.chooseWebMode();
    app.web().setIpStr(server_.url("/k?v="));
    // A stored list may hold key names; they take their turn but add nothing.
    app.web().setContentArray({QStringLiteral("手动数据"), QStringLiteral("ENTER"), QStringLiteral("固定数据"),
                               QStringLiteral("TAB"), QStringLiteral("手动数据")});
    // The key "1" means the first fixed parameter, not the first list entry: here it belongs to
    // the third entry.
    app.web().setFixTextArray({{QStringLiteral("1"), QStringLiteral("-f-")}});

    // The start stops at the first prompt. Confirming that runs through ENTER, the fixed text and
    // TAB to the second prompt, and confirming the second ends the walk. The values join to "m 1"
    // + "-f-" + "m2".
    app.tapStart();
    app.confirmPrompt(QStringLiteral("m 1"));
    app.confirmPrompt(QStringLiteral("m2"));
    EXPECT_EQ(screen.realUrl, server_.url("/k?v=m 1-f-m2"));
    ASSERT_TRUE(waitForOutcome(app));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/k?v=m%201-f-m2");
    EXPECT_EQ(app.topAlert()->message(), kSent);
}

TEST_F(WebDeliveryTest, EveryFinalResponseIsSuccessEveryFailureIsReported)
{
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, so a
        // later connection to that port finds no listener and fails.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    server_.route("/missing", Answer::NotFound);
    server_.route("/broken", Answer::ServerError);
    server_.route("/slow", Answer::Stall);
    server_.route("/loop", Answer::RedirectLoop);
    server_.route("/login", Answer::Unauthorized);
    // The shortened time-out keeps the stalled case quick, well within the 8 seconds of
    // waitForOutcome.
    net::FormRequest::setTimeoutForTesting(0.4);

    struct Case {
        QString base;
        QString message;
    };
    // A not-found or server-error answer still counts as sent, because the server gave a final
    // response. A stall, a refused connection, a redirect loop, a demand for login and a text that
    // is no address count as failures.
    const Case cases[] = {
        {server_.url("/missing?q="), kSent},
        {server_.url("/broken?q="), kSent},
        {server_.url("/slow?q="), kNotSent},
        {QStringLiteral("http://127.0.0.1:%1/?q=").arg(closedPort), kNotSent},
        {server_.url("/loop?q="), kNotSent},
        {server_.url("/login?q="), kNotSent},
        {QStringLiteral("no address at all "), kNotSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        AppHarness app;
        BarcodeViewController& screen = app.screen();
        prepare(app, c.base, {QStringLiteral("x")});
        // The loop is on: only a success may lead to the next walk.
        app.web().setRepeat(1);
        app.tapStart();
        ASSERT_TRUE(waitForOutcome(app));
        ASSERT_EQ(app.alerts().size(), 1u);
        ui::AlertView* alert = app.topAlert();
        EXPECT_EQ(alert->title(), QStringLiteral("消息提示"));
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
        EXPECT_TRUE(screen.hudView->isHidden());
        EXPECT_FALSE(screen.deliveryRunning);
        // Without a delegate, pressing the button tells the screen nothing, so no next walk can
        // follow from it even with the loop on.
        if (c.message == kNotSent) {
            EXPECT_EQ(alert->delegate(), nullptr) << "a failure ends the loop";
            EXPECT_EQ(alert->tag(), 0);
        }
        EXPECT_EQ(screen.realUrl, c.base + QStringLiteral("x")) << "kept for the resend button";
    }
}

TEST_F(WebDeliveryTest, ASilentServerFailsTenSecondsAfterTheSend)
{
    // The real time-out on the real event loop: not before 10 s, soon after.
    server_.route("/silent", Answer::Stall);
    AppHarness app;
    prepare(app, server_.url("/silent?q="), {QStringLiteral("x")});
    QElapsedTimer clock;
    // The clock starts before the tap, so the measured time includes the whole time-out and the
    // lower bound of 10 s can be strict.
    clock.start();
    app.tapStart();
    // Once the request has reached the server, the failure that follows comes from the missing
    // answer and not from a failed connection.
    ASSERT_TRUE(server_.waitForRequests(1));
    // The wait is longer than the upper bound below, so an alert that is somewhat late fails there
    // with its measured time.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 14000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 10000);
    EXPECT_LE(elapsed, 11500);
    EXPECT_EQ(app.topAlert()->message(), kNotSent);
    EXPECT_TRUE(app.screen().hudView->isHidden());
}

TEST_F(WebDeliveryTest, AnErrorAnswerWithAnEndlessBodyIsADelivery)
{
    // The overlay, which takes every touch, goes as soon as the answer's
    // headers are in.
    server_.route("/endless", Answer::EndlessErrorBody);
    AppHarness app;
    prepare(app, server_.url("/endless?q="), {QStringLiteral("x")});
    app.tapStart();
    EXPECT_FALSE(app.screen().hudView->isHidden());
    // This waits for the alert alone and not for the request count, since the body never ends and
    // the outcome must not depend on its end.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 5000));
    EXPECT_EQ(app.topAlert()->message(), kSent);
    EXPECT_TRUE(app.screen().hudView->isHidden());
    EXPECT_FALSE(app.screen().deliveryRunning);
}

TEST_F(WebDeliveryTest, TheCookiesOfAnAnswerGoWithTheNextDeliveryWithoutTheBrowserEngine)
{
    // The first cookie has no lifetime and is a session cookie; the second lasts 86400 seconds,
    // one day. That is why the check of the stored file looks for the second one.
    server_.addResponseHeader("/set", "Set-Cookie: visit=v1; Path=/");
    server_.addResponseHeader("/set", "Set-Cookie: keep=k1; Max-Age=86400; Path=/; HttpOnly");
    AppHarness app;
    prepare(app, server_.url("/set?q="), {QStringLiteral("x")});
    app.tapStart();
    ASSERT_TRUE(waitForOutcome(app));
    app.dismissAllAlerts();
    app.web().sendDataAgain();
    ASSERT_TRUE(waitForOutcome(app));
    ASSERT_EQ(server_.requests().size(), 2u);
    // The first request must carry no cookie, which shows that the ones in the second came from
    // the first answer.
    EXPECT_FALSE(server_.requests()[0].hasHeader("Cookie"));
    // The two cookies are looked for separately, so their order in the header does not matter.
    const QByteArray sent = server_.requests()[1].header("Cookie");
    EXPECT_TRUE(sent.contains("visit=v1") && sent.contains("keep=k1")) << sent.constData();

    // Kept in the data folder beside the documents folder; never logged.
    QFile kept(QDir(app.documentsFolder()).filePath(QStringLiteral("../Library/cookies")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("keep=k1"));
    // The mask keeps the read and write bits of group and others; an empty result means that
    // neither can read or change the cookie file.
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The search is for the cookie values, not their names, so a log line may still mention a
    // name.
    for (const QString& line : app.logLines()) {
        EXPECT_FALSE(line.contains(QLatin1String("k1")) || line.contains(QLatin1String("v1"))) << line.toStdString();
    }
    // Cookies alone start no browser engine.
    EXPECT_EQ(testsupport::browserEngineProcesses(), 0);
}

TEST_F(WebDeliveryTest, ResendSendsTheLastBuiltAddressUnchanged)
{
    AppHarness app;
    BarcodeViewController& screen = app.screen();
    prepare(app, server_.url("/old?q="), {QStringLiteral("v 1")});
    app.tapStart();
    ASSERT_TRUE(waitForOutcome(app));
    app.dismissAllAlerts();

    // Another base address is saved, a parameter is added: the resend still
    // sends the address of the last walk.
    screen.saveMethod(3, server_.url("/new?q="));
    app.addFixedParameter(QStringLiteral("w"));
    ASSERT_TRUE(app.alerts().empty());
    // The resend takes realUrl as the last walk left it, so neither the new base nor the added
    // parameter has any effect until another walk runs.
    app.web().sendDataAgain();
    EXPECT_FALSE(screen.hudView->isHidden());
    ASSERT_TRUE(waitForOutcome(app));
    ASSERT_EQ(server_.requests().size(), 2u);
    // The blank is escaped again on this send, while realUrl keeps the plain blank, as checked
    // below. Storing the escaped form would turn %20 into %2520 on a resend.
    EXPECT_EQ(server_.requests()[1].target, "/old?q=v%201");
    EXPECT_EQ(app.topAlert()->message(), kSent);
    EXPECT_EQ(screen.realUrl, server_.url("/old?q=v 1"));
}

TEST_F(WebDeliveryTest, ResendIsRefusedAfterClearAndBeforeAnyBuild)
{
    {
        SCOPED_TRACE("after clear");
        AppHarness app;
        prepare(app, server_.url("/c?q="), {QStringLiteral("x")});
        app.tapStart();
        ASSERT_TRUE(waitForOutcome(app));
        app.dismissAllAlerts();
        // Clearing empties the list, and an empty list is enough to refuse a resend even though a
        // walk has already delivered an address.
        app.screen().setAgain();
        ASSERT_TRUE(app.web().contentArray().isEmpty());
        app.web().sendDataAgain();
        ASSERT_EQ(app.alerts().size(), 1u);
        EXPECT_EQ(app.topAlert()->message(), kNoParameter);
        EXPECT_TRUE(app.screen().hudView->isHidden());
        // The pause gives a request sent by mistake time to arrive, so the unchanged count means
        // something. The one request is that of the walk above.
        testsupport::pumpFor(200);
        EXPECT_EQ(server_.requests().size(), 1u);
    }
    {
        SCOPED_TRACE("before any build in this run");
        AppHarness app;
        // Address and list as the settings files give them back at launch.
        app.chooseWebMode();
        app.web().setIpStr(server_.url("/b?q="));
        // Address and list are both filled, so the missing built address is the one thing left
        // that can cause the refusal.
        app.web().setContentArray({QStringLiteral("手动数据")});
        app.web().sendDataAgain();
        ASSERT_EQ(app.alerts().size(), 1u);
        EXPECT_EQ(app.topAlert()->message(), kNoParameter);
        EXPECT_EQ(app.topAlert()->delegate(), nullptr);
        EXPECT_FALSE(app.screen().deliveryRunning);
        testsupport::pumpFor(200);
        // Still one, because the server is shared with the block above and this app has sent
        // nothing.
        EXPECT_EQ(server_.requests().size(), 1u);
    }
}

TEST_F(WebDeliveryTest, AScreenThatIsGoneHearsNothingOfItsRequest)
{
    server_.route("/slow", Answer::Stall);
    // The short time-out bounds how long the stalled request can stay alive after its screen is
    // gone.
    net::FormRequest::setTimeoutForTesting(0.3);
    {
        AppHarness app;
        prepare(app, server_.url("/slow?q="), {QStringLiteral("x")});
        app.tapStart();
        // The request must have reached the server before the block ends; otherwise the app might
        // go before anything was out.
        ASSERT_TRUE(server_.waitForRequests(1));
        EXPECT_EQ(net::FormRequest::liveRequestCount(), baseline_ + 1);
    }  // the app goes while its request is still out
    // The static count can still be read without an app. Its return to the baseline shows that the
    // request has ended, so the alert check after it comes late enough to catch an unwanted
    // report.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return net::FormRequest::liveRequestCount() == baseline_; }));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

}  // namespace
