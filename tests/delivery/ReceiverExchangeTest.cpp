// The exchange with the receiver program as an object of its own: a
// computer-mode set, a recording presenter in place of the screen, and a
// fake receiver on 127.0.0.1 as the peer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include "delivery/Messages.h"
#include "delivery/ReceiverExchange.h"
#include "settings/PassPhrase.h"
#include "settings/SystemSettings.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/LogRecorder.h"
#include "support/QtPrint.h"
#include "support/RecordingPresenter.h"
#include "support/ScopedConfig.h"

using testsupport::FakeReceiver;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Answer = testsupport::FakeReceiver::Answer;
namespace messages = delivery::messages;

namespace {

const QString kPhrase = QStringLiteral("Ab3!xY9#qW2$eR7");
// Spelled out as a literal instead of being built from kPhrase, so the bytes on the wire are
// checked independently; the two constants must be changed together.
const QByteArray kPassLine = "PASSWORD:Ab3!xY9#qW2$eR7\r\n";

const QString kSuccess = messages::kSentToReceiver;
const QString kRetry = messages::kConnectionFailed;
const QString kReconnect = messages::kConnectionCannotStart;
const QString kVerifyFailed = messages::kPassPhraseRefused;
const QString kServerError = messages::kDataLineRefused;
const QString kNothingYet = messages::kAddParameterFirst;

QByteArray passPhraseConfig()
{
    // Clears the variable for the whole test process, so a value from the calling shell cannot
    // take the place of the configured phrase.
    qunsetenv("SCANPAD_PASSPHRASE");
    return "passphrase=" + kPhrase.toLatin1() + "\n";
}

// Joins the exchange to a fake receiver through one parameter set. Member order matters: config
// comes first so that the phrase is in place before the exchange and the receiver are built, and
// the receiver, declared last, is destroyed first. The exchange is built before SetUp fills in the
// address, and tests change the address later, so it has to read the set when it connects.
class ExchangeTest : public ::testing::Test {
protected:
    testsupport::ScopedConfig config{passPhraseConfig()};
    testsupport::LogRecorder log;
    settings::ParameterSet computer;
    testsupport::RecordingPresenter presenter;
    delivery::ReceiverExchange exchange{computer, presenter};
    FakeReceiver receiver{kPhrase};

    void SetUp() override
    {
        computer.ipStr = QStringLiteral("127.0.0.1");
        computer.currPort = receiver.portText();
    }
    // The time-out is set through a free function and outlives the fixture. Restoring it here also
    // covers a test that shortened it and then left early on a failed ASSERT; the five-second test
    // depends on the default.
    void TearDown() override { receiver::setExchangeTimeout(receiver::kDefaultExchangeTimeout); }

    // A walk of a fixed text and a key, handed over as the walk does.
    void walk(const QString& fixedText = QStringLiteral("42"))
    {
        computer.contentArray = {QStringLiteral("固定数据"), QStringLiteral("TAB")};
        computer.messArray = {fixedText, QStringLiteral("TAB")};
        // A failed ASSERT here leaves just this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(exchange.deliver());
    }
    // The line expected for walk() with the same text: "42" gives {42}[9] and CR LF, 9 being the
    // code of TAB. The text is not escaped, so pass none with braces, brackets or line breaks.
    static QByteArray lineOf(const QString& fixedText = QStringLiteral("42"))
    {
        return (QStringLiteral("{") + fixedText + QStringLiteral("}[9]\r\n")).toUtf8();
    }
    // Runs the event loop until at least count alerts are up. Alerts of an earlier delivery count
    // too, so call dismissAll between deliveries or the wait ends at once. More alerts than asked
    // for also pass, which is why the tests compare the exact list afterwards.
    bool waitForAlerts(int count, int ms = 5000)
    {
        return pumpUntil([&] { return int(presenter.alerts.size()) >= count; }, ms);
    }
    bool hudHidden() const { return !presenter.busy; }
    // Brings the exchange to an open, verified connection with no alert left. Nothing is queued,
    // so the receiver's default answers accept both the pass phrase and the line.
    void deliverOnce()
    {
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        ASSERT_EQ(presenter.alertMessages(), QStringList{kSuccess});
        presenter.dismissAll();
    }
};

}  // namespace

