// Sizes, render scale, frame step, warm-up and bar count: the pure rules the
// frame pipeline derives every frame.
#include "fx/FrameSizes.h"
#include "fx/FrameTiming.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldSize, FollowsThePluginViewportAspectAt480Wide)
{
    // The width stays at 480 and the height is 480 x h / w, rounded: 1920 x 1080 gives 270, and
    // 1080 x 1920 gives 853.33, so 853. The tallest case, 1080 x 2560, gives 1137.8 and lands on
    // the upper bound of 1138.
    const struct {
        std::uint32_t w, h;
        std::int32_t expectedHeight;
    } cases[] = {
        {1920, 1080, 270}, {1080, 1920, 853}, {1280, 720, 270}, {3840, 2160, 270},
        // A zero width counts as 1; a zero height too, then the floor of 16.
        {0, 1, 480},       {0, 0, 480},       {1, 0, 480},      {4000, 10, 16}, {1920, 16, 16},
        // 480 x 1001 / 960 = 500.5 rounds away from zero.
        {960, 1001, 501},
        // Portrait screens up to 21:9 turned on its side keep 480 across.
        {768, 1366, 854}, {1080, 2340, 1040}, {1080, 2520, 1120}, {1080, 2560, fx::kMaxFieldHeight},
    };
    for (const auto& c : cases) {
        const fx::Size2 field = fx::FieldSize(c.w, c.h);
        EXPECT_EQ(field.width, 480) << c.w << "x" << c.h;
        EXPECT_EQ(field.height, c.expectedHeight) << c.w << "x" << c.h;
    }
}

TEST(FieldSize, TallStripsGetTheFieldOfTheirLyingDownTwinTurnedUpright)
{
    // Once 480 across would need more than 1138 rows, the sides swap roles: the height becomes 480
    // and the width 480 x w / h. For 1000 x 2372 that is 202.4, so 202.
    const struct {
        std::uint32_t w, h;
        std::int32_t expectedWidth;
    } cases[] = {
        {1000, 2372, 202}, // 480 across would be 1139 rows, one past the bound
        {36, 1080, 16},    // 480 x 36 / 1080 = 16
        {1080, 3840, 135},
        // At least 16 across, however thin the strip.
        {8, 4320, 16}, {1, 16384, 16}, {0, 16384, 16}, {1, 0xFFFFFFFFu, 16},
    };
    for (const auto& c : cases) {
        const fx::Size2 field = fx::FieldSize(c.w, c.h);
        EXPECT_EQ(field.width, c.expectedWidth) << c.w << "x" << c.h;
        EXPECT_EQ(field.height, 480) << c.w << "x" << c.h;
        // Swapping the arguments must swap the result, which ties this branch to the landscape
        // rule instead of to the table alone.
        const fx::Size2 lyingDown = fx::FieldSize(c.h, c.w);
        EXPECT_EQ(field.width, lyingDown.height) << c.w << "x" << c.h;
        EXPECT_EQ(field.height, lyingDown.width) << c.w << "x" << c.h;
    }
}

TEST(FieldSize, NoSideEverLeavesItsBounds)
{
    for (std::uint32_t w : {0u, 1u, 7u, 36u, 480u, 1080u, 16384u}) {
        // Every height up to 64 is tried, where zero and the floor matter, then every 61st to keep
        // the sweep short.
        for (std::uint32_t h = 0; h <= 16384; h += h < 64 ? 1 : 61) {
            const fx::Size2 field = fx::FieldSize(w, h);
            ASSERT_GE(field.width, fx::kMinFieldSide) << w << "x" << h;
            ASSERT_GE(field.height, fx::kMinFieldSide) << w << "x" << h;
            ASSERT_LE(field.width, fx::kFieldWidth) << w << "x" << h;
            ASSERT_LE(field.height, fx::kMaxFieldHeight) << w << "x" << h;
        }
    }
}

TEST(MaxUV, IsTheUsedPartOfAPaddedTexture)
{
    float u = 0.0f, v = 0.0f;
    // 1920 / 2048 and 1080 / 2048 are exact in binary, so the results can be compared without a
    // tolerance.
    fx::MaxUV(1920, 1080, 2048, 2048, u, v);
    EXPECT_EQ(u, 0.9375f);
    EXPECT_EQ(v, 0.52734375f);
    fx::MaxUV(17, 9, 17, 9, u, v);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
}

