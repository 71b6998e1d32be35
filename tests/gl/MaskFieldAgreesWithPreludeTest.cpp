// The mask field and the prelude's full-resolution maskAt apply the same
// per-pixel rule: each field texel must hold the mean of maskAt at its four
// taps, for every mask source and key. The input is twice the field's size,
// so the four taps are exactly four input texel centres.
#include "shaders/MaskFieldPass.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kFieldW = 6;
constexpr int kFieldH = 4;
constexpr int kInputW = kFieldW * 2;
constexpr int kInputH = kFieldH * 2;

class MaskFieldAgreesWithPrelude : public qgtest::PassTest {
protected:
    void TearDown() override
    {
        fieldProgram.Release();
        preludeProgram.Release();
        input.Release();
        field.Release();
        fullMask.Release();
        qgtest::PassTest::TearDown();
    }

    qgtest::PassProgram fieldProgram;
    qgtest::PreludeProgram preludeProgram;
    qgtest::PassImage input;
    qgtest::PassImage field;
    qgtest::PassImage fullMask;
};

TEST_F(MaskFieldAgreesWithPrelude, EveryFieldTexelIsTheMeanOfMaskAtOverItsTaps)
{
    ASSERT_TRUE(fieldProgram.Compile(shaders::kMaskFieldFS));
    ASSERT_TRUE(preludeProgram.Compile(qgtest::ProbeFragment("vec4 probe(vec2 uv) { return vec4(maskAt(uv)); }")));

    // Greys around the key, colours, half alphas, and pixels whose alpha is
    // below 1e-4 but whose colour would pass any key.
    qgtest::CpuImage picture(kInputW, kInputH, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < kInputH; ++y) {
        for (int x = 0; x < kInputW; ++x) {
            float* p = picture.At(x, y);
            const int kind = (x * 5 + y * 3) % 6;
            const float grey = 0.4f + 0.04f * static_cast<float>((x + y) % 6);
            switch (kind) {
            case 0: p[0] = p[1] = p[2] = grey; p[3] = 1.0f; break;
            case 1: p[0] = p[1] = p[2] = grey * 0.5f; p[3] = 0.5f; break;
            case 2: p[0] = 0.9f; p[1] = 0.2f; p[2] = 0.6f; p[3] = 1.0f; break;
            case 3: p[0] = p[1] = p[2] = 5e-5f; p[3] = 5e-5f; break;
            case 4: p[0] = p[1] = p[2] = p[3] = 0.0f; break;
            default: p[0] = 0.1f; p[1] = 0.3f; p[2] = 0.05f; p[3] = 0.3f; break;
            }
        }
    }
    ASSERT_TRUE(input.Create(kInputW, kInputH, picture.rgba));
    ASSERT_TRUE(field.Create(kFieldW, kFieldH));
    ASSERT_TRUE(fullMask.Create(kInputW, kInputH));

    const struct {
        const char* what;
        float scope;
        float maskSource;
        float lumaKey;
        float maskMode; // what the pipeline sends for these settings
    } cases[] = {
        {"alpha source", 1.0f, 0.0f, 0.12f, 0.0f},
        {"luma key 0.5", 1.0f, 1.0f, 0.5f, 1.0f},
        {"luma key 0.02", 1.0f, 1.0f, 0.02f, 1.0f},
        {"whole picture source", 1.0f, 2.0f, 0.5f, 2.0f},
        {"full-frame scope", 0.0f, 1.0f, 0.5f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preludeProgram.Draw(fullMask, {{"inputTexture", &input}},
                            {{"Scope", c.scope}, {"Mask_Source", c.maskSource}, {"Luma_Key", c.lumaKey}});
        fieldProgram.Draw(field, {{"inputTexture", &input}},
                          {{"maxUV", 1.0f, 1.0f},
                           {"fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH},
                           {"maskMode", c.maskMode},
                           {"lumaKey", c.lumaKey}});
        std::vector<float> full = fullMask.Read();
        std::vector<float> low = field.Read();
        for (int y = 0; y < kFieldH; ++y) {
            for (int x = 0; x < kFieldW; ++x) {
                float mean = 0.0f;
                for (int j = 0; j < 2; ++j) {
                    for (int i = 0; i < 2; ++i) {
                        mean += 0.25f * full[static_cast<size_t>(((2 * y + j) * kInputW + 2 * x + i) * 4)];
                    }
                }
                ASSERT_NEAR(low[static_cast<size_t>((y * kFieldW + x) * 4)], mean, 1e-5f)
                    << "field texel " << x << ", " << y;
            }
        }
    }
}

}  // namespace