TEST_F(ExchangeTest, ValuesOutOfStepAreNeverSent)
{
    computer.contentArray = {QStringLiteral("拍摄条码"), QStringLiteral("TAB")};
    computer.messArray = {QStringLiteral("42")};
    EXPECT_FALSE(exchange.deliver());
    EXPECT_FALSE(exchange.deliveryRunning());
    // The refused line is not kept either, so the resend button has nothing to send.
    EXPECT_FALSE(exchange.socketData().has_value());
    EXPECT_TRUE(hudHidden());
    // Connecting needs the event loop, so a connection started by mistake would show up only after
    // it has run.
    pumpFor(100);
    EXPECT_EQ(receiver.connectionCount(), 0);
    EXPECT_TRUE(log.contains("---linkSocket: 2 parameters, 1 values: out of step, nothing sent"));
}

TEST_F(ExchangeTest, NewConnectionSendsPassPhraseThenDataLine)
{
    walk(QStringLiteral("货号 A{1}"));
    EXPECT_TRUE(exchange.deliveryRunning());
    ASSERT_TRUE(waitForAlerts(1));

    const QByteArray line = "{货号 A/*LB*/1/*RB*/}[9]\r\n";
    EXPECT_EQ(receiver.received(), kPassLine + line);
    // 9 bytes of "PASSWORD:", 15 of the phrase and 2 of CR LF make 26.
    EXPECT_EQ(receiver.lines().value(0).size(), 26);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].message, kSuccess);
    EXPECT_TRUE(presenter.alerts[0].success);
    // The line stays for the resend button and shows as the current settings,
    // which the table shows again once the reply is in.
    EXPECT_EQ(exchange.socketData(), QString::fromUtf8(line));
    EXPECT_EQ(computer.info, QString::fromUtf8(line));
    EXPECT_EQ(presenter.reloads, (std::vector<settings::Mode>{settings::Mode::Computer, settings::Mode::Computer}));
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(exchange.deliveryRunning());
    // verSuc records that the receiver accepted the pass phrase on this connection; it stays 0
    // after a refusal.
    EXPECT_EQ(exchange.verSuc(), 1);
    EXPECT_EQ(exchange.socketLink(), 1);
    EXPECT_TRUE(exchange.tcpSocket()->isConnected());
    EXPECT_TRUE(log.contains(QStringLiteral("----进入验证----")));
}

TEST_F(ExchangeTest, SecondWalkOnTheOpenConnectionSendsTheDataLineAlone)
{
    deliverOnce();
    walk(QStringLiteral("43"));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    // The pass phrase appears once: a verified connection is reused without proving the app again.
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
    // In "10, then 2 CR LF" the exchange has to hold two bytes for about 50 ms until the 2
    // completes the code 102. In "102, then CR LF" the alert comes at the 102, so the next line
    // may go out before the CR LF arrives; counted towards the next reply, those bytes would make
    // its code CR LF 1 and turn a success into a refusal.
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
        // Drops the previous case's connection, so that this case starts with the pass phrase and
        // uses toPassPhrase.
        if (exchange.tcpSocket()->isConnected()) {
            exchange.setAgain();
        }
        // The receiver's counts run on through the loop, so each case is measured from where the
        // last one ended.
        const int connectionsBefore = receiver.connectionCount();
        const qsizetype linesBefore = receiver.lines().size();
        // Answers are used up in the order queued, one for each line received: first the one for
        // the pass phrase, then three for the data lines.
        receiver.queue(c.toPassPhrase);
        const QString texts[] = {QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")};
        for (int i = 0; i < 3; ++i) {
            receiver.queue(c.toDataLine);
        }
        // One walk right after the other: a reply's tail may come after the
        // next line has gone out.
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            walk(text);
            ASSERT_TRUE(waitForAlerts(1));
            EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
            presenter.dismissAll();
        }
        pumpFor(300);  // the last tails come in; nothing more may happen
        EXPECT_TRUE(presenter.alertMessages().isEmpty());
        EXPECT_EQ(receiver.lines().mid(linesBefore),
                  (QList<QByteArray>{kPassLine, lineOf(texts[0]), lineOf(texts[1]), lineOf(texts[2])}));
        EXPECT_EQ(receiver.connectionCount(), connectionsBefore + 1);
        EXPECT_TRUE(exchange.tcpSocket()->isConnected());
        presenter.dismissAll();
    }
}

