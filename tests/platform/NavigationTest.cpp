/*
 * Checks the order of appearance steps, the frames and the lifetimes of screens as they are
 * pushed, popped, presented and dismissed. Each test screen writes its steps into a journal shared
 * by all screens of that test, so one list comparison proves the order across several screens. The
 * journal is cleared between phases to keep each comparison to one action. Weak pointers show when
 * a controller lets a screen go, and time is either moved by hand or left to the real event loop.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "PlatformHelpers.h"
#include "platform/ui/NavigationController.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"
#include "support/QtPrint.h"

namespace {

// Writes every appearance step into a shared journal.
class Screen : public ui::ViewController {
public:
    // The journal is not owned. It has to outlive every screen, which is why the tests declare it
    // first.
    Screen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}
    void viewDidLoad() override { *journal_ << name_ + ".didLoad"; }
    void viewWillAppear(bool) override { *journal_ << name_ + ".willAppear"; }
    void viewDidAppear(bool) override { *journal_ << name_ + ".didAppear"; }
    void viewWillDisappear(bool) override { *journal_ << name_ + ".willDisappear"; }
    void viewDidDisappear(bool) override { *journal_ << name_ + ".didDisappear"; }

private:
    QString name_;
    QStringList* journal_;
};

}  // namespace

TEST(Navigation, PushAndPopCallTheAppearStepsAndPopReleasesLater)
{
    QStringList journal;
    auto root = std::make_shared<Screen>("root", &journal);
    ui::NavigationController nav(root);
    EXPECT_EQ(nav.view()->frame(), ui::applicationFrame());
    EXPECT_EQ(journal, (QStringList{"root.didLoad", "root.willAppear", "root.didAppear"}));
    EXPECT_EQ(root->navigationController(), &nav);
    // The bar takes 44 of the 460 points of height, which leaves 416 for the screen.
    EXPECT_EQ(root->view()->frame(), (ui::Rect{0, 44, 320, 416}));  // below the bar

    journal.clear();
    auto editor = std::make_shared<Screen>("editor", &journal);
    // A weak pointer watches the editor without keeping it alive.
    std::weak_ptr<Screen> weakEditor = editor;
    nav.pushViewController(editor, true);
    // The new screen loads before the old one is told to leave, and the old one is told that it
    // has gone only after the new one has appeared. The whole list is there when the push returns,
    // although it is animated.
    EXPECT_EQ(journal, (QStringList{"editor.didLoad", "root.willDisappear", "editor.willAppear", "editor.didAppear",
                                    "root.didDisappear"}));
    EXPECT_EQ(nav.topViewController(), editor.get());
    EXPECT_EQ(editor->view()->superview(), nav.view());
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_TRUE(nav.navigationBar()->showsBackButton());
    // The test gives up its own hold, so that the later expiry depends on the navigation
    // controller alone.
    editor.reset();

    journal.clear();
    nav.popViewControllerAnimated(true);
    // There is no second root.didLoad: the root kept its view while it was covered and only goes
    // through the appearance steps again.
    EXPECT_EQ(journal,
              (QStringList{"editor.willDisappear", "root.willAppear", "root.didAppear", "editor.didDisappear"}));
    EXPECT_EQ(nav.topViewController(), root.get());
    EXPECT_EQ(root->view()->superview(), nav.view());
    EXPECT_FALSE(weakEditor.expired());  // still held until the loop turns
    EXPECT_TRUE(testsupport::pumpUntil([&] { return weakEditor.expired(); }, 1000));

    // With one screen left a pop does nothing, so the stack never becomes empty here.
    nav.popViewControllerAnimated(false);  // the root stays
    EXPECT_EQ(nav.viewControllers().size(), 1u);
}

TEST(Navigation, BarItemsReplaceTheBackButtonAndTheBarHides)
{
    QStringList journal;
    auto root = std::make_shared<Screen>("root", &journal);
    ui::NavigationController nav(root);
    // Asking for the view brings the root on screen before anything is pushed.
    nav.view();
    auto editor = std::make_shared<Screen>("editor", &journal);
    nav.pushViewController(editor, false);

    // The drawn back button pops.
    ui::NavigationBar* bar = nav.navigationBar();
    bar->tapLeft();
    EXPECT_EQ(nav.topViewController(), root.get());

    QStringList pressed;
    // The same editor can be pushed again, as the test's own shared pointer kept it through the
    // pop.
    nav.pushViewController(editor, false);
    // The items are set while the editor is already on top, so the checks below also prove that
    // the bar follows later changes and not just the state at the push.
    editor->navigationItem().setLeftBarButtonItem(
        std::make_shared<ui::BarButtonItem>("返回", ui::BarItemBordered, [&] { pressed << "left"; }));
    editor->navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("保存", ui::BarItemBordered, [&] { pressed << "right"; }));
    EXPECT_FALSE(bar->showsBackButton());
    ASSERT_NE(bar->leftItem(), nullptr);
    EXPECT_EQ(bar->leftItem()->title(), "返回");
    bar->tapLeft();
    bar->tapRight();
    EXPECT_EQ(pressed, (QStringList{"left", "right"}));
    EXPECT_EQ(nav.topViewController(), editor.get());  // the left item replaced the back step

    bar->setTintColor({0.1, 0.2, 0.3, 1});
    EXPECT_EQ(bar->tintColor(), (ui::Color{0.1, 0.2, 0.3, 1}));

    nav.setNavigationBarHidden(true);
    EXPECT_TRUE(bar->isHidden());
    // Hiding the bar gives its 44 points to the screen on top, 416 + 44 = 460, and showing it
    // takes them back.
    EXPECT_EQ(editor->view()->frame(), (ui::Rect{0, 0, 320, 460}));
    nav.setNavigationBarHidden(false);
    EXPECT_EQ(editor->view()->frame(), (ui::Rect{0, 44, 320, 416}));
}

TEST(Navigation, ModalDismissalShowsThePresenterAgainThenCompletes)
{
    // Under the manual scheduler time stands still until advance() is called, so the state in the
    // middle of the dismissal can be examined.
    testsupport::ManualScheduler manual;
    QStringList journal;
    auto root = std::make_shared<Screen>("main", &journal);
    ui::NavigationController nav(root);
    nav.view();
    journal.clear();

    auto reader = std::make_shared<Screen>("reader", &journal);
    std::weak_ptr<Screen> weakReader = reader;
    root->presentModalViewController(reader, true);
    EXPECT_EQ(journal, (QStringList{"reader.didLoad", "reader.willAppear", "reader.didAppear"}));
    EXPECT_TRUE(ui::ViewController::isAnyModalPresentation());
    EXPECT_EQ(root->modalViewController(), reader.get());
    EXPECT_EQ(reader->presentingViewController(), root.get());
    EXPECT_EQ(reader->view()->frame(), ui::applicationFrame());
    reader.reset();  // the presentation holds it

    journal.clear();
    bool completed = false;
    // The locked pointer lives only to the end of this statement. After it the presentation is
    // again the sole holder of the reader.
    weakReader.lock()->dismissModalViewControllerAnimated(true, [&] {
        journal << "completion";
        completed = true;
        EXPECT_FALSE(weakReader.expired());  // released only after the completion
    });
    // The dismissal has begun but not ended: only willDisappear has been written, and the
    // presentation still counts as open.
    EXPECT_TRUE(weakReader.lock()->isBeingDismissed());
    EXPECT_TRUE(ui::ViewController::isAnyModalPresentation());
    EXPECT_EQ(journal, (QStringList{"reader.willDisappear"}));
    // A second dismissal while the first is under way changes nothing.
    root->dismissModalViewControllerAnimated(true, [&] { journal << "second completion"; });

    // The two advances close in on the end of the slide: not yet over after 0.29 seconds, over
    // after 0.31.
    foundation::Scheduler::main().advance(0.29);
    EXPECT_FALSE(completed);
    foundation::Scheduler::main().advance(0.02);
    // Unlike a push or pop, the leaving screen is reported gone before the other one starts to
    // appear, and the completion runs between the presenter's willAppear and didAppear. The exact
    // list also proves that the second completion was dropped.
    EXPECT_EQ(journal, (QStringList{"reader.willDisappear", "reader.didDisappear", "main.willAppear", "completion",
                                    "main.didAppear"}));
    EXPECT_FALSE(ui::ViewController::isAnyModalPresentation());
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_TRUE(weakReader.expired());
}

TEST(Navigation, ModalDismissalWithoutAnimationIsAtOnce)
{
    QStringList journal;
    auto root = std::make_shared<Screen>("main", &journal);
    auto reader = std::make_shared<Screen>("reader", &journal);
    root->presentModalViewController(reader, false);
    journal.clear();
    // Here no time has to pass: all steps and the completion have run when the call returns, in
    // the same order as in the animated case.
    reader->dismissModalViewControllerAnimated(false, [&] { journal << "completion"; });
    EXPECT_EQ(journal, (QStringList{"reader.willDisappear", "reader.didDisappear", "main.willAppear", "completion",
                                    "main.didAppear"}));
    EXPECT_FALSE(ui::ViewController::isAnyModalPresentation());
    // The test still holds the reader, so its view can be asked and must no longer hang in any
    // parent.
    EXPECT_EQ(reader->view()->superview(), nullptr);
}

// The slides run on the real event loop in a shown window: once a push or a
// pop has finished sliding, every screen stands where its frame says, on
// screen as well as in the model.
TEST(Navigation, ScreensStandInPlaceOnScreenAfterEachSlide)
{
    auto window = platformtest::shownWindow();
    QStringList journal;
    auto root = std::make_shared<Screen>("root", &journal);
    ui::NavigationController nav(root);
    window->addSubview(nav.view());
    nav.setNavigationBarHidden(true);
    ui::View* rootView = root->view();
    // Adds up the real widget positions from the view to the window, so a view left shifted by a
    // slide shows here even if its frame is right.
    auto onScreen = [&](ui::View* v) { return v->mapTo(window.get(), QPoint(0, 0)); };
    // The navigation view starts at 20, below the status bar, and with the bar hidden the root
    // fills it from its top.
    ASSERT_EQ(onScreen(rootView), QPoint(0, 20));

    auto slideOver = [] { testsupport::pumpFor(600); };
    // Without the bar the editor stands at 20, with it at 20 + 44 = 64. Both rounds use the same
    // window and controller, so an offset left by the first would show in the second.
    for (bool barShown : {false, true}) {
        auto editor = std::make_shared<Screen>("editor", &journal);
        nav.setNavigationBarHidden(!barShown);
        nav.pushViewController(editor, true);
        slideOver();
        EXPECT_EQ(onScreen(editor->view()), QPoint(0, barShown ? 64 : 20)) << barShown;
        EXPECT_EQ(onScreen(nav.view()), QPoint(0, 20)) << barShown;
        // The bar is hidden just before the pop, so the change of layout and the slide overlap.
        // The root must still end at its full 460 points.
        nav.setNavigationBarHidden(true);
        nav.popViewControllerAnimated(true);
        slideOver();
        EXPECT_EQ(onScreen(rootView), QPoint(0, 20)) << barShown;
        EXPECT_EQ(onScreen(nav.view()), QPoint(0, 20)) << barShown;
        EXPECT_EQ(rootView->size(), QSize(320, 460)) << barShown;
        EXPECT_EQ(nav.view()->geometry(), QRect(0, 20, 320, 460)) << barShown;
    }
}
