// The exchange with the receiver program, driven through the real main
// screen against a fake receiver on 127.0.0.1.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include "delivery/ReceiverProtocol.h"
#include "settings/PassPhrase.h"
#include "settings/SystemSettings.h"
#include "platform/ui/AlertView.h"
#include "support/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "web/WebTestPrint.h"

using testsupport::FakeReceiver;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Answer = testsupport::FakeReceiver::Answer;

namespace {

// Shared by the app's config and the fake receiver, so the two agree unless a test queues another
// answer.
const QString kPhrase = QStringLiteral("Ab3!xY9#qW2$eR7");
const QByteArray kPassLine = "PASSWORD:Ab3!xY9#qW2$eR7\r\n";

// Compared as whole strings, so the punctuation counts: kVerifyFailed has a full-width comma where
// the other failure messages have an ASCII one.
const QString kSuccess = QStringLiteral("发送成功");
const QString kRetry = QStringLiteral("连接失败,请重试");
const QString kReconnect = QStringLiteral("连接失败,请重新连接");
const QString kVerifyFailed = QStringLiteral("验证失败，请重新验证");
const QString kServerError = QStringLiteral("服务器异常,请重新发送");
const QString kNothingYet = QStringLiteral("亲，请先点击‘添加参数’添加一个");

// Clears the environment variable before the app starts, so that the phrase under test is the one
// from the config text. The fixture calls this while initialising its app member, ahead of SetUp.
testsupport::AppHarnessOptions withPassPhrase()
{
    qunsetenv("SCANPAD_PASSPHRASE");
    testsupport::AppHarnessOptions options;
    options.config = "passphrase=" + kPhrase.toLatin1() + "\n";
    return options;
}

// Keeps the order of visibleAlerts, in which the top alert comes last; tests that expect two
// alerts rely on this.
QStringList alertMessages()
{
    QStringList messages;
    for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
        messages << alert->message();
    }
    return messages;
}

// Runs the real screen and a fake receiver in one event loop, so nothing is answered until a test
// pumps. With no answer queued the receiver accepts both the pass phrase and the data line; queued
// answers are used up one per line received.
class ExchangeTest : public ::testing::Test {
protected:
    testsupport::AppHarness app{withPassPhrase()};
    // Bound to the screen that app owns, so app has to be declared first.
    BarcodeViewController& s = app.screen();
    FakeReceiver receiver{kPhrase};

    void SetUp() override
    {
        // Selects delivery to the receiver program and points it at the fake one, whose port is
        // known once it has been constructed. Tests of bad addresses overwrite these fields
        // afterwards.
        s.modes.isTcpOrHttp = 1;
        s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
        s.modes.computer.currPort = receiver.portText();
    }
    // The time-out is set through a free function and outlives the fixture, so a test that
    // shortens it would change the ones after it. TearDown runs even when an ASSERT ended the test
    // early.
    void TearDown() override { receiver::setExchangeTimeout(receiver::kDefaultExchangeTimeout); }

    // A walk of a fixed text and a key: handed to the delivery within the start.
    void walk(const QString& fixedText = QStringLiteral("42"))
    {
        s.modes.computer.contentArray = {QStringLiteral("固定数据"), QStringLiteral("TAB")};
        s.modes.computer.fixTextArray = {{QStringLiteral("1"), fixedText}};
        // The lists were replaced directly, so their generation is raised by hand along with them.
        ++s.modes.computer.listGeneration;
        s.setMethod();
    }
    // The data line that walk() leads to: the text in braces, then the TAB entry as [9], so "43"
    // gives {43}[9] and CR LF. It does not escape braces inside the text; a test with such a text
    // has to spell out its line.
    static QByteArray lineOf(const QString& fixedText = QStringLiteral("42"))
    {
        return (QStringLiteral("{") + fixedText + QStringLiteral("}[9]\r\n")).toUtf8();
    }
    // Waits for at least this many visible alerts, so a test still compares alertMessages() to
    // rule out extra ones. Alerts left from an earlier walk count too and would end the wait at
    // once; dismiss them first.
    bool waitForAlerts(int count, int ms = 5000)
    {
        return pumpUntil([&] { return int(ui::AlertView::visibleAlerts().size()) >= count; }, ms);
    }
    bool hudHidden() const { return s.hudView->isHidden(); }
    // Leaves an open, verified connection and no alerts, the starting point for tests of an idle
    // connection. A failed ASSERT here ends this helper, not the calling test.
    void deliverOnce()
    {
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        ASSERT_EQ(alertMessages(), QStringList{kSuccess});
        app.dismissAllAlerts();
    }
};

}  // namespace

