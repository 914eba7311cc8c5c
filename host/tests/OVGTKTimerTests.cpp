#include <glib.h>

#include <gtest/gtest.h>

#include "host/OVGTKTimer.h"
#include "host/tests/HostTestSupport.h"

// Timers on the GLib main loop: a timer repeats until stopped, restarting replaces it, a
// callback may stop its own timer, and a posted task runs once even when it ends the timer
// object that posted it.
TEST(GTKTimerTest, TimersRepeatUntilStoppedAndPostedTasksOutliveTheirTimer)
{
    auto timer = std::make_unique<OVGTKTimer>();
    int ticks = 0;
    int replaced = 0;
    timer->Start(1, 5, [&] { ++replaced; });
    timer->Start(1, 5, [&] {
        if (++ticks == 3)
            timer->Stop(1);
    });
    EXPECT_TRUE(timer->IsRunning(1));
    EXPECT_FALSE(RunMainLoopUntil([] { return false; }, 200));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(replaced, 0);
    EXPECT_FALSE(timer->IsRunning(1));

    int runs = 0;
    timer->Start(2, 5, [&] { ++ticks; });
    timer->Post([&] {
        ++runs;
        timer.reset();
    });
    EXPECT_TRUE(RunMainLoopUntil([&] { return !timer; }, 2000));
    EXPECT_FALSE(RunMainLoopUntil([] { return false; }, 50));
    EXPECT_EQ(runs, 1);
}
