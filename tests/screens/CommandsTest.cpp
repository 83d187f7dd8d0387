// The clear button in each mode, with and without an open connection.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "support/AppHarness.h"
#include "support/EventLoop.h"
#include "support/QtPrint.h"
#include "screens/ScreenHelpers.h"

using testsupport::AppHarness;
using testsupport::pumpUntil;
using namespace screentest;

namespace {

// The clear tests fill the settings, clear the current mode and check what was emptied and what
// was kept. In two of them both modes are filled and a TCP connection to a local listener is open,
// so they also show that the other mode's set survives and that the connection closes without an
// alert. fillComputer has to run before openConnection, because it sets the loopback address that
// the connection goes to. The last test calls setAgain directly, with no connection and no web
// address.
void fillComputer(BarcodeViewController& s)
{
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.contentArray = {"手动数据", "固定数据"};
    s.modes.computer.messArray = {"m", "f"};
    s.modes.computer.fixTextArray = {{"1", "f"}};
    s.modes.computer.info = QStringLiteral("last line");
    s.exchange->setSocketData(QStringLiteral("{m}{f}"));
    s.modes.computer.repeat = 1;
    s.switchView->setOn(true);
}

// The info text is the base address followed by both messages, "a" and "b", so a clear that
// returns it to the bare address makes a visible change.
void fillWeb(MyHttpTableView& web)
{
    web.setIpStr(QStringLiteral("http://127.0.0.1:9/?q="));
    web.setContentArray({"拍摄条码", "固定数据"});
    web.setMessArray({"a", "b"});
    web.setFixTextArray({{"1", "b"}});
    web.setInfo(QStringLiteral("http://127.0.0.1:9/?q=ab"));
    web.setRepeat(1);
}

// Compares only the start of the message, so the alert is found whatever text follows.
bool connectionAlertShown(AppHarness& app)
{
    for (ui::AlertView* alert : app.alerts()) {
        if (alert->message().startsWith(QStringLiteral("连接失败"))) {
            return true;
        }
    }
    return false;
}

// Opens the screen's one connection to a local listener, as the resend
// button does (a connection attempt: its end would be told), then puts the
// port text back.
void openConnection(AppHarness& app, QTcpServer& server)
{
    // Listening without a port number lets the system choose a free one, so the port can only be
    // read after this call. A failed ASSERT here leaves this helper but not the test that called
    // it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    BarcodeViewController& s = app.screen();
    // Kept so that it can be put back at the end: the computer-mode test later expects the port to
    // read "9000" again.
    const std::optional<QString> port = s.modes.computer.currPort;
    s.modes.computer.currPort = QString::number(server.serverPort());
    s.sendTcpSocketData();
    // Waits for both ends. The client can be connected before the server has taken note of it, and
    // the caller's nextPendingConnection would then return null.
    ASSERT_TRUE(pumpUntil([&] { return s.exchange->tcpSocket()->isConnected() && server.hasPendingConnections(); }));
    ASSERT_EQ(s.exchange->socketLink(), 1);
    s.modes.computer.currPort = port;
}

}  // namespace

TEST(Clear, ComputerModeEmptiesItsSetAndClosesTheConnectionQuietly)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    fillComputer(s);
    fillWeb(app.web());
    QTcpServer server;
    openConnection(app, server);
    QTcpSocket* peer = server.nextPendingConnection();
    // Gets alerts from the opening out of the way, so that one found later comes from the clear.
    app.dismissAllAlerts();

    app.screen().editButton->tap();
    app.settle(0.5);
    EXPECT_FALSE(s.exchange->tcpSocket()->isConnected());
    EXPECT_EQ(s.exchange->socketLink(), 0);
    EXPECT_FALSE(connectionAlertShown(app));
    // The peer learns of the close only through the event loop, so its state is polled while
    // events are pumped.
    EXPECT_TRUE(pumpUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));

    EXPECT_TRUE(s.modes.computer.contentArray.isEmpty());
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_TRUE(s.modes.computer.fixTextArray.isEmpty());
    EXPECT_FALSE(s.modes.computer.info);
    EXPECT_EQ(s.modes.computer.repeat, 0);
    EXPECT_EQ(s.modes.computer.whichStep, 0u);
    ui::TableViewCell* loop = cellInView(s.linkTView, {1, 0});
    // The loop row must still hold the screen's own switch after the clear, now off and disabled.
    EXPECT_EQ(switchIn(loop), s.switchView.get());
    EXPECT_FALSE(s.switchView->isOn());
    EXPECT_FALSE(s.switchView->isEnabled());
    // Kept: addresses, port, the last line, the other mode.
    EXPECT_EQ(s.modes.computer.ipStr, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.modes.computer.currPort, QStringLiteral("9000"));
    EXPECT_EQ(s.exchange->socketData(), QStringLiteral("{m}{f}"));
    EXPECT_EQ(app.web().contentArray().size(), 2);
    EXPECT_EQ(app.web().messArray().size(), 2);
    EXPECT_EQ(app.web().fixTextArray().size(), 1);
    EXPECT_EQ(app.web().repeat(), 1);
    EXPECT_EQ(app.web().info(), QStringLiteral("http://127.0.0.1:9/?q=ab"));
}

// The connection belongs to the screen and not to a mode, so clearing the web set closes it as
// well.
TEST(Clear, WebModeEmptiesItsSetAndAlsoClosesTheConnection)
{
    AppHarness app;
    BarcodeViewController& s = app.screen();
    fillComputer(s);
    fillWeb(app.web());
    app.chooseWebMode();
    QTcpServer server;
    openConnection(app, server);
    app.dismissAllAlerts();

    app.screen().editButton->tap();
    app.settle(0.5);
    EXPECT_FALSE(s.exchange->tcpSocket()->isConnected());
    EXPECT_FALSE(connectionAlertShown(app));
    MyHttpTableView& web = app.web();
    EXPECT_TRUE(web.contentArray().isEmpty());
    EXPECT_TRUE(web.messArray().isEmpty());
    EXPECT_TRUE(web.fixTextArray().isEmpty());
    // Not unset as in computer mode: with a base address present, the info falls back to that
    // address without the messages.
    EXPECT_EQ(web.info(), web.ipStr());
    EXPECT_EQ(web.repeat(), 0);
    EXPECT_FALSE(web.switchView()->isOn());
    EXPECT_FALSE(web.switchView()->isEnabled());
    EXPECT_EQ(web.httpTableView()->numberOfRowsInSection(1), 2);
    EXPECT_TRUE(web.switchWeb()->isOn());
    // The computer-mode set is untouched.
    EXPECT_EQ(s.modes.computer.contentArray.size(), 2);
    EXPECT_EQ(s.modes.computer.fixTextArray.size(), 1);
    EXPECT_EQ(s.modes.computer.info, QStringLiteral("last line"));
    EXPECT_EQ(s.modes.computer.repeat, 1);
}

TEST(Clear, WebModeWithoutABaseAddressLeavesNoCurrentSettings)
{
    AppHarness app;
    app.chooseWebMode();
    app.web().setInfo(QStringLiteral("something"));
    app.web().setContentArray({"手动数据"});
    app.screen().setAgain();
    // Tests that no value is held at all; an optional with an empty string in it would fail here.
    EXPECT_FALSE(app.web().info());
    app.web().httpTableView()->reloadData();
    EXPECT_EQ(addedLabelText(cellInView(app.web().httpTableView(), {2, 0})), QString());
}