TEST_F(ExchangeTest, BytesThatCameUnaskedAreNoReplyToTheNextLine)
{
    struct Case {
        const char* what;
        QByteArray unasked;
        Answer toDataLine;
        QString message;
    };
    // Each real reply is chosen so that kept bytes would change the result. A leftover 102 would
    // turn the 103 into a success; a leftover "10" before "102" would read as 101, which refuses a
    // data line.
    const Case cases[] = {
        {"a whole confirmation", "102\r\n", Answer::reply("103\r\n"), kServerError},
        {"two bytes", "10", Answer::reply("102\r\n"), kSuccess},
        {"a line without its end", "102 late", Answer::reply("103\r\n"), kServerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliverOnce();
        receiver.sendRaw(c.unasked);
        // Lets the unasked bytes arrive before the next line goes out; after it they would count
        // as its reply.
        pumpFor(150);
        EXPECT_TRUE(presenter.alertMessages().isEmpty());
        receiver.queue(c.toDataLine);
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        // Gives a wrong second alert time to appear before the list is compared.
        pumpFor(150);
        EXPECT_EQ(presenter.alertMessages(), QStringList{c.message});
        presenter.dismissAll();
    }
    // The cases share one connection, since a refused data line does not close it.
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, AResendWhileAConfirmationIsAwaitedGoesOutAfterIt)
{
    receiver.queueReply("101\r\n");
    // The empty first piece puts the 400 ms pause ahead of the whole reply.
    receiver.queue(Answer::inPieces({QByteArray(), "102\r\n"}, 400));  // the 102 comes late
    walk();
    // Two lines are the pass phrase and the data line, so the exchange is now waiting for the 102.
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 2; }));
    EXPECT_FALSE(hudHidden());     // the overlay covers the wait for the 102 as well
    exchange.sendTcpSocketData();  // the resend button (called: the overlay keeps taps from it)
    // 150 ms stays well inside the 400 ms pause; a line sent without waiting would have arrived by
    // now.
    pumpFor(150);
    EXPECT_EQ(receiver.lines().size(), 2) << "the second line waits for the first reply";
    ASSERT_TRUE(pumpUntil([&] { return presenter.alertMessages().size() == 2; }));
    EXPECT_EQ(presenter.alertMessages(), (QStringList{kSuccess, kSuccess}));
    // The waiting resend is sent once the first reply is in, on the same connection and without a
    // second pass phrase.
    EXPECT_EQ(receiver.lines(), (QList<QByteArray>{kPassLine, lineOf(), lineOf()}));
}

