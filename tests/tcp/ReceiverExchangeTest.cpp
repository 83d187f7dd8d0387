// The exchange with the receiver program, driven through the real main
// screen against a fake receiver on 127.0.0.1.
#include <gtest/gtest.h>

#include <QStringList>

#include "delivery/ReceiverProtocol.h"
#include "settings/SystemSettings.h"
#include "platform/ui/AlertView.h"
#include "support/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"

using testsupport::FakeReceiver;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Answer = testsupport::FakeReceiver::Answer;

namespace {

const QString kPhrase = QStringLiteral("Ab3!xY9#qW2$eR7");
const QByteArray kPassLine = "PASSWORD:Ab3!xY9#qW2$eR7\r\n";

const QString kSuccess = QStringLiteral("发送成功");
const QString kRetry = QStringLiteral("连接失败,请重试");
const QString kReconnect = QStringLiteral("连接失败,请重新连接");
const QString kVerifyFailed = QStringLiteral("验证失败，请重新验证");
const QString kServerError = QStringLiteral("服务器异常,请重新发送");
const QString kNothingYet = QStringLiteral("亲，请先点击‘添加参数’添加一个");

testsupport::AppHarnessOptions withPassPhrase()
{
    qunsetenv("SCANPAD_PASSPHRASE");
    testsupport::AppHarnessOptions options;
    options.config = "passphrase=" + kPhrase.toLatin1() + "\n";
    return options;
}

QStringList alertMessages()
{
    QStringList messages;
    for (ui::AlertView* alert : ui::AlertView::visibleAlerts()) {
        messages << alert->message();
    }
    return messages;
}

class ExchangeTest : public ::testing::Test {
protected:
    testsupport::AppHarness app{withPassPhrase()};
    BarcodeViewController& s = app.screen();
    FakeReceiver receiver{kPhrase};

    void SetUp() override
    {
        s.isTcpOrHttp = 1;
        s.ipStr = QStringLiteral("127.0.0.1");
        s.currPort = receiver.portText();
    }
    void TearDown() override { receiver::setExchangeTimeout(receiver::kDefaultExchangeTimeout); }

    // A walk of a fixed text and a key: handed to the delivery within the start.
    void walk(const QString& fixedText = QStringLiteral("42"))
    {
        s.contentArray = {QStringLiteral("固定数据"), QStringLiteral("TAB")};
        s.fixTextArray = {{QStringLiteral("1"), fixedText}};
        ++s.computerListGeneration;
        s.setMethod();
    }
    static QByteArray lineOf(const QString& fixedText = QStringLiteral("42"))
    {
        return (QStringLiteral("{") + fixedText + QStringLiteral("}[9]\r\n")).toUtf8();
    }
    bool waitForAlerts(int count, int ms = 5000)
    {
        return pumpUntil([&] { return int(ui::AlertView::visibleAlerts().size()) >= count; }, ms);
    }
    bool hudHidden() const { return s.hudView->isHidden(); }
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
    EXPECT_TRUE(s.deliveryRunning);
    ASSERT_TRUE(waitForAlerts(1));

    const QByteArray line = "{货号 A/*LB*/1/*RB*/}[9]\r\n";
    EXPECT_EQ(receiver.received(), kPassLine + line);
    EXPECT_EQ(receiver.lines().value(0).size(), 26);
    ui::AlertView* alert = ui::AlertView::topAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("消息提示"));
    EXPECT_EQ(alert->message(), kSuccess);
    EXPECT_EQ(alert->tag(), 10);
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

TEST_F(ExchangeTest, SecondWalkOnTheOpenConnectionSendsTheDataLineAlone)
{
    deliverOnce();
    walk(QStringLiteral("43"));
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + lineOf(QStringLiteral("43")));
    EXPECT_EQ(receiver.connectionCount(), 1);
}

TEST_F(ExchangeTest, OnlyTheFirstThreeCharactersOfAReplyCount)
{
    receiver.queueReply("1010");
    receiver.queueReply("1021 thanks\r\n");
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
}

