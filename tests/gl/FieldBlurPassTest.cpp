// The separable two-radius blur against a CPU convolution with the same
// Gaussian weights and clamp-to-edge borders. Every tap lands on a texel
// centre, so the expected numbers need no filtering model.
#include "shaders/FieldBlurPass.h"
#include "shaders/MaskFieldPass.h"
#include "shaders/PlainCopyPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws the blur shader into float targets and compares the texels with Blur1D, which computes the
// same weighted sums on the CPU. The horizontal run makes a small and a large blur from red and
// leaves them in green and blue; the vertical run blurs those two further, while red and alpha
// pass through. The first tests check each run and the switch between them alone, a later one
// chains both through the scratch image, and the last compares the chain with two plain copies.
// The tolerance is absolute, for channel values between 0 and 1.
constexpr float kTolerance = 2e-5f;

// Normalised blur of a row or column of values: 9 taps of sigma 2 at stride
// 1, or 15 taps of sigma 4 at stride 3.
std::vector<float> Blur1D(const std::vector<float>& line, bool large)
{
    // Taps to each side of the centre: 2 * 7 + 1 = 15 or 2 * 4 + 1 = 9. With the stride, the large
    // blur reaches 7 * 3 = 21 texels and the small one 4.
    const int reach = large ? 7 : 4;
    const int stride = large ? 3 : 1;
    // Two sigma squared: 2 * 4 * 4 = 32 and 2 * 2 * 2 = 8.
    const float twoSigmaSq = large ? 32.0f : 8.0f;
    const int n = static_cast<int>(line.size());
    std::vector<float> out(line.size());
    for (int x = 0; x < n; ++x) {
        // Summed in double, so that the rounding of the reference stays far below kTolerance.
        double sum = 0.0;
        double weights = 0.0;
        for (int i = -reach; i <= reach; ++i) {
            // The distance is counted in taps, not texels: at stride 3 a sigma of 4 taps spans 12
            // texels.
            double w = std::exp(-static_cast<double>(i * i) / twoSigmaSq);
            // Positions outside the line read its end value: at x = 0 the large blur's tap -7 asks
            // for -21 and gets element 0.
            sum += w * line[static_cast<size_t>(std::clamp(x + i * stride, 0, n - 1))];
            weights += w;
        }
        // Dividing by the sum of the weights keeps a flat line at its value, borders included.
        out[static_cast<size_t>(x)] = static_cast<float>(sum / weights);
    }
    return out;
}

// Holds the blur program and up to three images: a test fills source, draws into target, and goes
// through scratch when it needs both runs.
class FieldBlurPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // A fatal failure in the base class returns only from its own SetUp, so it is checked
        // before compiling.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kFieldBlurFS));
    }
    void TearDown() override
    {
        // Everything is released before the base class tears down. Release also meets images that
        // a test did not create, such as scratch in the single-run tests.
        program.Release();
        source.Release();
        scratch.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }

    qgtest::PassProgram program;
    qgtest::PassImage source;
    qgtest::PassImage scratch;
    qgtest::PassImage target;
};

