// The web delivery as an object of its own: a web-mode set, a recording
// presenter in place of the screen, and a web server in the test process as
// the peer. The built address is shown unescaped and sent escaped; the
// resend button sends the last built address again.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "delivery/Messages.h"
#include "delivery/WebDelivery.h"
#include "platform/foundation/Documents.h"
#include "platform/net/FormRequest.h"
#include "support/ChildProcesses.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"
#include "support/LogRecorder.h"
#include "support/QtPrint.h"
#include "support/RecordingPresenter.h"

namespace {

using testsupport::FakeWebServer;
using Answer = testsupport::FakeWebServer::Answer;

const QString kNoParameter = delivery::messages::kAddParameterFirst;
const QString kSent = delivery::messages::kSentToWeb;
const QString kNotSent = delivery::messages::kWebNotSent;

class WebDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count is shared by the whole process, so tests compare with the number found here
        // and not with zero.
        baseline_ = net::FormRequest::liveRequestCount();
        // The cookie store lives in the data folder beside the documents folder.
        ASSERT_TRUE(dir_.isValid());
        // A subfolder, so that the data folder beside it also lies inside the temporary folder and
        // goes away with it.
        documents_ = QDir(dir_.path()).filePath(QStringLiteral("Documents"));
        QDir().mkpath(documents_);
        foundation::setDocumentsFolder(documents_);
    }
    void TearDown() override
    {
        // The delivery goes first, while the time-out and the folder it ran with are still in
        // force. Both are process-wide settings and would otherwise carry over into the next test.
        delivery_.reset();
        net::FormRequest::setTimeoutForTesting(0);
        foundation::setDocumentsFolder(QString());
    }

    // A finished walk on base, with one fixed parameter for each text.
    void prepare(const QString& base, const QStringList& fixedTexts)
    {
        web_.ipStr = base;
        web_.info = base;
        QStringList list;
        for (qsizetype i = 0; i < fixedTexts.size(); ++i) {
            list << QStringLiteral("固定数据");
        }
        web_.replaceList(list);
        // One value for each parameter, in the same order; with unequal counts deliver() would
        // refuse the set.
        web_.messArray = fixedTexts;
    }
    // Waits for the delivery's outcome: the request's callback has run.
    bool waitForOutcome(int ms = 8000)
    {
        // Both conditions are needed: the alert shows that the outcome was reported, the count
        // that the request object is gone too. An alert left from an earlier delivery would
        // already meet the first one, so callers empty the presenter before sending again.
        return testsupport::pumpUntil(
            [&] { return !presenter_.alerts.empty() && net::FormRequest::liveRequestCount() == baseline_; }, ms);
    }

    QTemporaryDir dir_;
    QString documents_;
    int baseline_ = 0;
    FakeWebServer server_;
    settings::ParameterSet web_;
    testsupport::RecordingPresenter presenter_;
    // Declared last because it is built from web_ and presenter_: members are constructed in
    // declaration order and destroyed in reverse, so both outlive the delivery.
    std::unique_ptr<delivery::WebDelivery> delivery_ = std::make_unique<delivery::WebDelivery>(web_, presenter_);
};

}  // namespace

