// The state pair on pixels: passes that read what the previous one wrote,
// the memory starting over after a gap, a backwards clock, a resize or a
// teardown, results clamped to 0..65000, and the pre-pass offered to it.
#include "fx/FXBase.h"

#include "support/FloatFrame.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// fxState on the left half counts its passes in r and chains the pass
// indices as base-4 digits in g (so a pass that read a stale member breaks
// the chain); b is its stateDt. On the right half it writes, by quarter:
// NaN; infinities and huge values; the pre-pass plus 1. The main shows the
// state texel in the lower half and stateDt and 1 / stateTexel in the upper.
const char* const kStateText = R"GLSL(
// no inertia
#define FX_RAW_OUTPUT
vec4 fxPre(vec2 uv) { return vec4(uv, 0.5, 1.0); }
vec4 fxState(vec2 uv) {
    vec4 prev = stateCell(uv);
    int q = int(uv.x * 4.0);
    float inf = uintBitsToFloat(0x7f800000u);
    if (q < 2) {
        float chain = stateIter == 0 ? 1.0 : prev.g * 4.0 + float(stateIter) + 1.0;
        return vec4(prev.r + 1.0, chain, stateDt, 1.0);
    }
    if (q == 2) return uv.y < 0.25 ? vec4(uintBitsToFloat(0x7fc00000u)) : vec4(inf, -inf, 1e30, -1e30);
    return preCell(uv) + 1.0;
}
void main() {
    vec2 uv = i_uv / maxUV;
    if (uv.y < 0.5) fragColor = stateCell(uv);
    else fragColor = vec4(stateDt, 1.0 / stateTexel, 1.0);
}
)GLSL";

class StateEffect final : public fx::FXBase {
public:
    explicit StateEffect(int iterations)
    {
        EnablePre(0.5f);
        EnableState(1.0f, iterations);
        SetupEffect(kStateText, false, 0, 2);
    }
};

const float kStartStep = 0.016666668f;

class StateMemoryTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(frame.Create(64, 32, qgtest::RedPicture(64, 32, 100)));
    }
    void TearDown() override
    {
        frame.Release();
        qgtest::GlTest::TearDown();
    }

    int W() const { return frame.Target().width; }
    int H() const { return frame.Target().height; }
    std::vector<float> Counted() const { return frame.Texel(W() / 8, H() / 8); }
    float MainStep() const { return frame.Texel(W() / 8, H() * 3 / 4)[0]; }

    qgtest::FloatFrame frame;
};

TEST_F(StateMemoryTest, EachPassReadsWhatThePreviousOneWrote)
{
    StateEffect effect(3);
    ASSERT_TRUE(frame.Setup(effect));
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(frame.Draw(effect, 1.0 + k / 60.0), ffgl::kSuccess);
        const std::vector<float> s = Counted();
        EXPECT_EQ(s[0], 3.0f * (k + 1)) << "passes so far, frame " << k;
        // Digits 1, 2, 3: (1 x 4 + 2) x 4 + 3.
        EXPECT_EQ(s[1], 27.0f) << "frame " << k;
    }
    EXPECT_EQ(effect.State().Size().width, 64);
    EXPECT_EQ(effect.State().Size().height, 32);
    const std::vector<float> texel = frame.Texel(W() / 8, H() * 3 / 4);
    EXPECT_EQ(texel[1], 64.0f) << "1 / stateTexel.x";
    EXPECT_EQ(texel[2], 32.0f) << "1 / stateTexel.y";
    effect.ReleaseGl();
}

