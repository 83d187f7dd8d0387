// While a delivery waits for its peer, the busy overlay covers the whole
// navigation view and takes every click: no way into the main screen (mode
// buttons, start, add, help, clear, table rows, resend) does anything.
// Clicks go through the window, as a user's do.
#include <gtest/gtest.h>

#include <QTest>

#include "delivery/ReceiverProtocol.h"
#include "support/AppHarness.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"

using testsupport::AppHarness;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

const QString kPhrase = QStringLiteral("Ov3!lay#Test$42");

testsupport::AppHarnessOptions options()
{
    qunsetenv("SCANPAD_PASSPHRASE");
    testsupport::AppHarnessOptions o;
    o.config = "passphrase=" + kPhrase.toLatin1() + "\n";
    o.manualScheduler = false;
    return o;
}

void click(AppHarness& app, QPoint at)
{
    QTest::mouseClick(app.window().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

// Every way into the main screen, in window points (the main screen's view
// starts below the 20-point status bar).
const QPoint kWaysIn[] = {
    {80, 42},    // computer-mode button
    {240, 42},   // web-mode button
    {51, 81},    // clear
    {159, 82},   // help
    {268, 81},   // add
    {160, 125},  // start
    {200, 188},  // first table row (address)
    {200, 222},  // second table row
    {235, 438},  // resend (computer mode)
    {160, 400},
};

// The widget that a click at each point of a grid over the navigation view
// reaches lies in the overlay.
void expectOverlayTakesEveryPoint(AppHarness& app)
{
    ui::View* hud = app.screen().hudView;
    ASSERT_FALSE(hud->isHidden());
    for (int y = 22; y < 480; y += 23) {
        for (int x = 2; x < 320; x += 27) {
            QWidget* hit = app.window().childAt(QPoint(x, y));
            ASSERT_TRUE(hit == hud || (hit && hud->isAncestorOf(hit))) << x << "," << y;
        }
    }
}

void expectMainScreenUntouched(AppHarness& app, int mode)
{
    BarcodeViewController& s = app.screen();
    EXPECT_EQ(s.modes.isTcpOrHttp, mode);
    EXPECT_EQ(app.navigation().viewControllers().size(), 1u);  // no editor, no help page
    EXPECT_TRUE(app.alerts().empty());
    EXPECT_EQ(s.pickerView->frame().y, 460);  // the picker stayed out
    EXPECT_FALSE(ui::ViewController::isAnyModalPresentation());
}

}  // namespace

TEST(DeliveryOverlay, TakesEveryClickWhileTheReceiverIsSilentAfterThePassPhrase)
{
    AppHarness app(options());
    BarcodeViewController& s = app.screen();
    testsupport::FakeReceiver receiver(kPhrase);
    receiver.queueReply("101\r\n");
    receiver.queue(testsupport::FakeReceiver::Answer::silence());
    s.modes.computer.ipStr = QStringLiteral("127.0.0.1");
    s.modes.computer.currPort = receiver.portText();
    s.modes.computer.contentArray = {QStringLiteral("固定数据"), QStringLiteral("TAB")};
    s.modes.computer.fixTextArray = {{QStringLiteral("1"), QStringLiteral("7")}};
    ++s.modes.computer.listGeneration;
    s.linkTView->reloadData();

    click(app, {160, 125});  // start: the walk runs straight to the delivery
    ASSERT_TRUE(pumpUntil([&] { return receiver.lines().size() == 2; }));  // pass phrase, then the data line
    pumpFor(100);
    expectOverlayTakesEveryPoint(app);
    for (QPoint at : kWaysIn) {
        click(app, at);
    }
    pumpFor(400);
    expectMainScreenUntouched(app, 1);
    EXPECT_EQ(receiver.connectionCount(), 1);
    EXPECT_EQ(receiver.lines().size(), 2);
    EXPECT_TRUE(s.deliveryRunning());
}

TEST(DeliveryOverlay, TakesEveryClickWhileTheWebServerStalls)
{
    AppHarness app(options());
    BarcodeViewController& s = app.screen();
    testsupport::FakeWebServer server;
    server.setDefaultAnswer(testsupport::FakeWebServer::Answer::Stall);
    app.chooseWebMode();
    app.web().setIpStr(server.url(QStringLiteral("/s?q=")));
    app.web().setContentArray({QStringLiteral("固定数据")});
    app.web().setFixTextArray({{QStringLiteral("1"), QStringLiteral("x")}});
    app.web().httpTableView()->reloadData();

    click(app, {160, 125});
    ASSERT_TRUE(server.waitForRequests(1));
    pumpFor(100);
    expectOverlayTakesEveryPoint(app);
    for (QPoint at : kWaysIn) {
        click(app, at);
    }
    pumpFor(400);
    expectMainScreenUntouched(app, 0);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(s.deliveryRunning());
}
