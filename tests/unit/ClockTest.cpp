/*
 * Checks the two ways Clock keeps time and the FX_DEMO_CLOCK switch. Advance takes a host time in
 * seconds and a wall time in nanoseconds, and its first argument decides which one counts. The
 * switch tests change the variable of the running process and put it back themselves.
 */
#include "plugin/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using ffglqs::Clock;

constexpr std::int64_t kSecond = 1000000000;

TEST(DemoClockSwitch, AnyValueIncludingEmptySwitchesItOn)
{
    const char* saved = std::getenv("FX_DEMO_CLOCK");
    // Copied, because the setenv calls below may invalidate the text getenv returned.
    const std::string savedValue = saved != nullptr ? saved : "";

    ASSERT_EQ(setenv("FX_DEMO_CLOCK", "", 1), 0);
    EXPECT_TRUE(ffglqs::ReadDemoClockSwitch());
    ASSERT_EQ(setenv("FX_DEMO_CLOCK", "0", 1), 0);
    EXPECT_TRUE(ffglqs::ReadDemoClockSwitch());
    ASSERT_EQ(unsetenv("FX_DEMO_CLOCK"), 0);
    EXPECT_FALSE(ffglqs::ReadDemoClockSwitch());

    if (saved != nullptr) {
        setenv("FX_DEMO_CLOCK", savedValue.c_str(), 1);
    }
}

TEST(DemoClockSwitch, IsReadOnceForTheProcess)
{
    const bool first = ffglqs::DemoClockEnabled();
    const char* saved = std::getenv("FX_DEMO_CLOCK");
    const std::string savedValue = saved != nullptr ? saved : "";
    // The variable is turned to the opposite of the first answer, so a second reading would show.
    if (first) {
        unsetenv("FX_DEMO_CLOCK");
    } else {
        setenv("FX_DEMO_CLOCK", "", 1);
    }
    EXPECT_EQ(ffglqs::DemoClockEnabled(), first);
    if (saved != nullptr) {
        setenv("FX_DEMO_CLOCK", savedValue.c_str(), 1);
    } else {
        unsetenv("FX_DEMO_CLOCK");
    }
}

TEST(DemoClock, FollowsHostTimeWithALimitedStep)
{
    struct Step {
        double host;
        float time;
        float delta;
    };
    // The rows run on one clock, so each delta depends on the row before. Time is the host time
    // modulo 4096: 8197 gives 5. From 0.2 that is a step of 4.8, capped at 0.25.
    const Step steps[] = {
        {0.1, 0.1f, 0.1f},
        {0.2, 0.2f, 0.1f},      // an ordinary frame
        {3.2, 3.2f, 0.25f},     // a jump of 3 s is capped
        {3.2, 3.2f, 0.0f},      // standing still
        {1.0, 1.0f, 0.0f},      // going back
        {4095.9, 4095.9f, 0.25f},
        {4096.1, 0.1f, 0.0f},   // wrapped past 4096 back to near 0
        {4096.2, 0.2f, 0.1f},
        {8192.0 + 5.0, 5.0f, 0.25f},
    };
    Clock clock(0);
    std::int32_t frame = 0;
    for (const Step& s : steps) {
        // The wall clock is ignored by the demo clock.
        clock.Advance(true, s.host, 1234567 * kSecond);
        ++frame;
        EXPECT_EQ(clock.Frame(), frame);
        EXPECT_NEAR(clock.Time(), s.time, 1e-3f) << "host " << s.host;
        EXPECT_NEAR(clock.DeltaTime(), s.delta, 1e-3f) << "host " << s.host;
    }
}

TEST(WallClock, CountsSecondsSinceConstructionWithoutLimit)
{
    // A start other than zero shows that time counts from construction: 5.5 s on the wall clock
    // reads as 0.5.
    const std::int64_t start = 5 * kSecond;
    Clock clock(start);
    EXPECT_EQ(clock.Frame(), 0);

    clock.Advance(false, 99.0, start + kSecond / 2);
    EXPECT_EQ(clock.Frame(), 1);
    EXPECT_FLOAT_EQ(clock.Time(), 0.5f);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 0.5f);

    clock.Advance(false, 99.0, start + 10 * kSecond);
    EXPECT_EQ(clock.Frame(), 2);
    EXPECT_FLOAT_EQ(clock.Time(), 10.0f);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 9.5f) << "a long gap is not capped";

    clock.Advance(false, 99.0, start + 10 * kSecond);
    EXPECT_FLOAT_EQ(clock.DeltaTime(), 0.0f);
}

} // namespace