TEST_F(ExchangeTest, RefusedPassPhraseLeavesTheConnectionOpenAndUnverified)
{
    receiver.queueReply("102\r\n");  // a data-line code is no answer to the pass phrase
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kVerifyFailed});
    EXPECT_EQ(ui::AlertView::topAlert()->delegate(), nullptr);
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
        s.verSuc = 0;
        if (s.tcpSocket->isConnected()) {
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

TEST_F(ExchangeTest, ShortRepliesAreIgnoredInBothStates)
{
    // Unverified: two characters, and bytes that are no UTF-8.
    const QByteArray unverifiedReplies[] = {"10", QByteArray("\xff\xfe\xfd\xfc", 4)};
    for (const QByteArray& reply : unverifiedReplies) {
        SCOPED_TRACE(reply.toHex().toStdString());
        if (s.tcpSocket->isConnected()) {
            s.setAgain();
        }
        const QByteArray before = receiver.received();
        receiver.queueReply(reply);
        walk();
        ASSERT_TRUE(pumpUntil([&] { return hudHidden(); }));
        pumpFor(200);
        EXPECT_TRUE(alertMessages().isEmpty());
        EXPECT_EQ(receiver.received().mid(before.size()), kPassLine);  // no data line
        EXPECT_EQ(s.verSuc, 0);
        EXPECT_FALSE(s.deliveryRunning);
        EXPECT_TRUE(s.tcpSocket->isConnected());
    }

    // Verified: two characters.
    s.setAgain();
    receiver.queueReply("101\r\n");
    receiver.queueReply("OK");
    walk();
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 4; }));  // 2 pass lines before, 1 now, data
    ASSERT_TRUE(pumpUntil([&] { return hudHidden() && !s.deliveryRunning; }));
    pumpFor(200);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(s.verSuc, 1);
}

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
    const Case cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), QString::number(FakeReceiver::closedPort())},
        {"not resolved", QStringLiteral("receiver.invalid"), QStringLiteral("9000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.ipStr = c.host;
        s.currPort = c.port;
        walk();
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_EQ(alertMessages(), QStringList{kRetry});
        EXPECT_EQ(s.socketLink, 1);
        EXPECT_TRUE(hudHidden());
        EXPECT_FALSE(s.deliveryRunning);
        app.dismissAllAlerts();
    }
    EXPECT_EQ(receiver.connectionCount(), 0);
}

TEST_F(ExchangeTest, ConnectThatCannotStartShowsReconnect)
{
    s.socketData = QString::fromUtf8(lineOf());
    const std::optional<QString> hosts[] = {QString(), std::nullopt};
    for (const auto& host : hosts) {
        s.ipStr = host;
        s.hudView->setHidden(false);
        s.sendTcpSocketData();
        ASSERT_EQ(alertMessages(), QStringList{kReconnect});  // at once, no callback needed
        EXPECT_TRUE(hudHidden());
        EXPECT_EQ(s.socketLink, 1);
        EXPECT_FALSE(s.tcpSocket->isConnecting());
        app.dismissAllAlerts();
    }
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(ExchangeTest, PortTextIsTakenModulo65536)
{
    s.currPort = QString::number(receiver.port() + 65536) + QStringLiteral("xyz");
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
    EXPECT_TRUE(pumpUntil([&] { return receiver.openConnections() == 0; }));
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());

    s.sendTcpSocketData();  // the resend button
    EXPECT_TRUE(hudHidden());  // none before the connection opens
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.connectionCount(), 2);
    EXPECT_EQ(receiver.received(), kPassLine + lineOf() + kPassLine + lineOf());
}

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
    s.currPort = QString::number(FakeReceiver::closedPort());
    s.sendTcpSocketData();
    ASSERT_TRUE(s.tcpSocket->isConnecting());
    s.setAgain();
    ASSERT_TRUE(pumpUntil([&] { return !s.tcpSocket->isConnecting(); }));
    pumpFor(100);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(hudHidden());
}

TEST_F(ExchangeTest, SendWhileConnectingIsIgnored)
{
    s.socketData = QString::fromUtf8(lineOf());
    s.sendTcpSocketData();
    ASSERT_TRUE(s.tcpSocket->isConnecting());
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
    EXPECT_EQ(s.socketLink, 0);
    pumpFor(100);
    EXPECT_EQ(receiver.connectionCount(), 0);
    app.dismissAllAlerts();
    s.socketData = QString();
    s.sendTcpSocketData();
    EXPECT_EQ(alertMessages(), QStringList{kNothingYet});
}

TEST_F(ExchangeTest, PassPhraseNeverReachesTheLog)
{
    receiver.queueReply("103\r\n");  // refused once
    walk();
    ASSERT_TRUE(waitForAlerts(1));
    app.dismissAllAlerts();
    s.sendTcpSocketData();
    ASSERT_TRUE(waitForAlerts(1));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    ASSERT_FALSE(app.logLines().isEmpty());
    for (const QString& line : app.logLines()) {
        EXPECT_FALSE(line.contains(kPhrase)) << line.toStdString();
    }
}

TEST(ExchangeConfig, BadConfiguredPassPhraseLeavesTheBuiltInOneOnTheWire)
{
    qunsetenv("SCANPAD_PASSPHRASE");
    testsupport::AppHarnessOptions options;
    options.config = "passphrase=too short\n";
    testing::internal::CaptureStderr();
    testsupport::AppHarness app(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("too short"), std::string::npos) << err;
    const QString phrase = settings::systemSettings().passPhrase;
    ASSERT_TRUE(receiver::isValidPassPhrase(phrase));

    FakeReceiver receiver(phrase);
    BarcodeViewController& s = app.screen();
    s.isTcpOrHttp = 1;
    s.ipStr = QStringLiteral("127.0.0.1");
    s.currPort = receiver.portText();
    s.socketData = QStringLiteral("{1}\r\n");
    s.sendTcpSocketData();
    ASSERT_TRUE(pumpUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), QStringList{kSuccess});
    EXPECT_EQ(receiver.received(), receiver::passPhraseLine(phrase) + "{1}\r\n");
}