TEST_F(ExchangeTest, ASilentReceiverFailsFiveSecondsAfterTheLine)
{
    // The real time-out on the real event loop: not before 5 s, soon after.
    receiver.queue(Answer::silence());
    QElapsedTimer clock;
    // Started before the walk, so the time to connect is included: it can lengthen the measured
    // time but not shorten it, and the lower bound of 5000 ms stays valid.
    clock.start();
    walk();
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 1; }));
    // The helper's own limit of 5 s would run out at about the same moment as the time-out under
    // test, hence 9 s.
    ASSERT_TRUE(waitForAlerts(1, 9000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 5000);
    EXPECT_LE(elapsed, 6500);
    EXPECT_EQ(presenter.alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
    EXPECT_TRUE(hudHidden());
}

TEST_F(ExchangeTest, AFloodingReceiverIsCutOffAndMemoryStaysBounded)
{
    deliverOnce();
    // 256 shifted left by 20 is 268,435,456 bytes, or 256 MiB.
    receiver.flood(qint64(256) << 20);  // far more than any reply
    ASSERT_TRUE(waitForAlerts(1, 10000));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
    // One byte over the limit is allowed, which is enough to notice that the limit has been
    // passed.
    EXPECT_LE(exchange.tcpSocket()->peakBufferedBytes(), receiver::kWaitingBytesLimit + 1);
    // Less than a quarter of the flood, 64 MiB, may leave the receiver. This shows that the cut
    // stops the sender as well, with room for what the system's socket buffers take in.
    EXPECT_LT(receiver.floodedBytes(), qint64(64) << 20);
    presenter.dismissAll();

    // The next walk connects anew and is delivered.
    walk(QStringLiteral("after"));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    EXPECT_TRUE(receiver.received().endsWith(kPassLine + lineOf(QStringLiteral("after"))));
}

TEST_F(ExchangeTest, RefusedPassPhraseLeavesTheConnectionOpenAndUnverified)
{
    receiver.queueReply("102\r\n");  // a data-line code is no answer to the pass phrase
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kVerifyFailed});
    EXPECT_FALSE(presenter.alerts.back().success);
    // The data line is held back until the pass phrase is accepted, so a refusal leaves the phrase
    // alone on the wire.
    EXPECT_EQ(receiver.received(), kPassLine);
    EXPECT_TRUE(exchange.tcpSocket()->isConnected());
    EXPECT_EQ(exchange.verSuc(), 0);
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(exchange.deliveryRunning());
    presenter.dismissAll();

    // The resend proves the app again on the same connection.
    exchange.sendTcpSocketData();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    // The phrase goes out twice because verSuc was still 0; the line kept from the walk follows
    // once, after the second phrase is accepted.
    EXPECT_EQ(receiver.received(), kPassLine + kPassLine + lineOf());
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, RefusedDataLineLeavesTheConnectionVerified)
{
    struct Case {
        const char* what;
        QByteArray reply;
    };
    // The first row is the counterpart of the refused pass phrase: 101 accepts a phrase but
    // refuses a data line. Which code means success depends on the line being answered.
    const Case cases[] = {
        {"pass-phrase code", "101\r\n"},
        {"other code", "500 busy\r\n"},
        {"invalid UTF-8", QByteArray("\xff\xfe\xfd\r\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        receiver.queueReply("101\r\n");
        receiver.queueReply(c.reply);
        // A fresh connection makes walk() send the pass phrase again. On the old, verified one the
        // 101 queued for the phrase would answer the data line instead, and c.reply would be left
        // over for the resend.
        if (exchange.tcpSocket()->isConnected()) {
            exchange.setAgain();
        }
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(presenter.alertMessages(), QStringList{kServerError});
        EXPECT_FALSE(presenter.alerts.back().success);
        EXPECT_TRUE(exchange.tcpSocket()->isConnected());
        // The refusal concerns the line alone, so verSuc stays 1 and the resend below can leave
        // out the pass phrase.
        EXPECT_EQ(exchange.verSuc(), 1);
        EXPECT_FALSE(exchange.deliveryRunning());
        presenter.dismissAll();

        // The resend sends the same line alone.
        const QByteArray before = receiver.received();
        exchange.sendTcpSocketData();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
        EXPECT_EQ(receiver.received().mid(before.size()), lineOf());
        presenter.dismissAll();
    }
}

TEST_F(ExchangeTest, AReplyShorterThanItsCodeWaitsUntilTheTimeOut)
{
    // Seconds: short enough for the waiting cases to end quickly, and far below the 3000 ms given
    // to the alert.
    receiver::setExchangeTimeout(0.4);
    struct Case {
        const char* what;
        std::vector<Answer> answers;  // to the lines the receiver gets
        QByteArray sent;              // those lines
        QString message;
    };
    // With "10" no third byte comes, so the wait ends in the time-out and kRetry, or sooner if the
    // receiver closes. The last row has four bytes: the first three already form a code, a wrong
    // one, so the phrase is refused without waiting.
    const Case cases[] = {
        {"two bytes to the pass phrase", {Answer::reply("10")}, kPassLine, kRetry},
        {"two bytes to the data line", {Answer::reply("101\r\n"), Answer::reply("OK")}, kPassLine + lineOf(), kRetry},
        {"two bytes, then the receiver closes", {Answer::replyThenClose("10")}, kPassLine, kRetry},
        // Three bytes are a code, text or not.
        {"bytes that are no text", {Answer::reply(QByteArray("\xff\xfe\xfd\xfc", 4))}, kPassLine, kVerifyFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed after a case that leaves the connection open, as a refused pass phrase does.
        if (exchange.tcpSocket()->isConnected()) {
            exchange.setAgain();
        }
        const QByteArray before = receiver.received();
        for (const Answer& a : c.answers) {
            receiver.queue(a);
        }
        walk();
        ASSERT_TRUE(waitForAlerts(1, 3000));
        EXPECT_EQ(presenter.alertMessages(), QStringList{c.message});
        EXPECT_EQ(receiver.received().mid(before.size()), c.sent);
        EXPECT_TRUE(hudHidden());
        EXPECT_FALSE(exchange.deliveryRunning());
        presenter.dismissAll();
    }
}

TEST_F(ExchangeTest, SuccessThenReceiverCloseShowsBothAlertsAndNextWalkStartsAnew)
{
    receiver.queueReply("101\r\n");
    receiver.queue(Answer::replyThenClose("102\r\n"));
    walk();
    // Two alerts from one walk: the delivery is confirmed first, and the close that follows is
    // reported as a failure of its own without taking back the success.
    ASSERT_TRUE(waitForAlerts(2));
    EXPECT_EQ(presenter.alertMessages(), (QStringList{kSuccess, kRetry}));  // the failure on top
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
    EXPECT_TRUE(hudHidden());
    presenter.dismissAll();

    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    // Verification ends with the connection, so the new one starts with the pass phrase again.
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + kPassLine + lineOf());
}

TEST_F(ExchangeTest, ReceiverClosingAnIdleConnectionShowsTheFailure)
{
    deliverOnce();
    receiver.closeAll();
    // No delivery is running here; losing the open connection is enough to raise the alert.
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kRetry});
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
}