TEST_F(WebDeliveryTest, AWalkSendsTheEscapedAddressAndShowsItUnescaped)
{
    struct Case {
        const char* name;
        QStringList texts;
        QByteArray target;  // as it reaches the server
        QString shown;      // info and realUrl, after the base address
    };
    // The "&" and "=" of a captured text stay as they are, so "1&lang=zh" reaches the server as a
    // second query field. A "%" becomes %25, and each of the Chinese characters becomes three
    // escaped UTF-8 bytes.
    const Case cases[] = {
        {"blank", {"A1", "B 2"}, "/s?wd=A1B%202", "A1B 2"},
        {"query field", {"1&lang=zh"}, "/s?wd=1&lang=zh", "1&lang=zh"},
        {"chinese", {"条码", "扫描"}, "/s?wd=%E6%9D%A1%E7%A0%81%E6%89%AB%E6%8F%8F", "条码扫描"},
        {"unsafe characters", {"<\"%>"}, "/s?wd=%3C%22%25%3E", "<\"%>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.clearRequests();
        // Assigned in place, since the delivery keeps working with this same presenter object.
        presenter_ = {};
        prepare(server_.url("/s?wd="), c.texts);

        // deliver() returns before the answer is in. The checks up to waitForOutcome() see the
        // state while the request is out, as no event has been processed yet.
        ASSERT_TRUE(delivery_->deliver());
        const QString built = server_.url("/s?wd=") + c.shown;
        EXPECT_EQ(delivery_->realUrl(), built);
        EXPECT_EQ(web_.info, built);
        EXPECT_EQ(presenter_.reloads, std::vector<settings::Mode>{settings::Mode::Web})
            << "the table shows the address";
        EXPECT_TRUE(presenter_.busy) << "the busy overlay covers the screen while the request runs";
        EXPECT_TRUE(delivery_->deliveryRunning());

        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(server_.requests().size(), 1u);
        EXPECT_EQ(server_.requests()[0].method, "POST");
        EXPECT_EQ(server_.requests()[0].target, c.target);
        EXPECT_FALSE(presenter_.busy);
        EXPECT_FALSE(delivery_->deliveryRunning());
        // Exactly one alert for each delivery; a second one would be a second outcome for the same
        // request.
        ASSERT_EQ(presenter_.alerts.size(), 1u);
        EXPECT_EQ(presenter_.alerts[0].message, kSent);
        EXPECT_TRUE(presenter_.alerts[0].success);

        // The page opens on the address as shown.
        delivery_->loadWebViews();
        EXPECT_EQ(presenter_.pages, QStringList{built});
    }
}

TEST_F(WebDeliveryTest, KeyParametersOfAStoredListAddNothing)
{
    web_.ipStr = server_.url("/k?v=");
    // Filled by hand, because prepare() makes lists of fixed parameters only.
    web_.replaceList({QStringLiteral("手动数据"), QStringLiteral("ENTER"), QStringLiteral("固定数据"),
                      QStringLiteral("TAB"), QStringLiteral("手动数据")});
    // The values of ENTER and TAB keep the two lists equally long but stay out of the address: "m
    // 1", "-f-" and "m2" join to "m 1-f-m2", and the blank is sent as %20.
    web_.messArray = {QStringLiteral("m 1"), QStringLiteral("ENTER"), QStringLiteral("-f-"), QStringLiteral("TAB"),
                      QStringLiteral("m2")};
    ASSERT_TRUE(delivery_->deliver());
    EXPECT_EQ(delivery_->realUrl(), server_.url("/k?v=m 1-f-m2"));
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/k?v=m%201-f-m2");
    EXPECT_EQ(presenter_.alertMessages(), QStringList{kSent});
}

TEST_F(WebDeliveryTest, ValuesOutOfStepAreNeverSent)
{
    testsupport::LogRecorder log;
    prepare(server_.url("/s?q="), {QStringLiteral("a")});
    // Two values now stand against one parameter. The refusal comes before anything is built, so
    // there is no address for a resend either.
    web_.messArray.append(QStringLiteral("stray"));
    EXPECT_FALSE(delivery_->deliver());
    EXPECT_FALSE(delivery_->deliveryRunning());
    EXPECT_FALSE(delivery_->realUrl().has_value());
    EXPECT_FALSE(presenter_.busy);
    // A request sent by mistake would reach the server only once events are processed, so the loop
    // runs a little before the count is checked.
    testsupport::pumpFor(100);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(log.contains("---linkHttp: 1 parameters, 2 values: out of step, nothing sent"));
}

TEST_F(WebDeliveryTest, EveryFinalResponseIsSuccessEveryFailureIsReported)
{
    const quint16 closedPort = testsupport::FakeReceiver::closedPort();
    server_.route("/missing", Answer::NotFound);
    server_.route("/broken", Answer::ServerError);
    server_.route("/slow", Answer::Stall);
    server_.route("/loop", Answer::RedirectLoop);
    server_.route("/login", Answer::Unauthorized);
    // Short enough to make the stalled route fail quickly, yet well within the wait of
    // waitForOutcome().
    net::FormRequest::setTimeoutForTesting(0.4);

    struct Case {
        QString base;
        QString message;
    };
    // An answer such as "not found" or "server error" proves that the address reached the server
    // and counts as sent. A stall, a closed port, a redirect loop, a demand for a login and a text
    // that is no address count as not sent.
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
        presenter_ = {};
        prepare(c.base, {QStringLiteral("x")});
        // True even for the cases that fail later, the unusable address included: failures are
        // reported through the alert, not through this result.
        ASSERT_TRUE(delivery_->deliver());
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(presenter_.alerts.size(), 1u);
        EXPECT_EQ(presenter_.alerts[0].message, c.message);
        // Only the success alert can lead to the next walk or the page.
        EXPECT_EQ(presenter_.alerts[0].success, c.message == kSent);
        EXPECT_FALSE(presenter_.busy);
        EXPECT_FALSE(delivery_->deliveryRunning());
        EXPECT_EQ(delivery_->realUrl(), c.base + QStringLiteral("x")) << "kept for the resend button";
    }
}