TEST_F(ExchangeTest, NewConnectionSendsPassPhraseThenDataLine)
{
    walk(QStringLiteral("货号 A{1}"));
    // Still running, because the replies need the event loop, which has not been pumped since
    // walk() began.
    EXPECT_TRUE(s.deliveryRunning);
    ASSERT_TRUE(waitForAlerts(1));

    // Braces inside the text are replaced by marks, which keeps them apart from the pair that
    // encloses it.
    const QByteArray line = "{货号 A/*LB*/1/*RB*/}[9]\r\n";
    EXPECT_EQ(receiver.received(), kPassLine + line);
    // 9 bytes of "PASSWORD:", 15 of the phrase and 2 of CR LF.
    EXPECT_EQ(receiver.lines().value(0).size(), 26);
    ui::AlertView* alert = ui::AlertView::topAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("消息提示"));
    EXPECT_EQ(alert->message(), kSuccess);
    EXPECT_EQ(alert->tag(), 10);
    // The success alert reports back to the screen, whereas the refusal alerts checked further
    // down have no delegate.
    EXPECT_EQ(alert->delegate(), static_cast<ui::AlertViewDelegate*>(&s));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(s.deliveryRunning);
    EXPECT_EQ(s.verSuc, 1);
    EXPECT_EQ(s.socketLink, 1);
    EXPECT_TRUE(s.tcpSocket->isConnected());
    EXPECT_TRUE(app.logContains(QStringLiteral("----进入验证----")));
}

