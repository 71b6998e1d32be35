// The two copy programs: the input copy takes only the visible part of a
// padded input; the plain copy stretches a texture with its own filtering.
#include "shaders/InputCopyPass.h"
#include "shaders/PlainCopyPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Premultiplied test picture: alpha takes the five values 0.25 to 1 and the colours are scaled by
// it, so rgb never exceeds a. With w = 6, texel (3, 1) gets (3 + 2) % 5 = 0, hence alpha 0.25 and
// red 0.25 * 3 / 6 = 0.125. The step of 2 per row makes alpha differ between neighbours both ways,
// which exposes a shifted copy.
qgtest::CpuImage Ramp(int w, int h)
{
    qgtest::CpuImage image(w, h, 0.0f, 0.0f, 0.0f, 0.0f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float a = 0.25f + 0.75f * static_cast<float>((x + 2 * y) % 5) / 4.0f;
            float* p = image.At(x, y);
            p[0] = a * static_cast<float>(x) / static_cast<float>(w);
            p[1] = a * static_cast<float>(y) / static_cast<float>(h);
            p[2] = a * 0.5f;
            p[3] = a;
        }
    }
    return image;
}

class CopyPasses : public qgtest::PassTest {
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test body early, and frees the GL objects before the
        // base fixture tears down.
        program.Release();
        source.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }
    qgtest::PassProgram program;
    qgtest::PassImage source;
    qgtest::PassImage target;
};

TEST_F(CopyPasses, InputCopyTakesTheVisiblePictureOutOfAPaddedTexture)
{
    const int w = 6;
    const int h = 4;
    qgtest::CpuImage picture = Ramp(w, h);
    // The host's texture is larger than the picture; its margin is bright
    // red and must not appear.
    qgtest::CpuImage padded(w + 2, h + 4, 1.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                padded.At(x, y)[c] = picture.At(x, y)[c];
            }
        }
    }
    ASSERT_TRUE(program.Compile(shaders::kInputCopyFS));
    ASSERT_TRUE(source.Create(padded.width, padded.height, padded.rgba));
    ASSERT_TRUE(target.Create(w, h));
    // maxUV is the picture's share of the padded texture: 6 / 8 = 0.75 across and 4 / 8 = 0.5
    // down. At 1, 1 the red margin would be squeezed into the target.
    program.Draw(target, {{"inputTexture", &source}},
                 {{"maxUV", static_cast<float>(w) / padded.width, static_cast<float>(h) / padded.height}});
    std::vector<float> out = target.Read();
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i], picture.rgba[i], 1e-5f) << "value " << i;
    }
}

TEST_F(CopyPasses, PlainCopyIsExactAtTheSameSizeAndFilteredWhenStretched)
{
    const int w = 5;
    const int h = 3;
    qgtest::CpuImage picture = Ramp(w, h);
    ASSERT_TRUE(program.Compile(shaders::kPlainCopyFS));
    ASSERT_TRUE(source.Create(w, h, picture.rgba));

    ASSERT_TRUE(target.Create(w, h));
    // At equal sizes each output centre falls on a source texel's centre, where linear filtering
    // returns that texel unchanged; hence the tight tolerance below.
    program.Draw(target, {{"src", &source}}, {});
    std::vector<float> same = target.Read();
    for (size_t i = 0; i < same.size(); ++i) {
        EXPECT_NEAR(same[i], picture.rgba[i], 1e-6f) << "value " << i;
    }

    // Up to 4x the size: every output texel is the bilinear sample at its centre.
    const int bigW = w * 4;
    const int bigH = h * 4;
    ASSERT_TRUE(target.Create(bigW, bigH));
    program.Draw(target, {{"src", &source}}, {});
    std::vector<float> big = target.Read();
    for (int y = 0; y < bigH; ++y) {
        for (int x = 0; x < bigW; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Both axes go through CentreU, each with its own size. The value read back sits
                // at (y * bigW + x) * 4 + c: with bigW = 20, texel (3, 2) starts at 43 * 4 = 172.
                // The tolerance is looser than above because these values are interpolated.
                float expected = picture.Sample(qgtest::CentreU(x, bigW), qgtest::CentreU(y, bigH), c);
                EXPECT_NEAR(big[static_cast<size_t>((y * bigW + x) * 4 + c)], expected, 1e-4f)
                    << "texel " << x << ", " << y << ", channel " << c;
            }
        }
    }
}

}  // namespace