TEST_F(WebDeliveryTest, ASilentServerFailsTenSecondsAfterTheSend)
{
    // The real time-out on the real event loop: not before 10 s, soon after.
    server_.route("/silent", Answer::Stall);
    prepare(server_.url("/silent?q="), {QStringLiteral("x")});
    QElapsedTimer clock;
    // Started before the send, so the measured time can't come out shorter than the request's own.
    clock.start();
    ASSERT_TRUE(delivery_->deliver());
    // The request has arrived, so what runs out is the wait for an answer and not the attempt to
    // connect.
    ASSERT_TRUE(server_.waitForRequests(1));
    // The limit lies above the 11500 ms allowed below, so an alert that comes somewhat late fails
    // with its measured time.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !presenter_.alerts.empty(); }, 14000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 10000);
    EXPECT_LE(elapsed, 11500);
    EXPECT_EQ(presenter_.alertMessages(), QStringList{kNotSent});
    EXPECT_FALSE(presenter_.busy);
}

TEST_F(WebDeliveryTest, AnErrorAnswerWithAnEndlessBodyIsADelivery)
{
    // The overlay, which takes every touch, goes as soon as the answer's
    // headers are in.
    server_.route("/endless", Answer::EndlessErrorBody);
    prepare(server_.url("/endless?q="), {QStringLiteral("x")});
    ASSERT_TRUE(delivery_->deliver());
    EXPECT_TRUE(presenter_.busy);
    // The 5 s limit is shorter than the 10 s time-out. Since the body never ends, an alert within
    // it can only come from the headers. The wait is for the alert alone, not for the request to
    // be gone.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !presenter_.alerts.empty(); }, 5000));
    EXPECT_EQ(presenter_.alertMessages(), QStringList{kSent});
    EXPECT_FALSE(presenter_.busy);
    EXPECT_FALSE(delivery_->deliveryRunning());
}

