// Whole walks through the real window against fake peers on 127.0.0.1: the
// exact bytes a computer-mode walk sends, the request a web-mode walk makes
// and the sent page it opens, and the busy overlay that covers the screen
// and takes every tap while a peer keeps the app waiting.
#include <gtest/gtest.h>

#include "RealApp.h"
#include "settings/PropertyList.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"
#include "support/QrGrids.h"
#include "support/QrImages.h"

using e2e::RealApp;
using testsupport::FakeReceiver;
using testsupport::FakeWebServer;

namespace {

const QString kPhrase = QStringLiteral("E2e!Walk#Test42");

QByteArray configWithPassPhrase()
{
    return "passphrase=" + kPhrase.toLatin1() + "\n";
}

QByteArray passLine()
{
    return "PASSWORD:" + kPhrase.toLatin1() + "\r\n";
}

// A camera picture: a QR code of text in the middle of a light frame.
QImage codePicture(const std::string& text)
{
    testsupport::GreyFrame frame(640, 480, 235);
    const auto modules = testsupport::encodeText(text, 'M');
    testsupport::CodePlacement at;
    at.centerX = 320;
    at.centerY = 240;
    at.moduleSize = 6;
    testsupport::drawCode(frame, *modules, at);
    QImage picture(frame.data(), frame.width, frame.height, frame.stride, QImage::Format_Grayscale8);
    return picture.copy();
}

// An app that knows the receiver: its address and port in the settings
// files, the pass phrase in the config file.
e2e::AppOptions talkingTo(const FakeReceiver& receiver)
{
    e2e::AppOptions options;
    options.config = configWithPassPhrase();
    options.documents = {{QStringLiteral("tcpIpStr.txt"), "127.0.0.1"},
                         {QStringLiteral("tcpPortStr.txt"), receiver.portText().toLatin1()}};
    return options;
}

// Turns the picker's wheel from row `from` to row `to`, a row a click.
void turnPicker(RealApp& app, int from, int to)
{
    for (int row = from; row < to; ++row) {
        app.click(e2e::kPickerNextRow);
        testsupport::pumpFor(350);
    }
}

// Where the busy overlay's spinner box lies (the middle of the navigation view).
const QRect kSpinnerBox(110, 200, 100, 100);

bool spinnerShows(const QImage& picture)
{
    // Its dark, half-transparent box darkens the middle of the screen.
    int dark = 0;
    for (int y = kSpinnerBox.top() + 4; y < kSpinnerBox.bottom() - 4; y += 3) {
        for (int x = kSpinnerBox.left() + 4; x < kSpinnerBox.left() + 30; x += 3) {
            dark += qGray(picture.pixel(x, y)) < 70 ? 1 : 0;
        }
    }
    return dark > 250;
}

// The screen outside the status bar and the spinner box is as it was.
int changeOutsideTheSpinner(const QImage& a, const QImage& b)
{
    const QRect above(0, 20, 320, kSpinnerBox.top() - 20);
    const QRect below(0, kSpinnerBox.bottom() + 1, 320, 480 - kSpinnerBox.bottom() - 1);
    const QRect left(0, kSpinnerBox.top(), kSpinnerBox.left(), kSpinnerBox.height());
    const QRect right(kSpinnerBox.right() + 1, kSpinnerBox.top(), 320 - kSpinnerBox.right() - 1, kSpinnerBox.height());
    int worst = 0;
    for (const QRect& r : {above, below, left, right}) {
        worst = std::max(worst, e2e::largestDifference(a, b, r));
    }
    return worst;
}

// While a delivery waits: the overlay's spinner shows, and a tap on every
// way into the main screen (mode buttons, add, help, clear, start, rows,
// resend) changes nothing on the screen.
void expectOverlayTakesEveryTap(RealApp& app, const char* pictureName)
{
    QImage waiting;
    EXPECT_TRUE(app.waitForShot(spinnerShows, 1000, &waiting)) << "no busy overlay during the delivery";
    app.keepShot(waiting, QString::fromLatin1(pictureName));
    for (QPoint at : {e2e::kWebButton, e2e::kComputerButton, e2e::kAddButton, e2e::kHelpButton, e2e::kClearButton,
                      e2e::kStartButton, e2e::kFirstRow, e2e::kSecondRow, QPoint(235, 438), QPoint(160, 330)}) {
        app.click(at);
    }
    testsupport::pumpFor(500);
    EXPECT_LE(changeOutsideTheSpinner(waiting, app.shot()), 8) << "a tap changed the screen during the delivery";
}

}  // namespace

