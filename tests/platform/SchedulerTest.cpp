/*
 * Tests delayed calls on the one main scheduler, first with time moved by hand and then on the
 * real event loop. In manual mode advance() and runAll() run the calls in order of due time and
 * move the clock along. In real mode the loop has to be pumped for anything to run. As all tests
 * share the scheduler, each must leave it empty and in real mode.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "PlatformHelpers.h"
#include "platform/foundation/Scheduler.h"
#include "support/EventLoop.h"
#include "support/ManualScheduler.h"

using foundation::Scheduler;

TEST(Scheduler, CallsRunByDueTimeTiesInTheOrderScheduled)
{
    testsupport::ManualScheduler manual;
    Scheduler& s = Scheduler::main();
    QStringList ran;
    s.after(0.5, [&] { ran << "b0.5"; });
    s.after(0.15, [&] { ran << "a0.15"; });
    s.after(0.5, [&] { ran << "c0.5"; });
    s.after(0, [&] { ran << "now"; });
    const Scheduler::Id dropped = s.after(0.3, [&] { ran << "cancelled"; });
    s.cancel(dropped);
    s.cancel(dropped);  // twice: harmless
    // Five calls were scheduled and one was cancelled; cancelling it twice does not lower the
    // count twice.
    EXPECT_EQ(s.pending(), 4u);

    s.advance(0.1);
    EXPECT_EQ(ran, (QStringList{"now"}));
    // The clock now stands at 0.1 + 0.4 = 0.5, and calls due exactly at the end of the span still
    // run.
    s.advance(0.4);
    EXPECT_EQ(ran, (QStringList{"now", "a0.15", "b0.5", "c0.5"}));
    EXPECT_EQ(s.pending(), 0u);
}

TEST(Scheduler, AdvanceRunsCallsScheduledOnTheWayWithinTheSpan)
{
    testsupport::ManualScheduler manual;
    Scheduler& s = Scheduler::main();
    std::vector<double> at;
    const double start = s.now();
    s.after(0.5, [&] {
        // While a call runs, now() is its own due time and not the end of the span, so delays set
        // inside it count from 0.5.
        at.push_back(s.now() - start);
        s.after(0.5, [&] { at.push_back(s.now() - start); });  // due at 1.0: inside
        s.after(2.0, [&] { at.push_back(s.now() - start); });  // due at 2.5: outside
    });
    s.advance(1.2);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 0.5, 1e-9);
    EXPECT_NEAR(at[1], 1.0, 1e-9);
    EXPECT_NEAR(s.now() - start, 1.2, 1e-9);
    EXPECT_EQ(s.pending(), 1u);

    s.runAll();
    EXPECT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[2], 2.5, 1e-9);
}

TEST(Scheduler, RunAllStopsAtItsBoundAndClearDropsEverything)
{
    testsupport::ManualScheduler manual;
    Scheduler& s = Scheduler::main();
    int runs = 0;
    // The function names itself through a reference, so the variable has to outlive the pending
    // calls; clear() drops the last one.
    std::function<void()> again = [&] {
        ++runs;
        s.after(1, again);  // a call that always schedules itself
    };
    s.after(1, again);
    // Each run schedules one more, so without a bound this would never end. After ten runs the
    // eleventh call is left pending.
    s.runAll(10);
    EXPECT_EQ(runs, 10);
    EXPECT_EQ(s.pending(), 1u);
    s.clear();
    EXPECT_EQ(s.pending(), 0u);
}

TEST(Scheduler, RealModeRunsOnTheEventLoop)
{
    Scheduler& s = Scheduler::main();
    ASSERT_FALSE(s.isManual());
    QStringList ran;
    s.after(0.05, [&] { ran << "later"; });
    s.after(0, [&] { ran << "first"; });
    const Scheduler::Id dropped = s.after(0.01, [&] { ran << "cancelled"; });
    s.cancel(dropped);
    EXPECT_TRUE(ran.isEmpty());  // never from inside after()
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ran.size() == 2; }, 3000));
    EXPECT_EQ(ran, (QStringList{"first", "later"}));

    // Switching to manual mode stops the clock; nothing runs by itself.
    s.setManual(true);
    s.after(0, [&] { ran << "manual"; });
    // The condition is never true, so this simply lets the loop turn for the whole span.
    testsupport::pumpUntil([] { return false; }, 30);
    EXPECT_EQ(ran.size(), 2);
    // The call left over from manual mode is not lost: it runs once the loop drives the scheduler
    // again.
    s.setManual(false);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ran.size() == 3; }, 3000));
}
