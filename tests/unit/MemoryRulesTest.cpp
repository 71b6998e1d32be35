// Sizes, capture timing, slot order and time step of the effect memory
// stages: the pure rules behind the echo ring, the pre-pass and the state pair.
#include "fx/MemorySizes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using fx::EchoCapture;

TEST(CappedMemorySize, ScalesTheViewportAndCapsAt1920x1080Pixels)
{
    const struct {
        std::int32_t w, h;
        float scale;
        std::int32_t ew, eh;
    } cases[] = {
        {1920, 1080, 0.5f, 960, 540},
        {1920, 1080, 1.0f, 1920, 1080}, // exactly the cap: unchanged
        {100, 10, 0.5f, 50, 8},         // at least 8 a side
        {5, 5, 1.0f, 8, 8},
        {101, 51, 0.5f, 51, 26}, // 50.5 and 25.5 round away from zero
        // 3840 x 2160 is four times the cap: both halved.
        {3840, 2160, 1.0f, 1920, 1080},
        // 1763.6 x 1175.8 after the factor 1/sqrt(6e6 / 2073600): truncated.
        {3000, 2000, 1.0f, 1763, 1175},
        // A long thin strip keeps its floor of 8 after the cap.
        {400000, 8, 1.0f, 321993, 8},
    };
    for (const auto& c : cases) {
        const fx::Size2 s = fx::CappedMemorySize(c.w, c.h, c.scale);
        EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h << " at " << c.scale;
    }
}

TEST(PrePassSize, KeepsAtLeast720LinesOnLargeOutputsAndFitsThePixelLimit)
{
    const struct {
        std::int32_t rw, rh, unclamped;
        float scale;
        double limit;
        fx::Size2 fixed;
        std::int32_t ew, eh;
    } cases[] = {
        {1920, 1080, 1080, 0.5f, 1036800.0, {}, 1280, 720},  // raised to 720 lines
        {1066, 600, 600, 0.5f, 1036800.0, {}, 1066, 600},    // never reduced at 720 or fewer
        {1280, 720, 720, 0.5f, 1036800.0, {}, 1280, 720},
        {3840, 2160, 2160, 0.5f, 1036800.0, {}, 1357, 763},  // 1920 x 1080, then / sqrt 2
        {3840, 2160, 2160, 0.25f, 1036800.0, {}, 1280, 720}, // 540 lines raised to 720
        {1920, 1080, 1080, 0.8f, 1036800.0, {}, 1357, 763},  // 1536 x 864 over the limit
        {1920, 1080, 1080, 0.5f, 1.0, {}, 85, 48},           // a limit below 4096 counts as 4096
        {100, 16, 10, 0.5f, 1036800.0, {}, 100, 16},         // clamped height of a tiny output
        {1920, 1080, 1080, 0.5f, 1036800.0, {64, 32}, 64, 32},
        {1920, 1080, 1080, 0.5f, 1036800.0, {0, 32}, 1280, 720}, // a fixed width of 0 is no fixed size
    };
    for (const auto& c : cases) {
        const fx::Size2 s = fx::PrePassSize({c.rw, c.rh}, c.unclamped, c.scale, c.limit, c.fixed);
        EXPECT_EQ(s.width, c.ew) << c.rw << "x" << c.rh << " at " << c.scale;
        EXPECT_EQ(s.height, c.eh) << c.rw << "x" << c.rh << " at " << c.scale;
    }
    EXPECT_EQ(fx::UnclampedRenderHeight(20, 0.5f), 10);
    EXPECT_EQ(fx::UnclampedRenderHeight(2160, 0.5f), 1080);
}

