// The mask field pass on small inputs whose taps land on texel centres: the
// input is exactly twice the field's size, so each field texel's four taps
// read four distinct input texels without any filtering blend.
#include "shaders/MaskFieldPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Draws the mask field shader into a 4 by 2 float target and checks the four channels it leaves in
// each texel: the mask in red, two values reserved for blurs in green and blue, and the
// premultiplied luma in alpha. The fixture compiles the program and creates the target once per
// test, and Run then uploads a picture, draws and reads the field back. The tests go from uniform
// pictures, where one pixel decides everything, to half-covered texels and padded inputs.
constexpr int kFieldW = 4;
constexpr int kFieldH = 2;
constexpr int kInputW = kFieldW * 2;
constexpr int kInputH = kFieldH * 2;
// Smaller than the 5e-5 colours in the low-alpha cases, so a luma that let such a pixel through
// would miss its expected 0 and fail.
constexpr float kTolerance = 1e-5f;

class MaskFieldPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on to compile and create images regardless.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kMaskFieldFS));
        ASSERT_TRUE(field.Create(kFieldW, kFieldH));
    }
    void TearDown() override
    {
        program.Release();
        field.Release();
        input.Release();
        qgtest::PassTest::TearDown();
    }

    // Returns four floats per field texel, row by row. maxU and maxV tell the shader which share
    // of the texture holds the picture; the default of 1 means all of it. The input is created
    // anew on each call because its size may differ between calls, while the target is reused.
    std::vector<float> Run(const qgtest::CpuImage& picture, float maskMode, float lumaKey, float maxU = 1.0f,
                           float maxV = 1.0f)
    {
        input.Release();
        // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(input.Create(picture.width, picture.height, picture.rgba));
        program.Draw(field, {{"inputTexture", &input}},
                     {{"maxUV", maxU, maxV},
                      {"fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH},
                      {"maskMode", maskMode},
                      {"lumaKey", lumaKey}});
        return field.Read();
    }

    qgtest::PassProgram program;
    qgtest::PassImage field;
    qgtest::PassImage input;
};

struct UniformCase {
    const char* what;
    float r, g, b, a; // premultiplied input pixel, the same everywhere
    float maskMode;
    float lumaKey;
    // The last two fields are expected results: mask is compared with the red output and luma with
    // the alpha output.
    float mask;
    float luma;
};

TEST_F(MaskFieldPass, UniformInputsGiveTheMaskAndLumaOfOnePixel)
{
    // The straight-colour case has colour 0.25 at alpha 0.5, so its straight luma is 0.5, right on
    // the key, and the mask is one half; the premultiplied 0.25 would give 0. In the 1.6 case the
    // straight luma is 0.6, which a key of 0.5 would admit too, so there the blur channels, not
    // the mask, show that the whole-picture mode was taken.
    const UniformCase cases[] = {
        {"opaque input, alpha source", 0.2f, 0.4f, 0.6f, 1.0f, 0.0f, 0.12f, 1.0f, 0.2f * 0.299f + 0.4f * 0.587f + 0.6f * 0.114f},
        {"transparent input, alpha source", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.12f, 0.0f, 0.0f},
        {"partial alpha is the mask", 0.15f, 0.15f, 0.15f, 0.3f, 0.0f, 0.12f, 0.3f, 0.5f * 0.3f},
        {"luma key: luma 0.46 is outside", 0.46f, 0.46f, 0.46f, 1.0f, 1.0f, 0.5f, 0.0f, 0.46f},
        {"luma key: luma 0.5 counts one half", 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f},
        {"luma key: luma 0.54 is inside", 0.54f, 0.54f, 0.54f, 1.0f, 1.0f, 0.5f, 1.0f, 0.54f},
        {"luma key reads the straight colour", 0.25f, 0.25f, 0.25f, 0.5f, 1.0f, 0.5f, 0.5f, 0.25f},
        {"luma key never admits alpha below 1e-4", 5e-5f, 5e-5f, 5e-5f, 5e-5f, 1.0f, 0.0f, 0.0f, 0.0f},
        {"luma key never admits alpha below 1e-4, bright colour", 1.0f, 1.0f, 1.0f, 5e-5f, 1.0f, 0.02f, 0.0f, 0.0f},
        {"whole picture ignores alpha", 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.5f, 1.0f, 0.0f},
        {"mode 0.4 rounds to the alpha source", 0.1f, 0.1f, 0.1f, 0.25f, 0.4f, 0.5f, 0.25f, 0.1f},
        {"mode 1.4 rounds to the luma key", 0.3f, 0.3f, 0.3f, 1.0f, 1.4f, 0.5f, 0.0f, 0.3f},
        {"mode 1.6 rounds to the whole picture", 0.3f, 0.3f, 0.3f, 0.5f, 1.6f, 0.5f, 1.0f, 0.3f},
    };
    for (const UniformCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> out = Run(qgtest::CpuImage(kInputW, kInputH, c.r, c.g, c.b, c.a), c.maskMode, c.lumaKey);
        for (int i = 0; i < kFieldW * kFieldH; ++i) {
            ASSERT_NEAR(out[i * 4 + 0], c.mask, kTolerance) << "mask of field texel " << i;
            // The whole-frame mask comes with its blurs; the others get theirs from the blur runs.
            const float blurs = c.maskMode + 0.5f >= 2.0f ? 1.0f : 0.0f;
            ASSERT_EQ(out[i * 4 + 1], blurs);
            ASSERT_EQ(out[i * 4 + 2], blurs);
            ASSERT_NEAR(out[i * 4 + 3], c.luma, kTolerance) << "premultiplied luma of field texel " << i;
        }
    }
}