TEST_F(FieldBlurPass, HorizontalRunOfAStepEdgeFollowsTheGaussianWeights)
{
    const int w = 64;
    const int h = 3;
    // Mask step at x = 32; g and b hold values the horizontal run must ignore.
    qgtest::CpuImage field(w, h, 0.0f, 0.3f, 0.9f, 0.7f);
    std::vector<float> step(w);
    for (int x = 0; x < w; ++x) {
        step[static_cast<size_t>(x)] = x >= 32 ? 1.0f : 0.0f;
        for (int y = 0; y < h; ++y) {
            field.At(x, y)[0] = step[static_cast<size_t>(x)];
        }
    }
    ASSERT_TRUE(source.Create(w, h, field.rgba));
    ASSERT_TRUE(target.Create(w, h));
    // dir is one texel along x in texture coordinates, so a shader offset of i * stride * dir
    // lands on a texel centre.
    program.Draw(target, {{"src", &source}}, {{"dir", 1.0f / w, 0.0f}, {"passIndex", 0.0f}});
    std::vector<float> out = target.Read();

    std::vector<float> small = Blur1D(step, false);
    std::vector<float> large = Blur1D(step, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Four floats per texel, row after row: texel (2, 1) starts at (1 * 64 + 2) * 4 = 264.
            const float* o = &out[static_cast<size_t>((y * w + x) * 4)];
            ASSERT_NEAR(o[0], step[static_cast<size_t>(x)], kTolerance) << "r passes through at x " << x;
            ASSERT_NEAR(o[1], small[static_cast<size_t>(x)], kTolerance) << "small blur at x " << x;
            ASSERT_NEAR(o[2], large[static_cast<size_t>(x)], kTolerance) << "large blur at x " << x;
            ASSERT_NEAR(o[3], 0.7f, kTolerance) << "a passes through at x " << x;
        }
    }
    // The large kernel reaches 21 texels: texel 11 still sees the edge, 10 not.
    const float* reach = &out[static_cast<size_t>(11 * 4)];
    const float* beyond = &out[static_cast<size_t>(10 * 4)];
    // Only the outermost tap meets the edge: its weight exp(-49/32), about 0.216, over a weight
    // sum of about 9.42 gives 0.023.
    EXPECT_GT(reach[2], 0.02f);
    EXPECT_LT(beyond[2], 1e-5f);
}

TEST_F(FieldBlurPass, VerticalRunReadsBothBlursBackFromGreenAndBlue)
{
    const int w = 3;
    const int h = 40;
    std::vector<float> green(h);
    std::vector<float> blue(h);
    qgtest::CpuImage field(w, h, 0.25f, 0.0f, 0.0f, 0.6f);
    for (int y = 0; y < h; ++y) {
        // Green and blue have their edges at different rows and different levels, so a run that
        // swapped them or read red would miss the expected columns.
        green[static_cast<size_t>(y)] = y >= 20 ? 1.0f : 0.0f;
        blue[static_cast<size_t>(y)] = y < 10 ? 0.8f : 0.1f;
        for (int x = 0; x < w; ++x) {
            field.At(x, y)[1] = green[static_cast<size_t>(y)];
            field.At(x, y)[2] = blue[static_cast<size_t>(y)];
        }
    }
    ASSERT_TRUE(source.Create(w, h, field.rgba));
    ASSERT_TRUE(target.Create(w, h));
    // The step now lies along y and is 1 / h; the width of 3 only shows that the columns do not
    // mix.
    program.Draw(target, {{"src", &source}}, {{"dir", 0.0f, 1.0f / h}, {"passIndex", 1.0f}});
    std::vector<float> out = target.Read();

    std::vector<float> small = Blur1D(green, false);
    std::vector<float> large = Blur1D(blue, true);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float* o = &out[static_cast<size_t>((y * w + x) * 4)];
            ASSERT_NEAR(o[0], 0.25f, kTolerance) << "r passes through at y " << y;
            ASSERT_NEAR(o[1], small[static_cast<size_t>(y)], kTolerance) << "small blur of g at y " << y;
            ASSERT_NEAR(o[2], large[static_cast<size_t>(y)], kTolerance) << "large blur of b at y " << y;
            ASSERT_NEAR(o[3], 0.6f, kTolerance) << "a passes through at y " << y;
        }
    }
}

