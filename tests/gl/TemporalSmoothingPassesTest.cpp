// The two smoothing passes that carry state from frame to frame: the mask
// smoothing pass on the blurred field and the input smoothing pass on the
// input's alpha. Each fixture row holds one (current, previous) pair per
// texel; a CPU model of the documented rule gives the expected numbers.
#include "shaders/InputSmoothingPass.h"
#include "shaders/MaskSmoothingPass.h"
#include "support/DemoClipFrame.h"
#include "support/PassHarness.h"
#include "support/PictureDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<float, 4>;

float SmoothStep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// (current, previous) texel pairs laid out in one row.
struct PairFixture {
    std::vector<Rgba> current;
    std::vector<Rgba> previous;

    std::vector<float> Flat(const std::vector<Rgba>& texels) const
    {
        std::vector<float> out;
        for (const Rgba& t : texels) {
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }
};

class SmoothingPass : public qgtest::PassTest {
protected:
    void TearDown() override
    {
        program.Release();
        current.Release();
        previous.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }

    void Load(const PairFixture& fixture)
    {
        const int w = static_cast<int>(fixture.current.size());
        ASSERT_TRUE(current.Create(w, 1, fixture.Flat(fixture.current)));
        ASSERT_TRUE(previous.Create(w, 1, fixture.Flat(fixture.previous)));
        ASSERT_TRUE(target.Create(w, 1));
    }

    qgtest::PassProgram program;
    qgtest::PassImage current;
    qgtest::PassImage previous;
    qgtest::PassImage target;
};

// ---------------------------------------------------------------- mask smoothing

Rgba MaskSmoothingModel(const Rgba& c, const Rgba& p, float amin, float warm)
{
    if (warm <= 0.5f) {
        return c;
    }
    Rgba out{};
    for (int i = 0; i < 4; ++i) {
        float k = std::clamp(amin + SmoothStep(0.06f, 0.35f, std::fabs(c[i] - p[i])), 0.0f, 1.0f);
        out[i] = p[i] + (c[i] - p[i]) * k;
    }
    return out;
}

// Per-channel changes of 0, 0.02, 0.2, 0.35, 0.5 and their negatives.
PairFixture MaskFields()
{
    return PairFixture{
        {{0.60f, 0.30f, 0.90f, 0.50f}, {0.10f, 0.80f, 0.00f, 1.00f}, {0.40f, 0.40f, 0.40f, 0.40f},
         {0.00f, 1.00f, 0.25f, 0.75f}},
        {{0.58f, 0.50f, 0.55f, 0.50f}, {0.45f, 0.30f, 0.02f, 0.80f}, {0.40f, 0.40f, 0.40f, 0.40f},
         {0.35f, 0.65f, 0.23f, 0.25f}},
    };
}

class MaskSmoothingPass : public SmoothingPass {
protected:
    void SetUp() override
    {
        SmoothingPass::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kMaskSmoothingFS));
        ASSERT_NO_FATAL_FAILURE(Load(MaskFields()));
    }
    std::vector<float> Run(float amin, float warm)
    {
        program.Draw(target, {{"curTex", &current}, {"prevTex", &previous}}, {{"amin", amin}, {"warm", warm}});
        return target.Read();
    }
};

TEST_F(MaskSmoothingPass, FollowsSmallChangesAtRateAminAndLargeOnesAtOnce)
{
    const PairFixture fixture = MaskFields();
    const struct {
        float amin;
        float warm;
    } cases[] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {0.25f, 1.0f}, {0.7f, 1.0f}, {0.3f, 0.6f}};
    for (const auto& c : cases) {
        std::vector<float> out = Run(c.amin, c.warm);
        for (size_t t = 0; t < fixture.current.size(); ++t) {
            Rgba expected = MaskSmoothingModel(fixture.current[t], fixture.previous[t], c.amin, c.warm);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(out[t * 4 + i], expected[static_cast<size_t>(i)], 1e-5f)
                    << "amin " << c.amin << ", texel " << t << ", channel " << i;
            }
        }
    }
}

TEST_F(MaskSmoothingPass, AChangeOfAtLeast035PassesInOneFrameWhateverAmin)
{
    const PairFixture fixture = MaskFields();
    for (float amin : {0.0f, 0.05f, 0.5f}) {
        std::vector<float> out = Run(amin, 1.0f);
        for (size_t t = 0; t < fixture.current.size(); ++t) {
            for (int i = 0; i < 4; ++i) {
                float change = std::fabs(fixture.current[t][static_cast<size_t>(i)] - fixture.previous[t][static_cast<size_t>(i)]);
                if (change >= 0.35f - 1e-6f) {
                    EXPECT_NEAR(out[t * 4 + i], fixture.current[t][static_cast<size_t>(i)], 1e-5f)
                        << "amin " << amin << ", texel " << t << ", channel " << i << ", change " << change;
                }
            }
        }
    }
}

