// The in-app web page on the real browser engine, against a web server in the
// test process: the page opened after a web delivery, what it loads and logs,
// its failure alert, its back control, that a page that is gone hears
// nothing of its load, and that page and deliveries share their cookies.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QWebEngineView>

#include <memory>

#include "support/QtPrint.h"
#include "support/AppHarness.h"
#include "support/ChildProcesses.h"
#include "support/EventLoop.h"
#include "support/FakeReceiver.h"
#include "support/FakeWebServer.h"
#include "platform/net/CookieStore.h"
#include "platform/net/FormRequest.h"
#include "screens/WebViewController.h"

namespace {

using testsupport::AppHarness;
using testsupport::FakeWebServer;
using Answer = testsupport::FakeWebServer::Answer;

// An upper limit for waits that may include the engine's start; waits for a delivery's alert get
// 8000 instead.
constexpr int kEngineMs = 30000;  // the engine's first start takes a while

// Pushes a page on address, as the app's callers do.
std::weak_ptr<WebViewController> openPage(AppHarness& app, const QString& address)
{
    auto page = std::make_shared<WebViewController>();
    page->setUrlString(address);
    // The local pointer ends with this function, so the returned weak pointer can be locked only
    // while something else, here the navigation, holds the page. That lets a test check that a
    // shown page is alive and that a popped one is gone.
    app.navigation().pushViewController(page, true);
    app.settle(0.5);
    return page;
}

class WebPageWebEngine : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so no requests or routes carry over. As a
    // member it also outlives the AppHarness in the test body, so the app is destroyed while its
    // server still exists.
    FakeWebServer server_;
};

TEST_F(WebPageWebEngine, TheSuccessAlertOpensThePageOnTheSentAddress)
{
    AppHarness app;
    BarcodeViewController& screen = app.screen();
    app.chooseWebMode();
    // The address ends in an open query value and the parameter is put after it, so "/s?wd=" and
    // "条码 1" become "/s?wd=条码 1".
    app.web().setIpStr(server_.url("/s?wd="));
    app.addFixedParameter(QStringLiteral("条码 1"));
    ASSERT_TRUE(app.web().switchWeb()->isOn());
    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 8000));
    ASSERT_EQ(app.topAlert()->message(), QStringLiteral("发送成功了"));
    ASSERT_TRUE(app.pressAlertButton(QStringLiteral("确定")));
    app.settle(0.5);

    // The cast gives null when another kind of screen is on top, and the assertion then ends the
    // test before page is used.
    auto* page = dynamic_cast<WebViewController*>(app.navigation().topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->urlString(), app.web().info().value_or(QString()));
    EXPECT_EQ(page->urlString(), server_.url("/s?wd=条码 1"));
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return app.logContains(QStringLiteral("-----DidFinishLoad----")); }, kEngineMs));
    // The target is reached twice: the delivery's POST, then the page's load.
    ASSERT_TRUE(server_.waitForRequests(2));
    // The wait above is an assertion, so the indexes 0 and 1 exist from here on.
    EXPECT_EQ(server_.requests()[0].method, "POST");
    EXPECT_EQ(server_.requests()[1].method, "GET");
    EXPECT_EQ(server_.requests()[1].target, server_.requests()[0].target);
    // In UTF-8, 条 is E6 9D A1 and 码 is E7 A0 81, and the space becomes %20. The tail "%201" is
    // therefore an escaped space followed by the digit 1.
    EXPECT_EQ(server_.requests()[1].target, "/s?wd=%E6%9D%A1%E7%A0%81%201");
    EXPECT_TRUE(app.alerts().empty());
    EXPECT_FALSE(screen.deliveryRunning());
}

