// The web loop's restart when the main screen shows again: after the camera
// reader has left, nothing restarts (a cancel must end the loop); after a
// screen pushed on the navigation stack, the next walk starts.
#include <gtest/gtest.h>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/NavigationController.h"
#include "screens/URLViewController.h"
#include "support/AppHarness.h"

namespace {

class WebLoop : public ::testing::Test {
protected:
    testsupport::AppHarness app;
    BarcodeViewController& s = app.screen();

    void SetUp() override
    {
        app.chooseWebMode();
        app.web().setIpStr(QStringLiteral("http://127.0.0.1:9/?q="));
        app.addParameter(QStringLiteral("拍摄条码"));
        app.web().setRepeat(1);
    }
    void advance(double seconds) { foundation::Scheduler::main().advance(seconds); }
};

TEST_F(WebLoop, CancellingTheReaderEndsTheLoop)
{
    app.tapStart();
    advance(1.0);
    ASSERT_NE(s.capture->zbarReader.lock(), nullptr) << "the walk waits at a reader";
    const uint64_t walk = s.walk->walkId();

    s.zbarCancelMethod();
    advance(2.0);

    EXPECT_EQ(s.walk->walkId(), walk) << "no new walk after the cancel";
    EXPECT_FALSE(ui::ViewController::isAnyModalPresentation());
    EXPECT_TRUE(s.modes.computer.messArray.isEmpty());
    EXPECT_TRUE(app.web().messArray().isEmpty());
}

TEST_F(WebLoop, ShowingAgainAfterAPushedScreenStartsTheNextWalk)
{
    auto editor = std::make_shared<URLViewController>();
    app.navigation().pushViewController(editor, false);
    advance(0.5);
    const uint64_t walk = s.walk->walkId();

    app.navigation().popViewControllerAnimated(false);
    advance(0.1);
    EXPECT_EQ(s.walk->walkId(), walk) << "not before 0.15 seconds";
    advance(0.1);
    EXPECT_EQ(s.walk->walkId(), walk + 1);
    EXPECT_NE(s.capture->zbarReader.lock(), nullptr);
    s.zbarCancelMethod();
    advance(1.0);
}

}  // namespace