// Verification belongs to the connection: as long as it stays open, the pass phrase is not sent a
// second time.
TEST_F(ExchangeTest, SecondWalkOnTheOpenConnectionSendsTheDataLineAlone)
{
    deliverOnce();
    walk(QStringLiteral("43"));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + lineOf(QStringLiteral("43")));
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, OnlyTheFirstThreeBytesOfAReplyCount)
{
    // Split, trickled, or with bytes behind the code that are no UTF-8: each
    // walk gets exactly its own confirmation, and the receiver every line once.
    struct Case {
        const char* what;
        Answer toPassPhrase;
        Answer toDataLine;
    };
    // "1010" still counts as 101 and "1021 thanks" as 102. The cut sequences end in the middle of
    // a UTF-8 character, so decoding the whole reply before reading its code could spoil an
    // accepted answer.
    const Case cases[] = {
        {"more digits", Answer::reply("1010\r\n"), Answer::reply("1021 thanks\r\n")},
        {"102, then CR LF", Answer::reply("101\r\n"), Answer::inPieces({"102", "\r\n"}, 50)},
        {"10, then 2 CR LF", Answer::reply("101\r\n"), Answer::inPieces({"10", "2\r\n"}, 50)},
        {"102 trickled", Answer::reply("101\r\n"), Answer::trickle("102\r\n")},
        {"101 trickled", Answer::trickle("101\r\n"), Answer::reply("102\r\n")},
        {"101, then CR LF", Answer::inPieces({"101", "\r\n"}, 50), Answer::reply("102\r\n")},
        {"long tails in pieces", Answer::inPieces({"101", " welcome,", " friend\r\n"}, 40),
         Answer::inPieces({"1", "02 ok", "\r\n"}, 40)},
        {"102 ff fe", Answer::reply("101\r\n"), Answer::reply(QByteArray("102\xff\xfe\r\n"))},
        {"102, cut check mark", Answer::reply("101\r\n"), Answer::reply(QByteArray("102 \xe2\x9c"))},
        {"102 ok, cut sequence", Answer::reply("101\r\n"), Answer::reply(QByteArray("102 ok \xc3\r\n"))},
        {"101, cut check mark", Answer::reply(QByteArray("101 \xe2\x9c\r\n")), Answer::reply("102\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the connection of the previous case, so that this case's first queued answer
        // meets a new pass phrase line.
        if (s.tcpSocket->isConnected()) {
            s.setAgain();
        }
        // The receiver's counts run on through the cases, so the checks below compare with their
        // values from here.
        const int connectionsBefore = receiver.connectionCount();
        const qsizetype linesBefore = receiver.lines().size();
        receiver.queue(c.toPassPhrase);
        const QString texts[] = {QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")};
        // One answer for each of the three walks, after the one for the pass phrase.
        for (int i = 0; i < 3; ++i) {
            receiver.queue(c.toDataLine);
        }
        // One walk right after the other: a reply's tail may come after the
        // next line has gone out.
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            walk(text);
            ASSERT_TRUE(waitForAlerts(1));
            EXPECT_EQ(alertMessages(), QStringList{kSuccess});
            app.dismissAllAlerts();
        }
        pumpFor(300);  // the last tails come in; nothing more may happen
        EXPECT_TRUE(alertMessages().isEmpty());
        // A tail mistaken for a reply would confirm a line too early or refuse it; a lost
        // confirmation would show as a missing or repeated line.
        EXPECT_EQ(receiver.lines().mid(linesBefore),
                  (QList<QByteArray>{kPassLine, lineOf(texts[0]), lineOf(texts[1]), lineOf(texts[2])}));
        EXPECT_EQ(receiver.connectionCount(), connectionsBefore + 1);
        EXPECT_TRUE(s.tcpSocket->isConnected());
        app.dismissAllAlerts();
    }
}

// Input that arrives while no reply is awaited has to be dropped before the next line goes out.
TEST_F(ExchangeTest, BytesThatCameUnaskedAreNoReplyToTheNextLine)
{
    struct Case {
        const char* what;
        QByteArray unasked;
        Answer toDataLine;
        QString message;
    };
    // The first and last cases would show success if the stale 102 were taken as the reply, since
    // the real answer is 103. In the second, a kept "10" joined to "102" would read as 101, which
    // is a refusal for a data line.
    const Case cases[] = {
        {"a whole confirmation", "102\r\n", Answer::reply("103\r\n"), kServerError},
        {"two bytes", "10", Answer::reply("102\r\n"), kSuccess},
        {"a line without its end", "102 late", Answer::reply("103\r\n"), kServerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliverOnce();
        receiver.sendRaw(c.unasked);
        // Lets the stray bytes reach the app before the next walk; they must not raise an alert by
        // themselves.
        pumpFor(150);
        EXPECT_TRUE(alertMessages().isEmpty());
        receiver.queue(c.toDataLine);
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        // Gives a wrongly raised second alert time to appear before the exact comparison.
        pumpFor(150);
        EXPECT_EQ(alertMessages(), QStringList{c.message});
        app.dismissAllAlerts();
    }
    // Neither the stray bytes nor the refusals close the connection, so the three cases share one.
    EXPECT_EQ(receiver.connectionCount(), 1);
}

// A send during the wait for a confirmation is held back, not dropped, unlike a send while the
// connection is still opening.
TEST_F(ExchangeTest, AResendWhileAConfirmationIsAwaitedGoesOutAfterIt)
{
    receiver.queueReply("101\r\n");
    receiver.queue(Answer::inPieces({QByteArray(), "102\r\n"}, 400));  // the 102 comes late
    walk();
    // Both lines are out and the 102 is still pending, which is the state the resend has to meet.
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 2; }));
    EXPECT_FALSE(hudHidden());  // the overlay covers the wait for the 102 as well
    s.sendTcpSocketData();      // the resend button (called: the overlay keeps taps from it)
    // Shorter than the 400 given to the late reply, so the count below is taken while the first
    // line is still unanswered.
    pumpFor(150);
    EXPECT_EQ(receiver.lines().size(), 2) << "the second line waits for the first reply";
    ASSERT_TRUE(pumpUntil([&] { return alertMessages().size() == 2; }));
    // Each of the two lines earned its own success alert.
    EXPECT_EQ(alertMessages(), (QStringList{kSuccess, kSuccess}));
    EXPECT_EQ(receiver.lines(), (QList<QByteArray>{kPassLine, lineOf(), lineOf()}));
}