TEST_F(StateMemoryTest, AGapABackwardsClockOrAResizeStartsTheMemoryOver)
{
    StateEffect effect(1);
    ASSERT_TRUE(frame.Setup(effect));
    const struct {
        const char* name;
        double t;
        int resizeTo; // width, 0 for none
        float passes;
        float step;
    } steps[] = {
        {"first frame", 10.0, 0, 1, kStartStep},
        {"next frame", 10.0 + 1.0 / 60.0, 0, 2, 1.0f / 60.0f},
        {"half a second later", 10.5 + 1.0 / 60.0, 0, 3, 0.06666667f},
        {"a gap over 1 s", 11.6, 0, 1, kStartStep},
        {"next frame", 11.6 + 1.0 / 60.0, 0, 2, 1.0f / 60.0f},
        {"a backwards clock", 11.0, 0, 1, kStartStep},
        {"next frame", 11.0 + 1.0 / 60.0, 0, 2, 1.0f / 60.0f},
        {"a resize", 11.0 + 2.0 / 60.0, 48, 1, kStartStep},
        {"next frame", 11.0 + 3.0 / 60.0, 0, 2, 1.0f / 60.0f},
    };
    for (const auto& s : steps) {
        if (s.resizeTo > 0) {
            ASSERT_TRUE(frame.Resize(effect, s.resizeTo, H()));
        }
        ASSERT_EQ(frame.Draw(effect, s.t), ffgl::kSuccess) << s.name;
        EXPECT_EQ(Counted()[0], s.passes) << s.name;
        EXPECT_NEAR(Counted()[2], s.step, 1e-4) << s.name << ": stateDt of the pass";
        EXPECT_NEAR(MainStep(), s.step, 1e-6) << s.name << ": stateDt of the main stage";
        if (s.step == kStartStep) {
            EXPECT_EQ(MainStep(), kStartStep) << s.name;
        }
    }
    EXPECT_EQ(effect.State().Size().width, 48);
    effect.ReleaseGl();
}

TEST_F(StateMemoryTest, CleanThenInitClearsTheFirstFrame)
{
    StateEffect effect(2);
    ASSERT_TRUE(frame.Setup(effect));
    ASSERT_EQ(frame.Draw(effect, 1.0), ffgl::kSuccess);
    ASSERT_EQ(frame.Draw(effect, 1.0 + 1.0 / 60.0), ffgl::kSuccess);
    EXPECT_EQ(Counted()[0], 4.0f);

    effect.Clean();
    EXPECT_EQ(effect.State().Size().width, 0);
    EXPECT_EQ(effect.State().LastTime(), -1.0);
    ASSERT_EQ(effect.Init(), ffgl::kSuccess);
    ASSERT_EQ(frame.Draw(effect, 1.0 + 2.0 / 60.0), ffgl::kSuccess);
    EXPECT_TRUE(effect.State().ClearedLastFrame());
    EXPECT_EQ(Counted()[0], 2.0f);
    EXPECT_EQ(MainStep(), kStartStep);
    effect.ReleaseGl();
}

TEST_F(StateMemoryTest, ResultsClampedTo0Through65000AndThePrePassOffered)
{
    StateEffect effect(1);
    ASSERT_TRUE(frame.Setup(effect));
    ASSERT_EQ(frame.Draw(effect, 1.0), ffgl::kSuccess);
    ASSERT_EQ(frame.Draw(effect, 1.0 + 1.0 / 60.0), ffgl::kSuccess);

    const std::vector<float> nan = frame.Texel(W() * 5 / 8, H() / 8);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(nan[c], 0.0f) << "NaN becomes 0, channel " << c;
    // 65000 is stored as the nearest half float, 64992.
    const std::vector<float> huge = frame.Texel(W() * 5 / 8, H() * 3 / 8);
    const float expected[4] = {65000.0f, 0.0f, 65000.0f, 0.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(std::isfinite(huge[c])) << "channel " << c;
        EXPECT_NEAR(huge[c], expected[c], 32.0f) << "channel " << c;
    }
    // The pre-pass (here at the output's size) plus 1.
    const int x = W() * 7 / 8, y = H() / 8;
    const std::vector<float> pre = frame.Texel(x, y);
    EXPECT_NEAR(pre[0], 1.0f + (x + 0.5f) / W(), 2e-3);
    EXPECT_NEAR(pre[1], 1.0f + (y + 0.5f) / H(), 2e-3);
    EXPECT_EQ(pre[2], 1.5f);
    EXPECT_EQ(pre[3], 2.0f);
    effect.ReleaseGl();
}

} // namespace