TEST_F(MaskFieldPass, AFieldTexelHalfCoveredByThePersonHoldsMaskOneHalf)
{
    // Person in every other input column (and, second, every other row):
    // two of the four taps of every field texel fall on it.
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        qgtest::CpuImage picture(kInputW, kInputH, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int y = 0; y < kInputH; ++y) {
            for (int x = 0; x < kInputW; ++x) {
                // Every field texel covers one even and one odd column and row, so either pattern
                // puts two white taps and two empty ones in it.
                if ((columns ? x : y) % 2 == 0) {
                    float* p = picture.At(x, y);
                    p[0] = p[1] = p[2] = p[3] = 1.0f;
                }
            }
        }
        // Mode 1 shows that the key is applied per tap before averaging: two taps pass and two
        // fail, giving 0.5. Averaging first would give colour 0.5 at alpha 0.5, a straight luma of
        // 1, and a mask of 1.
        for (float mode : {0.0f, 1.0f}) {
            std::vector<float> out = Run(picture, mode, 0.12f);
            for (int i = 0; i < kFieldW * kFieldH; ++i) {
                EXPECT_NEAR(out[i * 4 + 0], 0.5f, kTolerance) << "mode " << mode << ", field texel " << i;
                EXPECT_NEAR(out[i * 4 + 3], 0.5f, kTolerance) << "mode " << mode << ", field texel " << i;
            }
        }
    }
}

TEST_F(MaskFieldPass, ReadsOnlyTheUsedPartOfAPaddedInput)
{
    // A varied picture, first alone, then in the corner of a texture padded
    // with opaque white that must never leak into the field.
    qgtest::CpuImage picture(kInputW, kInputH, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < kInputH; ++y) {
        for (int x = 0; x < kInputW; ++x) {
            float a = static_cast<float>((x * 3 + y * 5) % 7) / 6.0f;
            float* p = picture.At(x, y);
            p[0] = a * 0.9f;
            p[1] = a * 0.5f;
            p[2] = a * 0.1f;
            p[3] = a;
        }
    }
    const int paddedW = kInputW + 4;
    const int paddedH = kInputH + 2;
    qgtest::CpuImage padded(paddedW, paddedH, 1.0f, 1.0f, 1.0f, 1.0f);
    for (int y = 0; y < kInputH; ++y) {
        for (int x = 0; x < kInputW; ++x) {
            for (int c = 0; c < 4; ++c) {
                padded.At(x, y)[c] = picture.At(x, y)[c];
            }
        }
    }
    std::vector<float> alone = Run(picture, 0.0f, 0.5f);
    // The used share is 8/12 across and 4/6 down. Scaled by it, the taps land on the same picture
    // texels as in the unpadded run, so all four channels have to agree.
    std::vector<float> inPadding = Run(padded, 0.0f, 0.5f, static_cast<float>(kInputW) / paddedW,
                                       static_cast<float>(kInputH) / paddedH);
    for (size_t i = 0; i < alone.size(); ++i) {
        EXPECT_NEAR(inPadding[i], alone[i], kTolerance) << "value " << i;
    }
}

}  // namespace