TEST_F(WebPageWebEngine, LoadsTheEscapedAddressLogsAndGoesBack)
{
    AppHarness app;
    auto weak = openPage(app, server_.url("/p?a=b c&d=扫"));
    auto page = weak.lock();
    ASSERT_TRUE(page);
    ASSERT_EQ(app.navigation().topViewController(), page.get());
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
    // The log shows the escaped form: the space turns into %20 and 扫 into its three UTF-8 bytes,
    // while the separators ?, = and & stay as they are.
    EXPECT_TRUE(app.logContains(QStringLiteral("URL = ") + server_.url("/p?a=b%20c&d=%E6%89%AB")));

    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return app.logContains(QStringLiteral("-----DidFinishLoad----")); }, kEngineMs));
    EXPECT_TRUE(app.logContains(QStringLiteral("-----DidStartLoad-----")));
    ASSERT_EQ(server_.requests().size(), 1u) << "the page alone, nothing else";
    EXPECT_EQ(server_.requests()[0].target, "/p?a=b%20c&d=%E6%89%AB");
    EXPECT_TRUE(app.alerts().empty());

    // The web view fills the view under the bar; the back control is on it.
    ASSERT_NE(page->webView(), nullptr);
    // The height gives up what the top edge gains, so the lower edge stays at 460 whatever value
    // kBarHeight has.
    EXPECT_EQ(page->webView()->frame(),
              (ui::Rect{0, WebViewController::kBarHeight, 320, 460 - WebViewController::kBarHeight}));
    ASSERT_NE(page->webView()->engineView(), nullptr);
    EXPECT_EQ(page->webView()->engineView()->size(), page->webView()->size());
    EXPECT_TRUE(page->shouldAutorotateToInterfaceOrientation(ui::Portrait));
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ui::LandscapeLeft));
    EXPECT_FALSE(page->shouldAutorotateToInterfaceOrientation(ui::PortraitUpsideDown));

    ASSERT_NE(page->backButton(), nullptr);
    page->backButton()->tap();
    // The test's own strong pointer must go first. While it is held the page cannot be destroyed,
    // and the wait for weak.expired() below would time out.
    page.reset();
    app.settle(1.0);
    EXPECT_EQ(app.navigation().topViewController(), &app.screen());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return weak.expired(); }, 2000)) << "the popped page is released";
    EXPECT_TRUE(app.navigation().isNavigationBarHidden());
}

TEST_F(WebPageWebEngine, AFailedLoadShowsTheEnginesTextAndThePageStays)
{
    AppHarness app;
    auto weak =
        openPage(app, QStringLiteral("http://127.0.0.1:%1/nothing").arg(testsupport::FakeReceiver::closedPort()));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, kEngineMs));
    ui::AlertView* alert = app.topAlert();
    EXPECT_EQ(alert->title(), QString());
    // The wording belongs to the engine, so the test asks for some text and not for a fixed
    // sentence.
    EXPECT_FALSE(alert->message().isEmpty());
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("OK"));
    EXPECT_EQ(alert->delegate(), nullptr);
    // Counting at once would miss a second alert that the same failure raised a little later, so
    // the event loop runs on before the count.
    testsupport::pumpFor(300);
    EXPECT_EQ(app.alerts().size(), 1u) << "one alert for one failed load";
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(app.navigation().topViewController(), weak.lock().get());
    EXPECT_FALSE(app.logContains(QStringLiteral("-----DidFinishLoad----")));
}

TEST_F(WebPageWebEngine, AnAddressThatGivesNoUrlFailsLikeAnyLoad)
{
    AppHarness app;
    openPage(app, QStringLiteral("not an address"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 5000));
    EXPECT_EQ(app.topAlert()->title(), QString());
    EXPECT_EQ(app.topAlert()->buttonTitleAtIndex(0), QStringLiteral("OK"));
}

TEST_F(WebPageWebEngine, APagePoppedWhileLoadingHearsNothing)
{
    server_.route("/late", Answer::Late);
    AppHarness app;
    auto weak = openPage(app, server_.url("/late"));
    // The page must be popped in the middle of its load. Waiting for both the request and the
    // start line proves that the load is under way; a page popped earlier would pass the checks
    // below without testing them.
    ASSERT_TRUE(server_.waitForRequests(1, kEngineMs));
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return app.logContains(QStringLiteral("-----DidStartLoad-----")); }, kEngineMs));
    {
        // This strong pointer lives in a block of its own, so that it is gone before the wait for
        // the page's release.
        auto page = weak.lock();
        ASSERT_TRUE(page);
        page->back(nullptr);
    }
    app.settle(1.0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return weak.expired(); }, 2000));
    // The start line from before the pop is still in the log, and the check for DidStartLoad below
    // would find it if the log were not emptied.
    app.clearLog();
    testsupport::pumpFor(1500);  // past the server's late answer
    EXPECT_FALSE(app.logContains(QStringLiteral("DidFinishLoad")));
    EXPECT_FALSE(app.logContains(QStringLiteral("DidStartLoad")));
    EXPECT_TRUE(app.alerts().empty());
}