TEST(Delivery, ComputerWalkSendsExactlyTheLineOfAFixedTextAKeyAndAScan)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    FakeReceiver receiver(kPhrase);
    e2e::AppOptions options = talkingTo(receiver);
    options.scanPictures = {{QStringLiteral("code.png"), codePicture("E2E-4711")}};
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();

    // The list, through the picker: a fixed text (typed into its prompt at
    // once), TAB, a scan. The wheel stays where it was between additions.
    app.click(e2e::kAddButton);
    testsupport::pumpFor(500);
    turnPicker(app, 0, 1);  // 固定数据
    app.keepShot(app.shot(), QStringLiteral("picker-computer"));
    app.click(e2e::kPickerAdd);
    QImage prompt;
    ASSERT_TRUE(app.waitForShot([](const QImage& s) { return e2e::alertBottom(s) > 0; }, 3000, &prompt))
        << "no fixed-text prompt";
    app.type(QStringLiteral("Box{7}"));
    app.keepShot(app.shot(), QStringLiteral("prompt-fixed"));
    ASSERT_TRUE(app.pressAlertButton());
    testsupport::pumpFor(500);

    app.click(e2e::kAddButton);
    testsupport::pumpFor(500);
    turnPicker(app, 1, 3);  // TAB
    app.click(e2e::kPickerAdd);
    testsupport::pumpFor(500);
    app.click(e2e::kAddButton);
    testsupport::pumpFor(500);
    for (int row = 3; row > 0; --row) {  // back up to 拍摄条码
        app.click(QPoint(160, 328));
        testsupport::pumpFor(350);
    }
    app.click(e2e::kPickerAdd);
    testsupport::pumpFor(500);
    app.keepShot(app.shot(), QStringLiteral("main-computer-list"));

    app.click(e2e::kStartButton);  // the fixed text, TAB, then the reader reads the folder's picture
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.lines().size() >= 2; }, 15000))
        << receiver.received().constData() << "\n"
        << app.standardError().constData();
    EXPECT_EQ(receiver.received(), passLine() + "{Box/*LB*/7/*RB*/}[9]{E2E-4711}\r\n");
    QImage success;
    EXPECT_TRUE(app.waitForShot([](const QImage& s) { return e2e::alertBottom(s) > 0; }, 5000, &success))
        << "no success alert";
    testsupport::pumpFor(500);  // the reader has slid away
    app.keepShot(app.shot(), QStringLiteral("alert-sent"));
    EXPECT_TRUE(app.pressAlertButton());
    EXPECT_EQ(app.quit(), 0);
}