TEST(RenderScale, OptionsAndTheAutomaticRule)
{
    // The setting is rounded to the nearest option: 1.4 counts as 1, full size, and 2.6 as 3, half
    // size. Without the parameter the setting is ignored and the automatic rule applies, so 3.0
    // still gives full size at 640 x 480.
    const struct {
        bool have;
        float setting;
        std::int32_t w, h;
        float expected;
    } cases[] = {
        {true, 0.0f, 3840, 2160, 1.0f},  {true, 0.0f, 5120, 2880, 0.75f}, {true, 0.0f, 7680, 4320, 0.5f},
        {true, 0.0f, 1920, 1080, 1.0f},  {true, 0.0f, 1, 1, 1.0f},        {true, 0.0f, 0, 0, 1.0f},
        // Just above the automatic threshold s = 0.92 stays at full size.
        {true, 0.0f, 4150, 2334, 1.0f},  {true, 1.0f, 7680, 4320, 1.0f},  {true, 2.0f, 100, 20, 0.75f},
        {true, 3.0f, 100, 20, 0.5f},     {true, 2.6f, 100, 20, 0.5f},     {true, 1.4f, 7680, 4320, 1.0f},
        {true, 4.0f, 7680, 4320, 0.5f},  {false, 3.0f, 7680, 4320, 0.5f}, {false, 3.0f, 640, 480, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(fx::RenderScale(c.have, c.setting, c.w, c.h), c.expected)
            << c.setting << " at " << c.w << "x" << c.h;
}

TEST(RenderSize, RoundsAndKeepsAtLeast16)
{
    // Each side is rounded and floored on its own, so a small output can lose its aspect: 100 x 20
    // at half scale would be 50 x 10 and becomes 50 x 16. Halves round up, as 50.5 to 51 and 16.5
    // to 17.
    const struct {
        std::int32_t w, h;
        float scale;
        std::int32_t ew, eh;
    } cases[] = {
        {100, 20, 0.5f, 50, 16}, {1920, 1080, 0.75f, 1440, 810}, {7680, 4320, 0.5f, 3840, 2160},
        {5, 5, 1.0f, 16, 16},    {101, 33, 0.5f, 51, 17},        {3840, 2160, 1.0f, 3840, 2160},
    };
    for (const auto& c : cases) {
        const fx::Size2 s = fx::RenderSize(c.w, c.h, c.scale);
        EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h << " at " << c.scale;
    }
}

TEST(LargeOutput, Above4MillionPixelsWithGenericInertia)
{
    EXPECT_TRUE(fx::IsLargeOutput(true, {3840, 2160}));
    EXPECT_FALSE(fx::IsLargeOutput(true, {1920, 1080}));
    // Exactly 4,000,000 pixels is not yet large; the next case has 4,002,000.
    EXPECT_FALSE(fx::IsLargeOutput(true, {2000, 2000}));
    EXPECT_TRUE(fx::IsLargeOutput(true, {2001, 2000}));
    EXPECT_FALSE(fx::IsLargeOutput(false, {3840, 2160}));
}

TEST(FrameStep, ClampedHostTimeDifference)
{
    // A negative last time means there was no earlier frame. That, a repeated time and a backward
    // one all give 1/60 s. Other differences are held between 1/240 and 1/15 s, so 0.002 s is
    // raised to 0.0041667 and 2 s is cut to 0.0666667.
    const struct {
        double last, now;
        float expected;
    } cases[] = {
        {-1.0, 5.0, 1.0f / 60.0f},         // no earlier frame
        {5.0, 5.0, 1.0f / 60.0f},          // a standing clock
        {5.0, 4.0, 1.0f / 60.0f},          // going back
        {5.0, 7.0, 0.06666667f},           // a 2-second jump
        {5.0, 5.002, 0.004166667f},        // 500 frames per second
        {0.5, 0.515625, 0.015625f},        // 64 frames per second, exact in binary
        {0.0, 0.05, 0.05f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fx::FrameStep(c.last, c.now), c.expected) << c.last << " -> " << c.now;
}

TEST(WarmUp, RestartGivesZeroZeroThenOne)
{
    fx::WarmUp w;
    // A new counter is already warm; only Restart brings the cold frames.
    EXPECT_EQ(w.Warm(), 1.0f);
    w.Restart();
    float seen[4];
    for (float& s : seen) {
        // Read before stepping, so each entry is the value that frame would see.
        s = w.Warm();
        w.Step();
    }
    EXPECT_EQ(seen[0], 0.0f);
    EXPECT_EQ(seen[1], 0.0f);
    EXPECT_EQ(seen[2], 1.0f);
    EXPECT_EQ(seen[3], 1.0f);
    // Four steps after a restart still leave zero: the count stops there and does not run below
    // it.
    EXPECT_EQ(w.count, 0);
}

TEST(BarCounter, OnlyAFallOfMoreThanHalfABarIsAWrap)
{
    fx::BarCounter bars;
    EXPECT_FLOAT_EQ(bars.Advance(0.9f), 0.9f);
    // The position falls by 0.8, more than half a bar, so one whole bar is added: 1 + 0.1.
    EXPECT_FLOAT_EQ(bars.Advance(0.1f), 1.1f);
    // The field holds whole bars only; the position within the bar is added in the returned value.
    EXPECT_FLOAT_EQ(bars.bars, 1.0f);

    fx::BarCounter jitter;
    jitter.Advance(0.5f);
    // A fall of 0.05 is taken as clock jitter. No bar is added, and the returned total steps back
    // slightly instead of jumping to 1.45.
    EXPECT_FLOAT_EQ(jitter.Advance(0.45f), 0.45f);
    EXPECT_FLOAT_EQ(jitter.bars, 0.0f);
}

} // namespace