TEST_F(ExchangeTest, SilenceAfter101EndsInAReadTimeOut)
{
    // The wait for the data line's reply obeys the same setting as the wait for the pass phrase's,
    // here 0.3 s.
    receiver::setExchangeTimeout(0.3);
    receiver.queueReply("101\r\n");
    receiver.queue(Answer::silence());
    walk();
    ASSERT_TRUE(waitForAlerts(1, 3000));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kRetry});
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
    EXPECT_TRUE(hudHidden());
    EXPECT_FALSE(exchange.deliveryRunning());
}

TEST_F(ExchangeTest, FailedConnectionsShowRetry)
{
    struct Case {
        const char* what;
        QString host;
        QString port;
    };
    // The two rows fail at different stages: the first host is reached but nobody listens on the
    // port, while names under .invalid are reserved and do not resolve.
    const Case cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), QString::number(FakeReceiver::closedPort())},
        {"not resolved", QStringLiteral("receiver.invalid"), QStringLiteral("9000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        computer.ipStr = c.host;
        computer.currPort = c.port;
        // deliver() still returns true, as walk() asserts: a failed connection is reported later
        // through the alert, not through the return value.
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(presenter.alertMessages(), QStringList{kRetry});
        // socketLink becomes 1 once a connection has been tried, even a failed one, so it does not
        // tell whether the socket is open; tcpSocket()->isConnected() does.
        EXPECT_EQ(exchange.socketLink(), 1);
        EXPECT_TRUE(hudHidden());
        EXPECT_FALSE(exchange.deliveryRunning());
        presenter.dismissAll();
    }
    EXPECT_EQ(receiver.connectionCount(), 0);
}

TEST_F(ExchangeTest, ConnectThatCannotStartShowsReconnect)
{
    // Without a line to send, the exchange would ask for parameters and not get as far as the
    // host.
    exchange.setSocketData(QString::fromUtf8(lineOf()));
    // A null text and a missing value must be treated alike.
    const std::optional<QString> hosts[] = {QString(), std::nullopt};
    for (const auto& host : hosts) {
        computer.ipStr = host;
        // Raised by hand, so that the check below proves the exchange takes the overlay down.
        presenter.busy = true;
        exchange.sendTcpSocketData();
        ASSERT_EQ(presenter.alertMessages(), QStringList{kReconnect});  // at once, no callback needed
        EXPECT_TRUE(hudHidden());
        EXPECT_EQ(exchange.socketLink(), 1);
        EXPECT_FALSE(exchange.tcpSocket()->isConnecting());
        presenter.dismissAll();
    }
    // Looks for a second alert arriving late for the same failure.
    pumpFor(100);
    EXPECT_TRUE(presenter.alertMessages().isEmpty());
}

TEST_F(ExchangeTest, PortTextIsTakenModulo65536)
{
    // With port 9000 the text would be "74536xyz": the leading digits give 74536, the letters are
    // ignored, and 74536 - 65536 is 9000 again.
    computer.currPort = QString::number(receiver.port() + 65536) + QStringLiteral("xyz");
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, ClearWhileConnectedClosesSilentlyAndResendConnectsAgain)
{
    deliverOnce();
    exchange.setAgain();
    EXPECT_FALSE(exchange.tcpSocket()->isConnected());
    // Waits until the receiver has seen the close, so that the silence checked next covers the
    // whole shutdown. A close from the receiver's side, by contrast, does raise an alert.
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
    pumpFor(100);
    EXPECT_TRUE(presenter.alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());

    // setAgain() closes the connection but keeps the line, so the resend has something to send.
    exchange.sendTcpSocketData();  // the resend button
    EXPECT_TRUE(hudHidden());      // none before the connection opens
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + kPassLine + lineOf());
}

