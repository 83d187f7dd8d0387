// An app left alone on its main screen does (nearly) nothing: it repaints
// nothing, and its memory does not grow.
#include <gtest/gtest.h>

#include "RealApp.h"
#include "support/EventLoop.h"

TEST(Idle, TenQuietSecondsCostLittleProcessorTimeAndNoMemory)
{
    e2e::XServer x;
    ASSERT_TRUE(x.ok()) << x.problem().toStdString();
    e2e::RealApp app(x);
    ASSERT_TRUE(app.launch()) << app.problem().toStdString();
    testsupport::pumpFor(1000);  // the start is over

    const double cpuBefore = app.cpuSeconds();
    const qint64 memoryBefore = app.residentKb();
    ASSERT_GE(cpuBefore, 0);
    ASSERT_GT(memoryBefore, 0);
    testsupport::pumpFor(10000);
    const double busy = (app.cpuSeconds() - cpuBefore) / 10.0;
    const qint64 grown = app.residentKb() - memoryBefore;

    EXPECT_LT(busy, 0.03) << "share of one core used while idle";
    EXPECT_LT(grown, 2048) << "kB the resident memory grew while idle";
    EXPECT_EQ(app.quit(), 0);
}