TEST_F(FieldBlurPass, PassIndexBelowOneHalfSelectsTheHorizontalVariant)
{
    // r holds a step, g and b are flat: the horizontal variant blurs the
    // step, the vertical one (same direction) returns the flat g and b.
    const int w = 16;
    qgtest::CpuImage field(w, 1, 0.0f, 0.2f, 0.2f, 1.0f);
    for (int x = 8; x < w; ++x) {
        field.At(x, 0)[0] = 1.0f;
    }
    ASSERT_TRUE(source.Create(w, 1, field.rgba));
    ASSERT_TRUE(target.Create(w, 1));
    // The values 0.4 and 0.5 sit close to the switch on both sides, and 0.5 itself belongs to the
    // vertical variant.
    const struct {
        float passIndex;
        bool horizontal;
    } cases[] = {{0.0f, true}, {0.4f, true}, {0.5f, false}, {1.0f, false}};
    for (const auto& c : cases) {
        program.Draw(target, {{"src", &source}}, {{"dir", 1.0f / w, 0.0f}, {"passIndex", c.passIndex}});
        std::vector<float> out = target.Read();
        // Green of texel 8, the first one of the step. The centre and the four taps to the right
        // read 1, so the small blur gives about 2.95 / 4.90 = 0.60.
        float g = out[8 * 4 + 1];
        if (c.horizontal) {
            EXPECT_GT(g, 0.5f) << "passIndex " << c.passIndex;
        } else {
            // The vertical variant blurs the flat green, and normalised weights leave it at 0.2.
            EXPECT_NEAR(g, 0.2f, kTolerance) << "passIndex " << c.passIndex;
        }
    }
}

TEST_F(FieldBlurPass, BothRunsTogetherBlurASquareSeparably)
{
    const int w = 48;
    const int h = 32;
    qgtest::CpuImage field(w, h, 0.0f, 0.0f, 0.0f, 0.5f);
    for (int y = 10; y < 22; ++y) {
        for (int x = 14; x < 30; ++x) {
            field.At(x, y)[0] = 1.0f;
        }
    }
    ASSERT_TRUE(source.Create(w, h, field.rgba));
    ASSERT_TRUE(scratch.Create(w, h));
    ASSERT_TRUE(target.Create(w, h));
    program.Draw(scratch, {{"src", &source}}, {{"dir", 1.0f / w, 0.0f}, {"passIndex", 0.0f}});
    // Reads the green and blue written by the run above, so the order of the two draws cannot be
    // changed.
    program.Draw(target, {{"src", &scratch}}, {{"dir", 0.0f, 1.0f / h}, {"passIndex", 1.0f}});
    std::vector<float> out = target.Read();

    // Rows first, then columns, exactly as the two runs do.
    for (int large = 0; large < 2; ++large) {
        std::vector<float> rows(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y) {
            std::vector<float> line(w);
            for (int x = 0; x < w; ++x) {
                // Both sizes start from red, because the first run derives both blurs from it.
                line[static_cast<size_t>(x)] = field.At(x, y)[0];
            }
            std::vector<float> blurred = Blur1D(line, large != 0);
            std::copy(blurred.begin(), blurred.end(), rows.begin() + y * w);
        }
        for (int x = 0; x < w; ++x) {
            std::vector<float> column(h);
            for (int y = 0; y < h; ++y) {
                column[static_cast<size_t>(y)] = rows[static_cast<size_t>(y * w + x)];
            }
            std::vector<float> expected = Blur1D(column, large != 0);
            for (int y = 0; y < h; ++y) {
                const float* o = &out[static_cast<size_t>((y * w + x) * 4)];
                // Channel 1 holds the small blur and channel 2 the large one, so the loop variable
                // doubles as the offset.
                ASSERT_NEAR(o[1 + large], expected[static_cast<size_t>(y)], kTolerance)
                    << (large ? "large" : "small") << " blur at " << x << ", " << y;
                ASSERT_NEAR(o[0], field.At(x, y)[0], kTolerance) << "r passes through both runs";
                ASSERT_NEAR(o[3], 0.5f, kTolerance) << "a passes through both runs";
            }
        }
    }
}

