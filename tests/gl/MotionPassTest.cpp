// The motion pass: thresholds at both ends of the sensitivity, the luma it
// records, and the spreading, fading history, against a CPU model. The input
// is twice the field's size so every luma tap reads one input texel.
#include "shaders/MotionPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Draws the motion shader once per case from a picture and a previous field, and compares the
// result with hand-worked numbers or with MotionModel, a CPU version of the same rule. Each output
// texel holds the fading history in red, the raw motion in green, the picture's luma in blue and 1
// in alpha. The previous field is read in that layout, with only its red and blue used by the
// model. Run uploads both images, draws and reads back, and no test feeds an output into a further
// draw.
constexpr int kFieldW = 8;
constexpr int kFieldH = 6;

float SmoothStep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Luma(const float* p) { return p[0] * 0.299f + p[1] * 0.587f + p[2] * 0.114f; }

struct MotionUniforms {
    float sens;
    float decay;
    float warm;
};

// What the motion pass writes, texel by texel.
qgtest::CpuImage MotionModel(const qgtest::CpuImage& input, const qgtest::CpuImage& prev, const MotionUniforms& u)
{
    qgtest::CpuImage out(prev.width, prev.height, 0.0f, 0.0f, 0.0f, 0.0f);
    // Coordinates beyond the border are clamped, so an edge texel counts its own history in place
    // of the missing neighbour and nothing drains out of the field.
    auto history = [&](int x, int y) {
        return prev.At(std::clamp(x, 0, prev.width - 1), std::clamp(y, 0, prev.height - 1))[0];
    };
    for (int y = 0; y < prev.height; ++y) {
        for (int x = 0; x < prev.width; ++x) {
            // Reads the 2 by 2 block under the field texel, so the input must be at least twice as
            // wide and high as prev.
            float lc = 0.25f * (Luma(input.At(2 * x, 2 * y)) + Luma(input.At(2 * x + 1, 2 * y))
                                + Luma(input.At(2 * x, 2 * y + 1)) + Luma(input.At(2 * x + 1, 2 * y + 1)));
            const float* p = prev.At(x, y);
            // Higher sensitivity lowers the threshold: 0.14 at sens 0, 0.076 at 0.5 and 0.012 at
            // 1. Motion ramps from there up to 2.5 * thr + 0.02, which is 0.37, 0.21 and 0.05 for
            // the same settings. The absolute difference makes brightening and darkening count
            // alike, and warm = 0 silences the result.
            float thr = 0.14f + (0.012f - 0.14f) * u.sens;
            float raw = SmoothStep(thr, thr * 2.5f + 0.02f, std::fabs(lc - p[2])) * u.warm;
            float nb = 0.25f * (history(x + 1, y) + history(x - 1, y) + history(x, y + 1) + history(x, y - 1));
            float* o = out.At(x, y);
            // The old history moves halfway towards its neighbours' mean and is then decayed.
            // Taking the maximum lets fresh motion show at full strength at once, while older,
            // stronger history is not cut down by a weaker new reading.
            o[0] = std::max(raw, (p[0] + (nb - p[0]) * 0.5f) * u.decay);
            o[1] = raw;
            o[2] = lc;
            o[3] = 1.0f;
        }
    }
    return out;
}

class MotionPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // Stops here if the base fixture failed, since its fatal failure does not end this
        // function by itself.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kMotionFS));
        ASSERT_TRUE(target.Create(kFieldW, kFieldH));
    }
    void TearDown() override
    {
        program.Release();
        input.Release();
        prev.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }

    // history is the previous field, not a list of frames: red carries the old history and blue
    // the luma recorded last time. Returns four floats per texel in row order.
    std::vector<float> Run(const qgtest::CpuImage& picture, const qgtest::CpuImage& history, const MotionUniforms& u)
    {
        EXPECT_TRUE(input.Create(picture.width, picture.height, picture.rgba));
        EXPECT_TRUE(prev.Create(history.width, history.height, history.rgba));
        program.Draw(target, {{"inputTexture", &input}, {"prevTex", &prev}},
                     {{"maxUV", 1.0f, 1.0f},
                      {"fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH},
                      {"sens", u.sens},
                      {"decay", u.decay},
                      {"warm", u.warm}});
        return target.Read();
    }

    qgtest::PassProgram program;
    qgtest::PassImage input;
    qgtest::PassImage prev;
    qgtest::PassImage target;
};