TEST_F(MaskSmoothingPass, ColdOrWithAminOneReturnsTheCurrentFieldExactly)
{
    const PairFixture fixture = MaskFields();
    const struct {
        const char* what;
        float amin;
        float warm;
    } cases[] = {{"warm 0", 0.2f, 0.0f}, {"warm 0.5 still counts as cold", 0.0f, 0.5f}, {"amin 1", 1.0f, 1.0f}};
    for (const auto& c : cases) {
        std::vector<float> out = Run(c.amin, c.warm);
        for (size_t t = 0; t < fixture.current.size(); ++t) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(out[t * 4 + i], fixture.current[t][static_cast<size_t>(i)])
                    << c.what << ", texel " << t << ", channel " << i;
            }
        }
    }
}

// ---------------------------------------------------------------- input smoothing

Rgba InputSmoothingModel(const Rgba& c, const Rgba& p, float amin, float warm)
{
    const bool history = warm > 0.5f;
    float k = std::clamp(amin + SmoothStep(0.1f, 0.45f, std::fabs(c[3] - p[3])), 0.0f, 1.0f);
    float sa = history ? p[3] + (c[3] - p[3]) * k : c[3];
    Rgba out{0.0f, 0.0f, 0.0f, sa};
    for (int i = 0; i < 3; ++i) {
        float straight = 0.0f;
        if (c[3] > 0.02f) {
            straight = c[static_cast<size_t>(i)] / c[3];
        } else if (history && p[3] > 1e-3f) {
            straight = p[static_cast<size_t>(i)] / p[3];
        }
        out[static_cast<size_t>(i)] = std::clamp(straight, 0.0f, 1.0f) * sa;
    }
    return out;
}

// Premultiplied pairs: alpha drops of 0.5, 0.45, 0.2, 0.05 and 0; current
// alpha at or below 0.02 over a coloured previous frame; nothing at all.
PairFixture InputPictures()
{
    return PairFixture{
        {{0.16f, 0.08f, 0.04f, 0.40f}, {0.10f, 0.20f, 0.30f, 0.50f}, {0.35f, 0.07f, 0.70f, 0.70f},
         {0.60f, 0.30f, 0.15f, 0.75f}, {0.20f, 0.40f, 0.60f, 0.80f}, {0.01f, 0.01f, 0.01f, 0.01f},
         {0.00f, 0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f, 0.00f}, {0.50f, 0.25f, 0.10f, 0.50f}},
        {{0.45f, 0.45f, 0.45f, 0.90f}, {0.95f, 0.00f, 0.00f, 0.95f}, {0.90f, 0.90f, 0.90f, 0.90f},
         {0.40f, 0.40f, 0.40f, 0.80f}, {0.80f, 0.00f, 0.00f, 0.80f}, {0.12f, 0.24f, 0.48f, 0.60f},
         {0.06f, 0.12f, 0.24f, 0.30f}, {0.00f, 0.00f, 0.00f, 0.00f}, {0.00f, 0.00f, 0.00f, 0.10f}},
    };
}

// Each test runs the pass as drawn below the input's size (filtered read of
// the input) and at it (unfiltered read).
class InputSmoothingPass : public SmoothingPass, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        SmoothingPass::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(GetParam()));
        ASSERT_NO_FATAL_FAILURE(Load(InputPictures()));
    }
    std::vector<float> Run(float amin, float warm)
    {
        program.Draw(target, {{"inputTexture", &current}, {"prevTex", &previous}}, {{"amin", amin}, {"warm", warm}});
        return target.Read();
    }
};

TEST_P(InputSmoothingPass, SmoothsOnlyAlphaAndHoldsColourWhereTheFrameIsEmpty)
{
    const PairFixture fixture = InputPictures();
    for (float amin : {0.0f, 0.1f, 0.6f, 1.0f}) {
        for (float warm : {0.0f, 1.0f}) {
            std::vector<float> out = Run(amin, warm);
            for (size_t t = 0; t < fixture.current.size(); ++t) {
                Rgba expected = InputSmoothingModel(fixture.current[t], fixture.previous[t], amin, warm);
                for (int i = 0; i < 4; ++i) {
                    EXPECT_NEAR(out[t * 4 + i], expected[static_cast<size_t>(i)], 1e-5f)
                        << "amin " << amin << ", warm " << warm << ", texel " << t << ", channel " << i;
                }
            }
        }
    }
}