// Here the pass phrase line goes unanswered; SilenceAfter101EndsInAReadTimeOut covers the data
// line.
TEST_F(ExchangeTest, ASilentReceiverFailsFiveSecondsAfterTheLine)
{
    // The real time-out on the real event loop: not before 5 s, soon after.
    receiver.queue(Answer::silence());
    QElapsedTimer clock;
    // Started before the walk, so the measured time includes connecting and cannot fall short of
    // the time-out itself.
    clock.start();
    walk();
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 1; }));
    // Waits longer than the upper limit below, so that a slow time-out is reported with its
    // measured time.
    ASSERT_TRUE(waitForAlerts(1, 9000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 5000);
    EXPECT_LE(elapsed, 6500);
    EXPECT_EQ(alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(s.tcpSocket->isConnected());
    EXPECT_TRUE(hudHidden());
}

TEST_F(ExchangeTest, AFloodingReceiverIsCutOffAndMemoryStaysBounded)
{
    deliverOnce();
    // 256 MiB, sent over an idle connection.
    receiver.flood(qint64(256) << 20);  // far more than any reply
    ASSERT_TRUE(waitForAlerts(1, 10000));
    EXPECT_EQ(alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(s.tcpSocket->isConnected());
    // What the app holds may pass the limit by one byte at most, however much is on its way.
    EXPECT_LE(s.tcpSocket->peakBufferedBytes(), receiver::kWaitingBytesLimit + 1);
    // Under 64 of the 256 MiB left the receiver, so the sending was stopped early by the closed
    // connection and not by running out.
    EXPECT_LT(receiver.floodedBytes(), qint64(64) << 20);
    app.dismissAllAlerts();

    // The next walk connects anew and is delivered.
    walk(QStringLiteral("after"));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    // A new connection starts unverified, so the pass phrase goes out again ahead of the line.
    EXPECT_TRUE(receiver.received().endsWith(kPassLine + lineOf(QStringLiteral("after"))));
}

// The same code means different things to different lines: 101 accepts the pass phrase and 102 the
// data line.
TEST_F(ExchangeTest, RefusedPassPhraseLeavesTheConnectionOpenAndUnverified)
{
    receiver.queueReply("102\r\n");  // a data-line code is no answer to the pass phrase
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kVerifyFailed});
    EXPECT_EQ(ui::AlertView::topAlert()->delegate(), nullptr);
    // The data line is held back until the pass phrase has been accepted.
    EXPECT_EQ(receiver.received(), kPassLine);
    EXPECT_TRUE(s.tcpSocket->isConnected());
    EXPECT_EQ(s.verSuc, 0);
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(s.deliveryRunning);
    app.dismissAllAlerts();

    // The resend proves the phone again on the same connection.
    s.sendTcpSocketData();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    // The refused phrase, the phrase again, then the data line once.
    EXPECT_EQ(receiver.received(), kPassLine + kPassLine + lineOf());
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, RefusedDataLineLeavesTheConnectionVerified)
{
    struct Case {
        const char* what;
        QByteArray reply;
    };
    const Case cases[] = {
        {"pass-phrase code", "101\r\n"},
        {"other code", "500 busy\r\n"},
        {"invalid UTF-8", QByteArray("\xff\xfe\xfd\r\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receiver.queueReply("101\r\n");
        receiver.queueReply(c.reply);
        // Reset by hand so that the 1 expected below comes from this case's own exchange.
        s.verSuc = 0;
        if (s.tcpSocket->isConnected()) {
            // The queued 101 is meant for a pass phrase line, which goes out only on a new
            // connection.
            s.setAgain();
        }
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(alertMessages(), QStringList{kServerError});
        EXPECT_EQ(ui::AlertView::topAlert()->delegate(), nullptr);
        EXPECT_TRUE(s.tcpSocket->isConnected());
        EXPECT_EQ(s.verSuc, 1);
        EXPECT_FALSE(s.deliveryRunning);
        app.dismissAllAlerts();

        // The resend sends the same line alone.
        const QByteArray before = receiver.received();
        s.sendTcpSocketData();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(alertMessages(), QStringList{kSuccess});
        EXPECT_EQ(receiver.received().mid(before.size()), lineOf());
        app.dismissAllAlerts();
    }
}

TEST_F(ExchangeTest, AReplyShorterThanItsCodeWaitsUntilTheTimeOut)
{
    // 0.4 seconds keeps the cases short; the alert wait of 3000 ms leaves ample room beyond it.
    receiver::setExchangeTimeout(0.4);
    struct Case {
        const char* what;
        std::vector<Answer> answers;  // to the lines the receiver gets
        QByteArray sent;              // those lines
        QString message;
    };
    // Every case queues as many answers as the app will send lines, so none is left over for the
    // next case. The last differs in its outcome: three bytes are enough to judge, so it is
    // refused without a time-out.
    const Case cases[] = {
        {"two bytes to the pass phrase", {Answer::reply("10")}, kPassLine, kRetry},
        {"two bytes to the data line", {Answer::reply("101\r\n"), Answer::reply("OK")}, kPassLine + lineOf(), kRetry},
        {"two bytes, then the receiver closes", {Answer::replyThenClose("10")}, kPassLine, kRetry},
        // Three bytes are a code, text or not.
        {"bytes that are no text", {Answer::reply(QByteArray("\xff\xfe\xfd\xfc", 4))}, kPassLine, kVerifyFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (s.tcpSocket->isConnected()) {
            s.setAgain();
        }
        const QByteArray before = receiver.received();
        for (const Answer& a : c.answers) {
            receiver.queue(a);
        }
        walk();
        ASSERT_TRUE(waitForAlerts(1, 3000));
        EXPECT_EQ(alertMessages(), QStringList{c.message});
        EXPECT_EQ(receiver.received().mid(before.size()), c.sent);
        EXPECT_TRUE(hudHidden());
        EXPECT_FALSE(s.deliveryRunning);
        app.dismissAllAlerts();
    }
}

// The close after the confirmation is a separate event: it adds a failure alert but does not take
// back the success.
TEST_F(ExchangeTest, SuccessThenReceiverCloseShowsBothAlertsAndNextWalkStartsAnew)
{
    receiver.queueReply("101\r\n");
    receiver.queue(Answer::replyThenClose("102\r\n"));
    walk();
    ASSERT_TRUE(waitForAlerts(2));
    EXPECT_EQ(alertMessages(), (QStringList{kSuccess, kRetry}));  // the failure on top
    EXPECT_FALSE(s.tcpSocket->isConnected());
    EXPECT_TRUE(hudHidden());
    app.dismissAllAlerts();

    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + kPassLine + lineOf());
}

// No delivery is running here, yet the lost connection is still reported.
TEST_F(ExchangeTest, ReceiverClosingAnIdleConnectionShowsTheFailure)
{
    deliverOnce();
    receiver.closeAll();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(s.tcpSocket->isConnected());
}

TEST_F(ExchangeTest, SilenceAfter101EndsInAReadTimeOut)
{
    receiver::setExchangeTimeout(0.3);
    receiver.queueReply("101\r\n");
    receiver.queue(Answer::silence());
    walk();
    ASSERT_TRUE(waitForAlerts(1, 3000));
    EXPECT_EQ(alertMessages(), QStringList{kRetry});
    // The data line went out once; the time-out does not send it again.
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
    EXPECT_FALSE(s.tcpSocket->isConnected());
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(s.deliveryRunning);
}

TEST_F(ExchangeTest, FailedConnectionsShowRetry)
{
    struct Case {
        const char* what;
        QString host;
        QString port;
    };
    // The top-level name "invalid" is reserved and does not resolve, so the second case fails in
    // the name lookup and the first in the connect.
    const Case cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), QString::number(FakeReceiver::closedPort())},
        {"not resolved", QStringLiteral("receiver.invalid"), QStringLiteral("9000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.modes.computer.ipStr = c.host;
        s.modes.computer.currPort = c.port;
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(alertMessages(), QStringList{kRetry});
        // Set even though the connection failed; it stays 0 when there was nothing to send.
        EXPECT_EQ(s.socketLink, 1);
        EXPECT_TRUE(hudHidden());
        EXPECT_FALSE(s.deliveryRunning);
        app.dismissAllAlerts();
    }
    EXPECT_EQ(receiver.connectionCount(), 0);
}

TEST_F(ExchangeTest, ConnectThatCannotStartShowsReconnect)
{
    // Set by hand in place of a walk, because without a line the resend would ask for parameters
    // instead of connecting.
    s.socketData = QString::fromUtf8(lineOf());
    // An empty host and an absent one must behave alike.
    const std::optional<QString> hosts[] = {QString(), std::nullopt};
    for (const auto& host : hosts) {
        s.modes.computer.ipStr = host;
        // Shown on purpose, so that finding it hidden below proves the failed send hid it.
        s.hudView->setHidden(false);
        s.sendTcpSocketData();
        ASSERT_EQ(alertMessages(), QStringList{kReconnect});  // at once, no callback needed
        EXPECT_TRUE(hudHidden());
        EXPECT_EQ(s.socketLink, 1);
        EXPECT_FALSE(s.tcpSocket->isConnecting());
        app.dismissAllAlerts();
    }
    // No late callback may add a second alert for the same failure.
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
}

// Letters after the digits are ignored and the number is cut to 16 bits: with port 50000 the text
// is "115536xyz", and 115536 - 65536 is 50000 again.
TEST_F(ExchangeTest, PortTextIsTakenModulo65536)
{
    s.modes.computer.currPort = QString::number(receiver.port() + 65536) + QStringLiteral("xyz");
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, ClearWhileConnectedClosesSilentlyAndResendConnectsAgain)
{
    deliverOnce();
    s.setAgain();
    EXPECT_FALSE(s.tcpSocket->isConnected());
    // The receiver has to see the close as well, not just the app's own state.
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());

    s.sendTcpSocketData();  // the resend button
    EXPECT_TRUE(hudHidden());  // none before the connection opens
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    // Clearing kept the last line, so the resend could deliver it, but the new connection had to
    // be verified again.
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + kPassLine + lineOf());
}

