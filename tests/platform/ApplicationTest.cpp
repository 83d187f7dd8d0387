/*
 * Drives the application object through launch, background, foreground and termination and checks
 * the order in which its delegate hears of each step. The delegate appends one word per callback
 * to a string list that the test owns, and the expectations compare that list with the expected
 * sequence. Starting the application runs the launch callback before the call returns; later steps
 * come from direct calls or from closing, minimizing, hiding and showing the delegate's window.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "PlatformHelpers.h"
#include "platform/ui/Application.h"
#include "support/QtPrint.h"

namespace {

// The journal is borrowed, not owned: each test declares the list before the application, so the
// list is destroyed last and callbacks during teardown still have somewhere to write.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    explicit RecordingDelegate(QStringList* journal) : journal_(journal) {}
    bool applicationDidFinishLaunching() override
    {
        *journal_ << "launch";
        window = std::make_unique<ui::Window>();
        window->makeKeyAndVisible();
        return true;
    }
    void applicationDidEnterBackground() override { *journal_ << "background"; }
    void applicationWillEnterForeground() override { *journal_ << "foreground"; }
    void applicationWillTerminate() override { *journal_ << "terminate"; }
    std::unique_ptr<ui::Window> window;

private:
    QStringList* journal_;
};

}  // namespace

TEST(Application, ClosingTheWindowEntersTheBackgroundBeforeTerminating)
{
    QStringList journal;
    // The raw pointer is kept only to reach the window; the application owns the delegate, so the
    // pointer must not be used after app.reset().
    auto* delegate = new RecordingDelegate(&journal);
    auto app = ui::Application::start(std::unique_ptr<ui::ApplicationDelegate>(delegate));
    ASSERT_EQ(ui::Application::shared(), app.get());
    EXPECT_EQ(journal, (QStringList{"launch"}));

    delegate->window->close();
    EXPECT_EQ(journal, (QStringList{"launch", "background", "terminate"}));
    EXPECT_TRUE(app->isTerminated());
    app->terminate();
    app->enterForeground();
    EXPECT_EQ(journal.size(), 3);
    app.reset();
    EXPECT_EQ(ui::Application::shared(), nullptr);
}

TEST(Application, BackgroundAndForegroundAlternate)
{
    QStringList journal;
    auto app = ui::Application::start(std::make_unique<RecordingDelegate>(&journal));
    app->enterForeground();  // already there
    app->enterBackground();
    app->enterBackground();  // already there
    app->enterForeground();
    app->enterBackground();
    // Five calls add only three entries, because asking for the state the application is already
    // in calls no delegate method.
    EXPECT_EQ(journal, (QStringList{"launch", "background", "foreground", "background"}));
    app->terminate();  // already in the background: straight to the end
    EXPECT_EQ(journal.last(), "terminate");
    EXPECT_EQ(journal.count("background"), 2);
}

// A minimized or hidden window is the app in the background; shown again,
// it is back in the foreground. Closing still ends the app.
TEST(Application, MinimizingOrHidingTheWindowEntersTheBackground)
{
    QStringList journal;
    auto* delegate = new RecordingDelegate(&journal);
    auto app = ui::Application::start(std::unique_ptr<ui::ApplicationDelegate>(delegate));
    ui::Window* window = delegate->window.get();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    window->setWindowState(Qt::WindowMinimized);
    // Window state changes may arrive as events, so the loop is run before the journal is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(journal, (QStringList{"launch", "background"}));
    EXPECT_TRUE(app->isInBackground());
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(journal, (QStringList{"launch", "background", "foreground"}));

    window->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.last(), "background");
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.last(), "foreground");
    EXPECT_FALSE(app->isInBackground());

    window->close();
    EXPECT_EQ(journal, (QStringList{"launch", "background", "foreground", "background", "foreground", "background",
                                    "terminate"}));
}