TEST_F(MotionPass, RawMotionStartsAndSaturatesWhereTheSensitivitySays)
{
    // Grey input of luma 0.5 against a recorded luma of 0.5 - change.
    const struct {
        const char* what;
        float sens;
        float change;
        float raw;
    } cases[] = {
        {"sens 1: 0.012 is the start", 1.0f, 0.012f, 0.0f},
        {"sens 1: halfway", 1.0f, 0.031f, 0.5f},
        {"sens 1: full at 0.05", 1.0f, 0.05f, 1.0f},
        {"sens 1: a drop counts the same", 1.0f, -0.05f, 1.0f},
        {"sens 0: 0.05 is nothing", 0.0f, 0.05f, 0.0f},
        {"sens 0: 0.14 is the start", 0.0f, 0.14f, 0.0f},
        {"sens 0: halfway", 0.0f, 0.255f, 0.5f},
        {"sens 0: full at 0.37", 0.0f, 0.37f, 1.0f},
        {"sens 0.5: halfway between 0.076 and 0.21", 0.5f, 0.143f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qgtest::CpuImage picture(kFieldW * 2, kFieldH * 2, 0.5f, 0.5f, 0.5f, 1.0f);
        // The old history is 0, so the maximum leaves just the raw motion and the decay of 0.9 has
        // no effect. That is why red and green are checked against the same number.
        qgtest::CpuImage history(kFieldW, kFieldH, 0.0f, 0.0f, 0.5f - c.change, 1.0f);
        std::vector<float> out = Run(picture, history, {c.sens, 0.9f, 1.0f});
        for (int i = 0; i < kFieldW * kFieldH; ++i) {
            // At sens 1 the ramp is only 0.038 wide, so near its middle a small luma error is
            // magnified about forty times; the tolerance is looser than the one for luma to allow
            // for this.
            ASSERT_NEAR(out[static_cast<size_t>(i * 4 + 1)], c.raw, 2e-4f) << "raw at texel " << i;
            ASSERT_NEAR(out[static_cast<size_t>(i * 4 + 0)], c.raw, 2e-4f) << "history is the raw motion";
            ASSERT_NEAR(out[static_cast<size_t>(i * 4 + 2)], 0.5f, 1e-5f) << "luma recorded";
            ASSERT_EQ(out[static_cast<size_t>(i * 4 + 3)], 1.0f);
        }
    }
}

TEST_F(MotionPass, RecordsTheLumaOfThePremultipliedColourAveragedOverFourTaps)
{
    // Half-transparent white reads 0.5, not 1; a field texel whose taps are
    // half white and half black reads 0.5 too.
    qgtest::CpuImage picture(kFieldW * 2, kFieldH * 2, 0.5f, 0.5f, 0.5f, 0.5f);
    for (int y = 0; y < kFieldH * 2; ++y) {
        // Only the right half is striped. Each of its field texels spans one even and one odd
        // column, so two taps read 1 and two read 0.
        for (int x = kFieldW; x < kFieldW * 2; ++x) {
            float* p = picture.At(x, y);
            p[0] = p[1] = p[2] = p[3] = (x % 2 == 0) ? 1.0f : 0.0f;
        }
    }
    // With warm at 0 the luma must still be recorded; only the raw motion is held back.
    std::vector<float> out = Run(picture, qgtest::CpuImage(kFieldW, kFieldH, 0.0f, 0.0f, 0.0f, 0.0f), {0.6f, 0.9f, 0.0f});
    for (int i = 0; i < kFieldW * kFieldH; ++i) {
        EXPECT_NEAR(out[static_cast<size_t>(i * 4 + 2)], 0.5f, 1e-5f) << "texel " << i;
    }
}

TEST_F(MotionPass, AStillPictureLetsTheHistorySpreadAndFade)
{
    // One hot texel of history; the picture matches the recorded luma.
    qgtest::CpuImage picture(kFieldW * 2, kFieldH * 2, 0.3f, 0.3f, 0.3f, 1.0f);
    qgtest::CpuImage history(kFieldW, kFieldH, 0.0f, 0.0f, 0.3f, 1.0f);
    // Away from the border, so clamping plays no part in the numbers below.
    history.At(3, 2)[0] = 1.0f;
    std::vector<float> out = Run(picture, history, {0.6f, 0.8f, 1.0f});
    auto at = [&](int x, int y, int c) { return out[static_cast<size_t>((y * kFieldW + x) * 4 + c)]; };
    EXPECT_NEAR(at(3, 2, 0), 0.5f * 0.8f, 1e-5f) << "half kept, half replaced by the neighbours' zero";
    for (auto [x, y] : {std::array<int, 2>{2, 2}, {4, 2}, {3, 1}, {3, 3}}) {
        // One of this texel's four neighbours holds 1, so their mean is 0.25; half of that is
        // mixed in and decayed by 0.8, giving 0.1.
        EXPECT_NEAR(at(x, y, 0), 0.5f * 0.25f * 0.8f, 1e-5f) << "direct neighbour " << x << ", " << y;
    }
    EXPECT_NEAR(at(4, 3, 0), 0.0f, 1e-6f) << "diagonals get nothing";
    for (int i = 0; i < kFieldW * kFieldH; ++i) {
        // Exact zero is fair here: the luma difference is far below the threshold of about 0.063
        // at sens 0.6, and the ramp clamps to 0.
        EXPECT_EQ(out[static_cast<size_t>(i * 4 + 1)], 0.0f) << "no raw motion in a still picture";
    }
}

TEST_F(MotionPass, MatchesTheModelOnAVariedPicture)
{
    qgtest::CpuImage picture(kFieldW * 2, kFieldH * 2, 0.0f, 0.0f, 0.0f, 0.0f);
    qgtest::CpuImage history(kFieldW, kFieldH, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < kFieldH * 2; ++y) {
        for (int x = 0; x < kFieldW * 2; ++x) {
            float a = static_cast<float>((x * 7 + y * 3) % 11) / 10.0f;
            float* p = picture.At(x, y);
            p[0] = a * static_cast<float>((x * 5 + y) % 4) / 3.0f;
            p[1] = a * 0.6f;
            p[2] = a * static_cast<float>(y % 3) / 2.0f;
            p[3] = a;
        }
    }
    for (int y = 0; y < kFieldH; ++y) {
        for (int x = 0; x < kFieldW; ++x) {
            float* p = history.At(x, y);
            p[0] = static_cast<float>((x * 3 + y * 5) % 7) / 6.0f;
            p[2] = static_cast<float>((x + y * 2) % 9) / 8.0f;
        }
    }
    // Order is sens, decay, warm. The set covers both ends of the sensitivity, a decay close to 1
    // and a cold run; every case starts from the same history.
    const MotionUniforms cases[] = {{0.0f, 0.9f, 1.0f}, {0.6f, 0.75f, 1.0f}, {1.0f, 0.999f, 1.0f}, {0.5f, 0.9f, 0.0f}};
    for (const MotionUniforms& u : cases) {
        std::vector<float> out = Run(picture, history, u);
        qgtest::CpuImage expected = MotionModel(picture, history, u);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], expected.rgba[i], 2e-5f)
                << "sens " << u.sens << ", decay " << u.decay << ", warm " << u.warm << ", texel " << i / 4
                << ", channel " << i % 4;
        }
    }
}

TEST_F(MotionPass, ColdReportsNoRawMotionAndOnlyTheDecayedHistory)
{
    qgtest::CpuImage picture(kFieldW * 2, kFieldH * 2, 1.0f, 1.0f, 1.0f, 1.0f);
    // The luma jumps from 0 to 1, which at sens 1 would be full raw motion if warm were 1. The
    // previous green of 0.9 must not carry over either. With a uniform 0.6 the neighbours' mean is
    // 0.6 even at the border, so each texel ends at 0.6 * 0.5 = 0.3; reading zeros outside would
    // leave the corners at 0.225.
    qgtest::CpuImage history(kFieldW, kFieldH, 0.6f, 0.9f, 0.0f, 1.0f);
    std::vector<float> out = Run(picture, history, {1.0f, 0.5f, 0.0f});
    for (int i = 0; i < kFieldW * kFieldH; ++i) {
        EXPECT_EQ(out[static_cast<size_t>(i * 4 + 1)], 0.0f) << "texel " << i;
        EXPECT_NEAR(out[static_cast<size_t>(i * 4 + 0)], 0.3f, 1e-6f) << "texel " << i;
    }
}

}  // namespace