TEST(EchoDelay, TheDelayParameterHasAFloorTheDefaultHasNot)
{
    EXPECT_EQ(fx::EchoDelay(true, 0.0f, 0.1f), 0.02f);
    EXPECT_EQ(fx::EchoDelay(true, 0.02f, 0.1f), 0.02f);
    EXPECT_EQ(fx::EchoDelay(true, -1.0f, 0.1f), 0.02f);
    EXPECT_EQ(fx::EchoDelay(true, 0.25f, 0.1f), 0.25f);
    EXPECT_EQ(fx::EchoDelay(false, 0.0f, 0.005f), 0.005f);
    EXPECT_EQ(fx::EchoDelay(false, 0.0f, 0.0f), 0.0f);
}

TEST(EchoCapture, ForcedOnAFreshRingAStartABackwardsClockOrAPause)
{
    const struct {
        bool fresh;
        double last, now;
        float delay;
        EchoCapture expected;
    } cases[] = {
        {true, 1.0, 1.01, 0.1f, EchoCapture::Forced},
        {false, -1.0, 0.0, 0.1f, EchoCapture::Forced},
        {false, 2.0, 1.9, 0.1f, EchoCapture::Forced},
        {false, 1.0, 2.6, 0.1f, EchoCapture::Forced},   // above 1.5 s
        {false, 1.0, 2.5, 0.1f, EchoCapture::Regular},  // 1.5 s exactly is a regular one
        {false, 1.0, 1.05, 0.1f, EchoCapture::None},
        {false, 1.0, 1.125, 0.125f, EchoCapture::Regular}, // the delay reached
        // Exactly one delay apart in the host's double times, though 0.1f is
        // a little above 0.1 and 1.1 - 1.0 a little above 0.1 in double.
        {false, 1.0, 1.1, 0.1f, EchoCapture::Regular},
        {false, 100000.0, 100000.1, 0.1f, EchoCapture::Regular},
        {false, 1.0 / 60.0, 7.0 / 60.0, 0.1f, EchoCapture::Regular}, // six frames at 60 per second
        {false, 1.0, 1.0999, 0.1f, EchoCapture::None},
        {false, 1.0, 1.0, 0.0f, EchoCapture::Regular},  // no delay: every frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::DecideEchoCapture(c.fresh, c.last, c.now, c.delay), c.expected)
            << c.fresh << " " << c.last << " -> " << c.now;
}

TEST(EchoSlot, NewestFirstAndTheOldestRepeated)
{
    const struct {
        std::int32_t ringIndex, count;
        std::int32_t slots[4];
    } cases[] = {
        {0, 3, {2, 1, 0, 0}}, // after a forced capture
        {1, 3, {0, 2, 1, 1}},
        {2, 4, {1, 0, 3, 2}},
        {0, 1, {0, 0, 0, 0}},
        {1, 2, {0, 1, 1, 1}},
    };
    for (const auto& c : cases)
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(fx::EchoSlot(c.ringIndex, c.count, i), c.slots[i])
                << "ring index " << c.ringIndex << ", count " << c.count << ", echo " << i;
}

TEST(StateStep, StartsOverOnAGapABackwardsClockOrANewPair)
{
    const struct {
        bool fresh;
        double last, now;
        float dt;
        bool reset;
    } cases[] = {
        {false, -1.0, 5.0, 0.016666668f, true},
        {false, 5.0, 4.9, 0.016666668f, true},
        {false, 5.0, 6.01, 0.016666668f, true},
        {true, 5.0, 5.02, 0.016666668f, true},
        {false, 5.0, 6.0, 0.06666667f, false}, // 1 s exactly: clamped, kept
        {false, 5.0, 5.0, 0.004166667f, false}, // a repeated host time
        {false, 5.0, 5.03125, 0.03125f, false},
    };
    for (const auto& c : cases) {
        const fx::StateStep s = fx::DecideStateStep(c.fresh, c.last, c.now);
        EXPECT_EQ(s.dt, c.dt) << c.fresh << " " << c.last << " -> " << c.now;
        EXPECT_EQ(s.reset, c.reset) << c.fresh << " " << c.last << " -> " << c.now;
    }
}

} // namespace