// A clear closes an open connection but does not cancel one that is being opened.
TEST_F(ExchangeTest, ClearWhileConnectingLetsTheAttemptGoOn)
{
    s.socketData = QString::fromUtf8(lineOf());
    s.sendTcpSocketData();
    ASSERT_TRUE(s.tcpSocket->isConnecting());
    s.setAgain();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
    app.dismissAllAlerts();

    // A failing attempt after a clear shows nothing.
    s.setAgain();
    s.modes.computer.currPort = QString::number(FakeReceiver::closedPort());
    s.sendTcpSocketData();
    // Makes sure the clear below falls within the attempt, since a refusal is reported through the
    // event loop.
    ASSERT_TRUE(s.tcpSocket->isConnecting());
    s.setAgain();
    ASSERT_TRUE(pumpUntil([&] { return !s.tcpSocket->isConnecting(); }));
    // A late failure alert would turn up in this time.
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());
}

// The second send is dropped rather than queued: one connection, one line and one alert.
TEST_F(ExchangeTest, SendWhileConnectingIsIgnored)
{
    s.socketData = QString::fromUtf8(lineOf());
    s.sendTcpSocketData();
    ASSERT_TRUE(s.tcpSocket->isConnecting());
    // Ensures that the "pending" entry found below comes from the second send.
    app.clearLog();
    s.sendTcpSocketData();
    EXPECT_TRUE(app.logContains(QStringLiteral("pending")));
    ASSERT_TRUE(waitForAlerts(1));
    pumpFor(200);
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 1);
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
}