TEST(Delivery, WebWalkPostsOnceAndTheSentPageReturnsToTheMainScreenInPlace)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    FakeWebServer server;
    e2e::AppOptions options;
    options.documents = {
        {QStringLiteral("httpIpStr.txt"), server.url(QStringLiteral("/s?q=")).toUtf8()},
        {QStringLiteral("httpContentArray.plist"), settings::stringArrayToXml({"固定数据", "手动数据"})},
        {QStringLiteral("httpFixTextArray.plist"), settings::stringDictionaryToXml({{"1", "a b"}})},
    };
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    app.click(e2e::kWebButton);
    testsupport::pumpFor(400);
    const QImage web = app.shot();
    app.keepShot(web, QStringLiteral("main-web-list"));

    app.click(e2e::kStartButton);  // the fixed text, then the manual-data prompt
    ASSERT_TRUE(app.waitForShot([](const QImage& s) { return e2e::alertBottom(s, 240) > 0; }, 3000))
        << "no manual-data prompt";
    app.type(QStringLiteral("xyz"));
    app.keepShot(app.shot(), QStringLiteral("prompt-manual"));
    ASSERT_TRUE(app.pressAlertButton(240));  // 确定录入
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(server.requests()[0].target, QByteArray("/s?q=a%20bxyz"));
    EXPECT_EQ(server.requests()[0].body, QByteArray());

    if (!e2e::kBrowserEngineRuns) {
        return;  // the sent page needs the browser engine
    }
    // The success alert; its button opens the sent page, whose back control
    // returns to the main screen where it stood.
    QImage success;
    ASSERT_TRUE(app.waitForShot([](const QImage& s) { return e2e::alertBottom(s) > 0; }, 5000, &success));
    app.keepShot(success, QStringLiteral("alert-sent-web"));
    ASSERT_TRUE(app.pressAlertButton());
    ASSERT_TRUE(app.waitForShot(e2e::webPageShows, 10000)) << "no sent page";
    ASSERT_TRUE(server.waitForRequests(2, 10000));  // the page loads the address
    EXPECT_EQ(server.requests()[1].target, QByteArray("/s?q=a%20bxyz"));
    testsupport::pumpFor(1000);
    app.keepShot(app.shot(), QStringLiteral("sent-page"));
    app.click(e2e::kPageBack);
    QImage back;
    EXPECT_TRUE(app.waitForShot([&](const QImage& s) { return e2e::mainScreenInPlace(s, web); }, 3000, &back))
        << "the main screen is not in place after the sent page";
    app.keepShot(back, QStringLiteral("main-after-sent-page"));
    EXPECT_EQ(app.quit(), 0);
}

TEST(Delivery, OverlayTakesEveryTapWhileTheReceiverIsSilentAfterThePassPhrase)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    FakeReceiver receiver(kPhrase);
    receiver.queueReply("101\r\n");
    receiver.queue(FakeReceiver::Answer::silence());
    e2e::AppOptions options = talkingTo(receiver);
    options.documents.push_back(
        {QStringLiteral("tcpContentArray.plist"), settings::stringArrayToXml({"固定数据", "TAB"})});
    options.documents.push_back(
        {QStringLiteral("tcpFixTextArray.plist"), settings::stringDictionaryToXml({{"1", "7"}})});
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();

    app.click(e2e::kStartButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.lines().size() == 2; }, 5000));
    expectOverlayTakesEveryTap(app, "overlay-silent-receiver");
    EXPECT_EQ(receiver.connectionCount(), 1);
    EXPECT_EQ(receiver.lines().size(), 2);
    EXPECT_EQ(app.quit(), 0);
}

TEST(Delivery, OverlayTakesEveryTapWhileTheWebServerStalls)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    FakeWebServer server;
    server.setDefaultAnswer(FakeWebServer::Answer::Stall);
    e2e::AppOptions options;
    options.documents = {
        {QStringLiteral("httpIpStr.txt"), server.url(QStringLiteral("/s?q=")).toUtf8()},
        {QStringLiteral("httpContentArray.plist"), settings::stringArrayToXml({"固定数据"})},
        {QStringLiteral("httpFixTextArray.plist"), settings::stringDictionaryToXml({{"1", "x"}})},
    };
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    app.click(e2e::kWebButton);
    testsupport::pumpFor(400);

    app.click(e2e::kStartButton);
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    expectOverlayTakesEveryTap(app, "overlay-stalled-server");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(app.quit(), 0);
}

// A folder scan source is one camera over a stack of pictures: two camera
// parameters of one walk read two pictures, one after the other.
TEST(Delivery, TwoScansOfAWalkReadTheFoldersPicturesInTurn)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    FakeReceiver receiver(kPhrase);
    e2e::AppOptions options = talkingTo(receiver);
    options.documents.push_back(
        {QStringLiteral("tcpContentArray.plist"), settings::stringArrayToXml({"拍摄条码", "拍摄条码"})});
    options.scanPictures = {{QStringLiteral("1.png"), codePicture("first")},
                            {QStringLiteral("2.png"), codePicture("second")}};
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();

    app.click(e2e::kStartButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return receiver.lines().size() >= 2; }, 15000))
        << receiver.received().constData() << "\n"
        << app.standardError().constData();
    EXPECT_EQ(receiver.received(), passLine() + "{first}{second}\r\n");
    EXPECT_EQ(app.quit(), 0);
}