TEST_F(FieldBlurPass, AWholeFrameMaskFieldWithTwoPlainCopiesIsWhatTheBlurRunsMake)
{
    // For the whole-frame mask the pipeline draws two plain copies instead of
    // the blur runs: in the pipeline's half-float targets, with a luma that
    // varies everywhere, they must give what the runs gave, bit for bit.
    const int fieldW = 37;
    const int fieldH = 21;
    // The picture is 77 by 43, not a whole multiple of the 37 by 21 field, so the field's texels
    // fall unevenly on it.
    qgtest::CpuImage picture(fieldW * 2 + 3, fieldH * 2 + 1, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            float* p = picture.At(x, y);
            // Alpha cycles through the 17 steps from 0 to 1: at (2, 1) it is (14 + 13) % 17 = 10,
            // so 10 / 16 = 0.625. The colours are multiplied by it and never exceed it.
            p[3] = static_cast<float>((x * 7 + y * 13) % 17) / 16.0f;
            p[0] = p[3] * static_cast<float>(x) / static_cast<float>(picture.width);
            p[1] = p[3] * static_cast<float>(y) / static_cast<float>(picture.height);
            p[2] = p[3] * 0.5f;
        }
    }
    qgtest::PassProgram maskField, copy;
    qgtest::PassImage input, copied, copyScratch;
    ASSERT_TRUE(maskField.Compile(shaders::kMaskFieldFS));
    ASSERT_TRUE(copy.Compile(shaders::kPlainCopyFS));
    ASSERT_TRUE(input.Create(picture.width, picture.height, picture.rgba, GL_RGBA8));
    // All five share one size and half-float format, so both routes round their stored values
    // alike and can be compared exactly.
    for (qgtest::PassImage* field : {&source, &scratch, &target, &copied, &copyScratch})
        ASSERT_TRUE(field->Create(fieldW, fieldH, nullptr, GL_RGBA16F));
    // Modes 2 and 1.6 are the whole frame; in mode 1 the blurs are not constant.
    for (float mode : {2.0f, 1.6f, 1.0f}) {
        SCOPED_TRACE(mode);
        maskField.Draw(source, {{"inputTexture", &input}},
                       {{"maxUV", 1.0f, 1.0f},
                        {"fieldTexel", 1.0f / fieldW, 1.0f / fieldH},
                        {"maskMode", mode},
                        {"lumaKey", 0.5f}});
        program.Draw(scratch, {{"src", &source}}, {{"dir", 1.0f / fieldW, 0.0f}, {"passIndex", 0.0f}});
        program.Draw(target, {{"src", &scratch}}, {{"dir", 0.0f, 1.0f / fieldH}, {"passIndex", 1.0f}});
        // Both routes start from the same mask field in source, which neither of them writes.
        copy.Draw(copyScratch, {{"src", &source}}, {});
        copy.Draw(copied, {{"src", &copyScratch}}, {});
        const std::vector<float> blurred = target.Read();
        const std::vector<float> copies = copied.Read();
        ASSERT_EQ(blurred.size(), copies.size());
        // Counts channel values, at most 37 * 21 * 4 = 3108, so a mismatch gives one number
        // instead of thousands of failures.
        size_t differing = 0;
        for (size_t i = 0; i < blurred.size(); ++i)
            differing += blurred[i] != copies[i] ? 1 : 0;
        // Separates the whole-frame modes 2 and 1.6 from the keyed mode 1.
        if (mode > 1.5f) {
            EXPECT_EQ(differing, 0u);
            // Equality alone would also hold for two empty images; green and blue must really be
            // 1.
            EXPECT_EQ(copies[1], 1.0f);
            EXPECT_EQ(copies[2], 1.0f);
        } else {
            // Shows that the comparison can fail: with a mask that varies, the copies and the runs
            // must part.
            EXPECT_GT(differing, 0u) << "a keyed mask must be blurred";
        }
    }
    // These are locals that TearDown does not know, so they are released here.
    for (qgtest::PassProgram* p : {&maskField, &copy})
        p->Release();
    for (qgtest::PassImage* image : {&input, &copied, &copyScratch})
        image->Release();
}

}  // namespace