TEST_F(ExchangeTest, ResendBeforeAnyWalkAsksForParameters)
{
    ASSERT_FALSE(s.socketData.has_value());
    s.sendTcpSocketData();
    EXPECT_EQ(alertMessages(), QStringList{kNothingYet});
    // Still 0, so the send stopped before it tried to connect.
    EXPECT_EQ(s.socketLink, 0);
    pumpFor(100);
    EXPECT_EQ(receiver.connectionCount(), 0);
    app.dismissAllAlerts();
    // A null string counts as no data line, just like an empty optional.
    s.socketData = QString();
    s.sendTcpSocketData();
    EXPECT_EQ(alertMessages(), QStringList{kNothingYet});
}

// One refusal and one success, so the log lines of both outcomes are searched.
TEST_F(ExchangeTest, PassPhraseNeverReachesTheLog)
{
    receiver.queueReply("103\r\n");  // refused once
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    app.dismissAllAlerts();
    s.sendTcpSocketData();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    // With an empty log the loop below would pass without checking a line.
    ASSERT_FALSE(app.logLines().isEmpty());
    for (const QString& line : app.logLines()) {
        EXPECT_FALSE(line.contains(kPhrase)) << line.toStdString();
    }
}

// Builds its own harness, since the fixture's app starts with a valid phrase.
TEST(ExchangeConfig, BadConfiguredPassPhraseLeavesTheBuiltInOneOnTheWire)
{
    qunsetenv("SCANPAD_PASSPHRASE");
    testsupport::AppHarnessOptions options;
    options.config = "passphrase=too short\n";
    // Wraps the construction of the app, so that what it prints while starting is caught; the
    // rejected value must not be repeated there.
    testing::internal::CaptureStderr();
    testsupport::AppHarness app(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("too short"), std::string::npos) << err;
    const QString phrase = settings::systemSettings().passPhrase;
    ASSERT_TRUE(settings::isValidPassPhrase(phrase));

    // Built with the phrase the app settled on, so a success shows that this phrase is also the
    // one sent.
    FakeReceiver receiver(phrase);
    BarcodeViewController& s = app.screen();
    s.modes.isTcpOrHttp = 1;
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.currPort = receiver.portText();
    s.socketData = QStringLiteral("{1}\r\n");
    s.sendTcpSocketData();
    ASSERT_TRUE(pumpUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), receiver::passPhraseLine(phrase) + "{1}\r\n");
}