TEST_F(WebPageWebEngine, ALoginInThePageGoesWithTheNextDelivery)
{
    // The login page sets one cookie in its answer and one from its script.
    server_.addResponseHeader("/login", "Set-Cookie: login=alice; Path=/; HttpOnly");
    // The two cookies differ on purpose. The one in the header is HttpOnly, which hides it from
    // scripts, and has no expiry, so it is a session cookie. The script's cookie has a max-age of
    // 86400 seconds, one day, so it is meant to outlast the run.
    server_.setPage("/login", "<!DOCTYPE html><html><head><title>login</title><script>"
                              "document.cookie = 'remember=yes; path=/; max-age=86400';"
                              "</script></head><body>welcome</body></html>");
    AppHarness app;
    std::weak_ptr<WebViewController> weak = openPage(app, server_.url("/login"));
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return app.logContains(QStringLiteral("-----DidFinishLoad----")); }, kEngineMs));
    EXPECT_GT(testsupport::browserEngineProcesses(), 0) << "the page runs on the engine";
    // The finished load does not prove that the cookies have reached the shared store, so the
    // store is polled.
    ASSERT_TRUE(testsupport::pumpUntil(
        [] {
            int found = 0;
            for (const QNetworkCookie& c : net::CookieStore::shared()->cookies()) {
                // The comparison counts as 1 for either name and as 0 for other cookies, so one
                // cookie alone gives 1 and the wait goes on.
                found += c.name() == "login" || c.name() == "remember";
            }
            return found == 2;
        },
        5000));
    weak.lock()->back(nullptr);
    app.settle(1.0);

    // A web delivery now sends both.
    app.chooseWebMode();
    // The tests that expect a page after the delivery require this switch to be on. Here it is
    // off, and the two requests counted below are the login page and the POST.
    app.web().switchWeb()->setOn(false);
    app.web().setIpStr(server_.url("/s?q="));
    app.addFixedParameter(QStringLiteral("1"));
    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 8000));
    EXPECT_EQ(app.topAlert()->message(), QStringLiteral("发送成功了"));
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(server_.requests()[1].method, "POST");
    // Both cookies share one header, and searching for each pair leaves their order open.
    const QByteArray sent = server_.requests()[1].header("Cookie");
    EXPECT_TRUE(sent.contains("login=alice")) << sent.constData();
    EXPECT_TRUE(sent.contains("remember=yes")) << sent.constData();

    // The cookie with an expiry is on disk; the engine keeps none of its own.
    QFile kept(QDir(app.documentsFolder()).filePath(QStringLiteral("../Library/cookies")));
    // The app is still alive here, so the file has to be written during the run and not at its
    // end.
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray onDisk = kept.readAll();
    EXPECT_TRUE(onDisk.contains("remember=yes")) << onDisk.constData();
    EXPECT_FALSE(onDisk.contains("login=")) << "a session cookie lives for the run";
}

TEST_F(WebPageWebEngine, TheCookieADeliverySetIsSeenByThePage)
{
    // A delivery's answer sets a cookie; the success alert opens the page on
    // the sent address, and the page's request carries the cookie.
    server_.addResponseHeader("/s", "Set-Cookie: token=t1; Path=/");
    AppHarness app;
    app.chooseWebMode();
    app.web().setIpStr(server_.url("/s?wd="));
    app.addFixedParameter(QStringLiteral("x"));
    ASSERT_TRUE(app.web().switchWeb()->isOn());
    app.tapStart();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !app.alerts().empty(); }, 8000));
    ASSERT_TRUE(app.pressAlertButton(QStringLiteral("确定")));
    app.settle(0.5);
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return app.logContains(QStringLiteral("-----DidFinishLoad----")); }, kEngineMs));
    ASSERT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(server_.requests()[0].method, "POST");
    // The first request carries no cookie, which shows that the one in the second request came
    // from the delivery's answer and not from an earlier run.
    EXPECT_FALSE(server_.requests()[0].hasHeader("Cookie"));
    EXPECT_EQ(server_.requests()[1].method, "GET");
    EXPECT_EQ(server_.requests()[1].header("Cookie"), "token=t1");
}

}  // namespace
