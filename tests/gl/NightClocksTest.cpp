// Clock-driven parts of the picture over a night: frames drawn in windows
// at the start, across 4096 s (where the demo clock and the old debris clock
// wrapped), across the debris clock's own period, at 8 hours and at 24
// hours. In every window the change from one frame to the next must be what
// it is at the start, within a factor of 1.5 either way: no jump at a wrap,
// no animation frozen or coarsened by a clock that has grown large.
#include "debris/DebrisLayer.h"
#include "effects/Kalo_Glimmet.h"
#include "support/DebrisHarness.h"
#include "support/DemoClipFrame.h"
#include "support/FloatFrame.h"
#include "support/SetParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using qgtest::Piece;

// The frame-to-frame change over a window: its largest and mean value.
struct WindowChange {
    double largest = 0.0;
    double mean = 0.0;
};

// Mean absolute difference of two RGBA float pictures, over all channels.
double Change(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::fabs(static_cast<double>(a[i]) - b[i]);
    return sum / static_cast<double>(a.size());
}

// `frames` pictures drawn one after another by draw(k); the changes between
// neighbours.
WindowChange Measure(int frames, const std::function<std::vector<float>(int)>& draw)
{
    WindowChange w;
    std::vector<float> previous = draw(0);
    for (int k = 1; k < frames; ++k) {
        std::vector<float> now = draw(k);
        const double c = Change(previous, now);
        w.largest = std::max(w.largest, c);
        w.mean += c / (frames - 1);
        previous = std::move(now);
    }
    return w;
}

struct Window {
    const char* label;
    double start; // seconds
};

// Every window against the first: the largest change no more than 1.5 times
// the first's, the mean change within a factor of 1.5 of the first's.
void ExpectLikeTheStart(const char* part, const std::vector<Window>& windows,
                        const std::function<WindowChange(double)>& measure)
{
    std::vector<WindowChange> changes;
    for (const Window& w : windows) {
        changes.push_back(measure(w.start));
        std::printf("%-22s %-26s largest change %.6f, mean %.6f\n", part, w.label, changes.back().largest,
                    changes.back().mean);
    }
    const WindowChange& first = changes.front();
    ASSERT_GT(first.mean, 0.0) << part << ": nothing moves at the start";
    for (std::size_t i = 1; i < windows.size(); ++i) {
        SCOPED_TRACE(std::string(part) + ", " + windows[i].label);
        EXPECT_LE(changes[i].largest, 1.5 * first.largest) << "a jump";
        EXPECT_LE(changes[i].mean, 1.5 * first.mean);
        EXPECT_GE(changes[i].mean, first.mean / 1.5) << "frozen or slowed";
    }
}

class NightClocksTest : public qgtest::PassTest {};

// The relief rim's lumps drift with `time`; on the demo clock `time` is the
// host's time modulo 4096. A still keyed figure, so the rim's drift is the
// only thing that moves; frames 1/15 s apart.
TEST_F(NightClocksTest, ReliefRimDriftsSmoothlyThroughTheNight)
{
    constexpr int kW = 320, kH = 180;
    constexpr int kFrames = 16;
    constexpr int kSettle = 4;
    const std::vector<Window> windows = {{"from 0 s", 0.0},
                                         {"4095.5 s across 4096 s", 4095.5},
                                         {"8 hours (28,800 s)", 28800.0},
                                         {"24 hours (86,400 s)", 86400.0}};
    qgtest::FloatFrame frame;
    ASSERT_TRUE(frame.Create(kW, kH, qgtest::DemoClipFrame(1.0, kW, kH)));
    ExpectLikeTheStart("relief rim", windows, [&](double start) {
        Kalo_Glimmet effect;
        EXPECT_TRUE(frame.Setup(effect));
        qgtest::SetParam(effect, "Scope", 1.0f);
        qgtest::SetParam(effect, "Studio_3D", 1.0f);
        auto draw = [&](double t) {
            EXPECT_EQ(frame.Draw(effect, t), ffgl::kSuccess);
            return frame.Target().Read();
        };
        // The smoothed fields settle on the still picture first.
        for (int k = 0; k < kSettle; ++k)
            draw(start);
        const WindowChange w = Measure(kFrames, [&](int k) { return draw(start + k / 15.0); });
        effect.ReleaseGl();
        return w;
    });
    frame.Release();
}

// Debris pieces held in place, every slot alive: the Digital blocks blink
// by the debris clock, the Light motes twinkle by it. The clock is set to
// where a layer that ran from the start would have it.
class NightDebrisClockTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(debris_.Create(96, 96, 16, 16, 96, 96));
        debris_.SetCapture([](float, float) { return std::array<std::uint8_t, 4>{200, 180, 160, 255}; });
        using Channels = std::array<float, 4>;
        debris_.SetFields([](float, float) { return Channels{0.0f, 0.0f, 0.0f, 0.0f}; },
                          [](float, float) { return Channels{0.0f, 0.0f, 0.0f, 0.0f}; },
                          [](float, float) { return Channels{0.0f, 0.0f, 0.0f, 0.0f}; });
        for (int i = 0; i < debris::kPieceCount; ++i) {
            Piece p = qgtest::RestingPiece(((i % 12) + 0.5f) / 12.0f, ((i / 12) + 0.5f) / 8.0f + 0.02f, 0.025f);
            p.phase() = std::fmod(i * 7.31f, 97.0f);
            p.z() = -0.3f; // in front of the opaque picture
            pieces_.push_back(p);
            debris_.FillTile(i, {255, 255, 255, 255});
        }
    }
    void TearDown() override
    {
        debris_.Release();
        qgtest::PassTest::TearDown();
    }

    // frames frames of 1/60 s from `start` on the debris clock.
    WindowChange Run(float material, double start, int frames)
    {
        debris_.Layer().SetClock(static_cast<std::int64_t>(start * 60.0), start);
        qgtest::DebrisStep step;
        step.material = material;
        step.amount = 0.5f;
        step.collide = 0.0f;
        return Measure(frames, [&](int) {
            debris_.WritePieces(pieces_);
            debris_.Step(step);
            return debris_.Output();
        });
    }

    qgtest::DebrisHarness debris_;
    std::vector<Piece> pieces_;
};

TEST_F(NightDebrisClockTest, BlinksAndTwinklesRunOnThroughTheNight)
{
    const std::vector<Window> windows = {{"from 0 s", 0.0},
                                         {"3769.5 s across 1200 pi s", debris::kClockPeriod - 0.4},
                                         {"4095.5 s across 4096 s", 4095.5},
                                         {"8 hours (28,800 s)", 28800.0},
                                         {"24 hours (86,400 s)", 86400.0}};
    // About seven blocks of 96 change per frame: 90 frames for a steady mean.
    ExpectLikeTheStart("Digital blink", windows, [&](double start) { return Run(11.0f, start, 90); });
    ExpectLikeTheStart("Light twinkle", windows, [&](double start) { return Run(8.0f, start, 60); });
}

} // namespace