TEST_P(InputSmoothingPass, HandWorkedTexels)
{
    std::vector<float> out = Run(0.1f, 1.0f);
    auto texel = [&](int t, int i) { return out[static_cast<size_t>(t * 4 + i)]; };
    // A drop of 0.5 in alpha is taken at once; colour is the current frame's.
    EXPECT_NEAR(texel(0, 3), 0.40f, 1e-6f);
    EXPECT_NEAR(texel(0, 0), 0.16f, 1e-6f);
    // So is a drop of exactly 0.45.
    EXPECT_NEAR(texel(1, 3), 0.50f, 1e-5f);
    // A drop of 0.05 is followed at rate amin: 0.8 - 0.1 * 0.05.
    EXPECT_NEAR(texel(3, 3), 0.795f, 1e-6f);
    EXPECT_NEAR(texel(3, 1), 0.4f * 0.795f, 1e-6f);
    // Unchanged alpha, new colour: the colour follows at once.
    EXPECT_NEAR(texel(4, 0), 0.2f, 1e-6f);
    EXPECT_NEAR(texel(4, 1), 0.4f, 1e-6f);
    EXPECT_NEAR(texel(4, 3), 0.8f, 1e-6f);
    // Current alpha 0.01: the previous colour (0.2, 0.4, 0.8) at the smoothed
    // alpha, which takes the drop of 0.59 at once.
    EXPECT_NEAR(texel(5, 3), 0.01f, 1e-6f);
    EXPECT_NEAR(texel(5, 2), 0.8f * 0.01f, 1e-6f);
    // Current alpha 0 over 0.3: k = 0.1 + smoothstep(0.1, 0.45, 0.3).
    float k = 0.1f + SmoothStep(0.1f, 0.45f, 0.3f);
    EXPECT_NEAR(texel(6, 3), 0.3f * (1.0f - k), 1e-6f);
    EXPECT_NEAR(texel(6, 2), 0.8f * 0.3f * (1.0f - k), 1e-6f);
    // Nothing before and nothing now stays transparent black.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texel(7, i), 0.0f);
    }
}

TEST_P(InputSmoothingPass, ColdPassesTheInputAlphaAndIgnoresThePreviousFrame)
{
    std::vector<float> out = Run(0.1f, 0.0f);
    const PairFixture fixture = InputPictures();
    for (size_t t = 0; t < fixture.current.size(); ++t) {
        EXPECT_EQ(out[t * 4 + 3], fixture.current[t][3]) << "texel " << t;
    }
    // Where the current frame is empty, a stale previous target must not
    // lend its colour.
    EXPECT_EQ(out[6 * 4 + 2], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BothReads, InputSmoothingPass,
                         ::testing::Values(shaders::kInputSmoothingFS, shaders::kInputSmoothingAtInputSizeFS),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("Filtered") : std::string("AtInputSize");
                         });

std::vector<float> Normalised(const ffglhost::RgbaImage& image)
{
    std::vector<float> out(image.pixels.size());
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<float>(image.pixels[i]) / 255.0f;
    }
    return out;
}

// At the input's size the unfiltered read must give exactly what the filter
// gave: 8-bit demo clip frames through both programs, warm and cold, into an
// 8-bit target as the pipeline draws them, compared bit for bit.
// A filtered read at a texel's centre is that texel on llvmpipe and zink, bit
// for bit; softpipe's filter weighs in a neighbour by a rounding error, which
// may move an 8-bit result by one step. A read off by a texel moves the
// demo clip's edges by far more.
TEST_F(SmoothingPass, TheUnfilteredReadAtTheInputsSizeGivesTheFilteredPicture)
{
    const float kOneStep = 1.0f / 255.0f + 1e-6f;
    const int w = 157;
    const int h = 89;
    qgtest::PassProgram atInputSize;
    ASSERT_TRUE(program.Compile(shaders::kInputSmoothingFS));
    ASSERT_TRUE(atInputSize.Compile(shaders::kInputSmoothingAtInputSizeFS));
    qgtest::PassImage filteredTarget;
    ASSERT_TRUE(current.Create(w, h, Normalised(qgtest::DemoClipFrame(1.3, w, h)), GL_RGBA8));
    ASSERT_TRUE(previous.Create(w, h, Normalised(qgtest::DemoClipFrame(1.2, w, h)), GL_RGBA8));
    ASSERT_TRUE(target.Create(w, h, nullptr, GL_RGBA8));
    ASSERT_TRUE(filteredTarget.Create(w, h, nullptr, GL_RGBA8));
    for (float warm : {0.0f, 1.0f}) {
        const std::initializer_list<qgtest::PassSampler> samplers = {{"inputTexture", &current}, {"prevTex", &previous}};
        program.Draw(filteredTarget, samplers, {{"amin", 0.3f}, {"warm", warm}});
        atInputSize.Draw(target, samplers, {{"amin", 0.3f}, {"warm", warm}});
        const std::vector<float> filtered = filteredTarget.Read();
        const std::vector<float> unfiltered = target.Read();
        const qgtest::PictureDifference d = qgtest::ComparePictures(unfiltered, filtered, kOneStep);
        EXPECT_EQ(d.over, 0u) << "warm " << warm << ": " << qgtest::Describe(d, unfiltered, filtered);
    }
    atInputSize.Release();
    filteredTarget.Release();
}

}  // namespace