TEST_F(ExchangeTest, ClearWhileConnectingLetsTheAttemptGoOn)
{
    exchange.setSocketData(QString::fromUtf8(lineOf()));
    exchange.sendTcpSocketData();
    // Connecting finishes on the event loop, which has not run since the call, so the clear below
    // falls in the middle of the attempt.
    ASSERT_TRUE(exchange.tcpSocket()->isConnecting());
    exchange.setAgain();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
    presenter.dismissAll();

    // A failing attempt after a clear shows nothing.
    exchange.setAgain();
    computer.currPort = QString::number(FakeReceiver::closedPort());
    exchange.sendTcpSocketData();
    ASSERT_TRUE(exchange.tcpSocket()->isConnecting());
    exchange.setAgain();
    // No alert is expected, so the end of the attempt is the event to wait for.
    ASSERT_TRUE(pumpUntil([&] { return !exchange.tcpSocket()->isConnecting(); }));
    pumpFor(100);
    EXPECT_TRUE(presenter.alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());
}

TEST_F(ExchangeTest, SendWhileConnectingIsIgnored)
{
    exchange.setSocketData(QString::fromUtf8(lineOf()));
    exchange.sendTcpSocketData();
    ASSERT_TRUE(exchange.tcpSocket()->isConnecting());
    // Makes sure the "pending" found below was logged by the second call.
    log.clear();
    exchange.sendTcpSocketData();
    EXPECT_TRUE(log.contains(QStringLiteral("pending")));
    ASSERT_TRUE(waitForAlerts(1));
    pumpFor(200);
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 1);
    // One data line: a send during connecting is dropped, whereas one made while a confirmation is
    // awaited is kept and sent later.
    EXPECT_EQ(receiver.received(), kPassLine + lineOf());
}

TEST_F(ExchangeTest, ResendBeforeAnyWalkAsksForParameters)
{
    ASSERT_FALSE(exchange.socketData().has_value());
    exchange.sendTcpSocketData();
    EXPECT_EQ(presenter.alertMessages(), QStringList{kNothingYet});
    // Nothing was tried, so socketLink keeps its starting value 0.
    EXPECT_EQ(exchange.socketLink(), 0);
    pumpFor(100);
    EXPECT_EQ(receiver.connectionCount(), 0);
    presenter.dismissAll();
    // A null text counts as no line, just like the missing value before any walk.
    exchange.setSocketData(QString());
    exchange.sendTcpSocketData();
    EXPECT_EQ(presenter.alertMessages(), QStringList{kNothingYet});
}

TEST_F(ExchangeTest, PassPhraseNeverReachesTheLog)
{
    receiver.queueReply("103\r\n");  // refused once
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    presenter.dismissAll();
    // The resend sends the phrase a second time, so the log covers a refused and an accepted
    // verification.
    exchange.sendTcpSocketData();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(log.lines().isEmpty());
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(kPhrase)) << line.toStdString();
    }
}

// Stands outside the fixture because that one configures a valid phrase. Here the configured one
// is rejected, and the exchange has to send the built-in phrase in its place.
TEST(ExchangeConfig, BadConfiguredPassPhraseLeavesTheBuiltInOneOnTheWire)
{
    qunsetenv("SCANPAD_PASSPHRASE");
    // Has to start before the configuration is made, so that what is printed about the rejected
    // phrase is caught.
    testing::internal::CaptureStderr();
    testsupport::ScopedConfig config("passphrase=too short\n");
    const std::string err = testing::internal::GetCapturedStderr();
    // A rejected phrase may not be repeated in the error output.
    EXPECT_EQ(err.find("too short"), std::string::npos) << err;
    // Taken from the settings at run time, so the test does not depend on the wording of the
    // built-in phrase; the receiver is then set up to expect the same one.
    const QString phrase = settings::systemSettings().passPhrase;
    ASSERT_TRUE(settings::isValidPassPhrase(phrase));

    FakeReceiver receiver(phrase);
    settings::ParameterSet computer;
    computer.ipStr = QStringLiteral("127.0.0.1");
    computer.currPort = receiver.portText();
    testsupport::RecordingPresenter presenter;
    delivery::ReceiverExchange exchange(computer, presenter);
    exchange.setSocketData(QStringLiteral("{1}\r\n"));
    exchange.sendTcpSocketData();
    ASSERT_TRUE(pumpUntil([&] { return !presenter.alerts.empty(); }));
    EXPECT_EQ(presenter.alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), receiver::passPhraseLine(phrase) + "{1}\r\n");
}