TEST_F(WebDeliveryTest, TheCookiesOfAnAnswerGoWithTheNextDeliveryWithoutTheBrowserEngine)
{
    testsupport::LogRecorder log;
    // One cookie without a lifetime and one that lasts a day. Both have the path "/", so they
    // apply to the second request; only the lasting one is looked for in the file below.
    server_.addResponseHeader("/set", "Set-Cookie: visit=v1; Path=/");
    server_.addResponseHeader("/set", "Set-Cookie: keep=k1; Max-Age=86400; Path=/; HttpOnly");
    prepare(server_.url("/set?q="), {QStringLiteral("x")});
    ASSERT_TRUE(delivery_->deliver());
    ASSERT_TRUE(waitForOutcome());
    // Without this the first delivery's alert would still be there when the second wait begins.
    presenter_.dismissAll();
    delivery_->sendHttpData();  // the resend button
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_FALSE(server_.requests()[0].hasHeader("Cookie"));
    const QByteArray sent = server_.requests()[1].header("Cookie");
    // Checked one by one, so the order of the cookies in the header doesn't matter.
    EXPECT_TRUE(sent.contains("visit=v1") && sent.contains("keep=k1")) << sent.constData();

    // Kept in the data folder beside the documents folder; never logged.
    QFile kept(QDir(documents_).filePath(QStringLiteral("../Library/cookies")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("keep=k1"));
    // None of the group and other bits may be set: the file holds cookie values and is for its
    // owner alone.
    EXPECT_EQ(kept.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // An empty log would let the loop below pass without having checked a line.
    ASSERT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) {
        // Looks for the values only; the names of the cookies may appear in the log.
        EXPECT_FALSE(line.contains(QLatin1String("k1")) || line.contains(QLatin1String("v1"))) << line.toStdString();
    }
    // Cookies alone start no browser engine.
    EXPECT_EQ(testsupport::browserEngineProcesses(), 0);
}

TEST_F(WebDeliveryTest, ResendSendsTheLastBuiltAddressUnchanged)
{
    prepare(server_.url("/old?q="), {QStringLiteral("v 1")});
    ASSERT_TRUE(delivery_->deliver());
    ASSERT_TRUE(waitForOutcome());
    presenter_.dismissAll();

    // Another base address is saved, a parameter is added: the resend still
    // sends the address of the last walk.
    web_.ipStr = server_.url("/new?q=");
    web_.info = web_.ipStr;
    web_.appendParameter(QStringLiteral("固定数据"));
    // Stored under "2" because the texts of fixed parameters are numbered from 1 and the added one
    // is the second.
    web_.fixTextArray.insert(QStringLiteral("2"), QStringLiteral("w"));
    delivery_->sendHttpData();
    EXPECT_TRUE(presenter_.busy);
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(server_.requests().size(), 2u);
    // The kept address is the unescaped one and is escaped anew for each send, so the blank is
    // again %20 and not an escaped escape.
    EXPECT_EQ(server_.requests()[1].target, "/old?q=v%201");
    EXPECT_EQ(presenter_.alertMessages(), QStringList{kSent});
    EXPECT_EQ(delivery_->realUrl(), server_.url("/old?q=v 1"));
}

TEST_F(WebDeliveryTest, ResendIsRefusedAfterClearAndBeforeAnyBuild)
{
    {
        SCOPED_TRACE("after clear");
        prepare(server_.url("/c?q="), {QStringLiteral("x")});
        ASSERT_TRUE(delivery_->deliver());
        ASSERT_TRUE(waitForOutcome());
        presenter_.dismissAll();
        // An address from the delivery above exists at this point, so the refusal comes from the
        // emptied list.
        web_.clearList();  // as the clear button does
        delivery_->sendHttpData();
        // The alert is there at once, without any event processed, because no request is started.
        ASSERT_EQ(presenter_.alerts.size(), 1u);
        EXPECT_EQ(presenter_.alerts[0].message, kNoParameter);
        EXPECT_FALSE(presenter_.busy);
        testsupport::pumpFor(200);
        EXPECT_EQ(server_.requests().size(), 1u);
    }
    {
        SCOPED_TRACE("before any build in this run");
        presenter_ = {};
        // The reverse of the block above: address and list are both filled, but this delivery has
        // never built an address, so there is nothing to send again.
        settings::ParameterSet launched;  // address and list as the settings files give them back
        launched.ipStr = server_.url("/b?q=");
        launched.replaceList({QStringLiteral("手动数据")});
        delivery::WebDelivery fresh(launched, presenter_);
        fresh.sendHttpData();
        ASSERT_EQ(presenter_.alerts.size(), 1u);
        EXPECT_EQ(presenter_.alerts[0].message, kNoParameter);
        EXPECT_FALSE(presenter_.alerts[0].success);
        EXPECT_FALSE(fresh.deliveryRunning());
        testsupport::pumpFor(200);
        // Still the single request of the first block, as both blocks share one server.
        EXPECT_EQ(server_.requests().size(), 1u);
    }
}

TEST_F(WebDeliveryTest, ADeliveryThatIsGoneHearsNothingOfItsRequest)
{
    server_.route("/slow", Answer::Stall);
    // Lets the abandoned request end by itself soon, which the wait for the baseline count relies
    // on.
    net::FormRequest::setTimeoutForTesting(0.3);
    prepare(server_.url("/slow?q="), {QStringLiteral("x")});
    ASSERT_TRUE(delivery_->deliver());
    // Makes sure that the request is really out before its delivery is destroyed; otherwise the
    // test could pass without a pending answer.
    ASSERT_TRUE(server_.waitForRequests(1));
    EXPECT_EQ(net::FormRequest::liveRequestCount(), baseline_ + 1);
    delivery_.reset();  // the delivery (with its screen) goes while its request is still out
    // The request outlives the delivery and runs into its time-out. Its callback must then reach
    // neither the destroyed object nor the presenter, which is still alive here and would record
    // an alert.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return net::FormRequest::liveRequestCount() == baseline_; }));
    EXPECT_TRUE(presenter_.alerts.empty());
}
