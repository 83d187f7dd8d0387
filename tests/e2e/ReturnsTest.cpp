// The main screen after each way back to it, the address editor taking
// typed keys at once, and the window going off the screen saving the
// settings.
#include <gtest/gtest.h>

#include <QFile>

#include "RealApp.h"
#include "settings/PropertyList.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"

using e2e::RealApp;

namespace {

// Waits for the main screen to stand as in reference (after the slide back).
void expectInPlace(RealApp& app, const QImage& reference, const char* after)
{
    QImage now;
    EXPECT_TRUE(app.waitForShot([&](const QImage& s) { return e2e::mainScreenInPlace(s, reference); }, 3000, &now))
        << "the main screen is not in place after " << after;
    app.keepShot(now, QStringLiteral("main-after-") + QString::fromLatin1(after).replace(' ', '-'));
}

void openEditor(RealApp& app, QPoint row, const char* which)
{
    app.click(row);
    QImage now;
    ASSERT_TRUE(app.waitForShot(e2e::editorShows, 3000, &now)) << "no editor for " << which;
    testsupport::pumpFor(400);  // the slide in is over
    app.keepShot(app.shot(), QStringLiteral("editor-") + QString::fromLatin1(which));
}

}  // namespace

TEST(Returns, MainScreenStandsInPlaceAfterEveryWayBack)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    e2e::AppOptions options;
    options.documents = {{QStringLiteral("tcpIpStr.txt"), "127.0.0.1"},
                         {QStringLiteral("tcpContentArray.plist"), settings::stringArrayToXml({"拍摄条码"})}};
    QImage blank(640, 480, QImage::Format_Grayscale8);
    blank.fill(200);
    options.scanPictures = {{QStringLiteral("blank.png"), blank}};  // no code: the reader stays
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    const QImage computer = app.shot();
    app.keepShot(computer, QStringLiteral("main-computer"));

    // The camera reader, over the whole screen, and its cancel button.
    app.click(e2e::kStartButton);
    QImage reader;
    const bool readerShows = app.waitForShot(
        [](const QImage& s) { return e2e::shareNear(s, QRect(0, 0, 320, 100), qRgb(0, 0, 0), 4) > 0.95; }, 5000,
        &reader);
    app.keepShot(reader, QStringLiteral("reader"));
    ASSERT_TRUE(readerShows) << "no camera reader";
    app.click(QPoint(160, 460));
    expectInPlace(app, computer, "cancel in the reader");

    openEditor(app, e2e::kFirstRow, "address");
    app.click(e2e::kEditorBack);
    expectInPlace(app, computer, "back in the editor");

    openEditor(app, e2e::kSecondRow, "port");
    app.click(e2e::kEditorSave);
    expectInPlace(app, computer, "save in the editor");

    if (e2e::kBrowserEngineRuns) {
        app.click(e2e::kHelpButton);
        QImage page;
        const bool shown = app.waitForShot(e2e::webPageShows, 10000, &page);
        app.keepShot(page, QStringLiteral("help-page-opening"));
        ASSERT_TRUE(shown) << "no help page\n" << app.standardError().constData();
        testsupport::pumpFor(1500);  // the page has loaded
        app.keepShot(app.shot(), QStringLiteral("help-page"));
        app.click(e2e::kPageBack);
        expectInPlace(app, computer, "back on the help page");
    }

    // Controls near the right edge still answer where they are drawn.
    app.click(e2e::kWebButton);
    QImage web;
    ASSERT_TRUE(app.waitForShot([&](const QImage& s) { return !e2e::mainScreenInPlace(s, computer); }, 3000, &web))
        << "the web-mode button does not answer";
    app.keepShot(web, QStringLiteral("main-web"));
    EXPECT_EQ(app.quit(), 0);
}

TEST(Returns, EditorTakesTypingAtOnceAndGoingOffScreenSaves)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    RealApp app(x);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();

    // Straight after each opening, with no click into the field.
    openEditor(app, e2e::kFirstRow, "address-empty");
    app.type(QStringLiteral("127.0.0.9"));
    app.click(e2e::kEditorSave);
    testsupport::pumpFor(600);

    openEditor(app, e2e::kSecondRow, "port-filled");
    app.key(QStringLiteral("ctrl+a"));
    app.type(QStringLiteral("9123"));
    app.click(e2e::kEditorSave);
    testsupport::pumpFor(600);

    app.click(e2e::kWebButton);
    testsupport::pumpFor(300);
    openEditor(app, e2e::kFirstRow, "web-address");
    app.key(QStringLiteral("ctrl+a"));
    app.type(QStringLiteral("http://127.0.0.1:8/s?q="));
    app.click(e2e::kEditorSave);
    testsupport::pumpFor(600);

    // Off the screen (as a minimized window goes): the settings are written now.
    EXPECT_FALSE(app.hasDocument(QStringLiteral("tcpIpStr.txt")));
    app.hideWindow();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return app.hasDocument(QStringLiteral("httpIpStr.txt")); }, 5000));
    EXPECT_EQ(app.readDocument(QStringLiteral("tcpIpStr.txt")), QByteArray("127.0.0.9"));
    EXPECT_EQ(app.readDocument(QStringLiteral("tcpPortStr.txt")), QByteArray("9123"));
    EXPECT_EQ(app.readDocument(QStringLiteral("httpIpStr.txt")), QByteArray("http://127.0.0.1:8/s?q="));

    // Back on the screen and off again: written again with what changed.
    app.showWindow();
    testsupport::pumpFor(500);
    QFile::remove(app.documentsFolder() + QStringLiteral("/tcpIpStr.txt"));
    app.hideWindow();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return app.hasDocument(QStringLiteral("tcpIpStr.txt")); }, 5000));
    app.showWindow();
    EXPECT_EQ(app.quit(), 0);
}

// A help page that cannot load says why in an alert that shows its whole
// message (it wraps); after it, the page's back control still returns.
TEST(Returns, PageThatCannotLoadSaysWhyInFull)
{
    if (!e2e::kBrowserEngineRuns) {
        GTEST_SKIP() << "the browser engine does not run in a sanitizer build";
    }
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    e2e::AppOptions options;
    options.config =
        "help_address=http://127.0.0.1:" + QByteArray::number(testsupport::FakeReceiver::closedPort()) + "/help\n";
    RealApp app(x, options);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    const QImage computer = app.shot();

    app.click(e2e::kHelpButton);
    QImage failed;
    const bool alerted = app.waitForShot([](const QImage& s) { return e2e::alertBottom(s) > 0; }, 15000, &failed);
    ASSERT_TRUE(alerted) << "no load-failure alert\n" << app.standardError().constData();
    // "net::ERR_CONNECTION_REFUSED" is wider than the box: two lines, and
    // the button's title. The page slides in behind the alert meanwhile, so
    // one picture can catch the window half flushed: the next ones count.
    const bool wrapped = app.waitForShot([](const QImage& s) { return e2e::alertTextLines(s) >= 3; }, 3000, &failed);
    app.keepShot(failed, QStringLiteral("alert-page-failed"));
    EXPECT_TRUE(wrapped) << "the alert shows " << e2e::alertTextLines(failed) << " lines of text";
    ASSERT_TRUE(app.pressAlertButton());
    testsupport::pumpFor(300);
    app.click(e2e::kPageBack);
    expectInPlace(app, computer, "a page that failed");
    EXPECT_EQ(app.quit(), 0);
}
