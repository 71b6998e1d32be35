// The dot-screen effect program as the plugin assembles it (prelude, effect,
// main wrapper, all three switches on), drawn on the driver over a padded
// input of coloured blocks and compared with a CPU model of the dot grid.
// The framework's own looks stay off (Inertia, Studio_3D, Motion_Mode and
// Volume_3D at 0), so the output is the effect's alone.
#include "shaders/CommonPrelude.h"
#include "shaders/KaloGlimmet.h"
#include "shaders/MainWrapper.h"
#include "support/AssembledEffect.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The picture is 288 x 216 inside a 320 x 240 input texture (maxUV 0.9), so
// at Dot_Size 40 a cell is exactly 8 pixels: 36 x 27 cells.
constexpr int kWidth = 288;
constexpr int kHeight = 216;
constexpr int kTextureWidth = 320;
constexpr int kTextureHeight = 240;
constexpr float kMaxUV = 0.9f;
constexpr int kBlock = 8;

struct Rgba {
    float r, g, b, a;
};

struct DotParams {
    const char* what;
    float dotSize;
    float gap;
    float glow;
    float hue;
    float tint;
    float mix;
};

float Fract(float x) { return x - std::floor(x); }
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Luma(float r, float g, float b) { return r * 0.299f + g * 0.587f + b * 0.114f; }
float Smoothstep(float a, float b, float x)
{
    float t = Clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// Straight block colours, some bright, some half or fully transparent;
// magenta marks the padding the effect must never read.
qgtest::CpuImage BlockPicture()
{
    qgtest::CpuImage image(kTextureWidth, kTextureHeight, 1.0f, 0.0f, 1.0f, 1.0f);
    const float alphas[] = {1.0f, 0.5f, 1.0f, 0.0f, 0.25f, 1.0f};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int bx = x / kBlock;
            const int by = y / kBlock;
            const int n = bx * 7 + by * 13;
            const float a = alphas[(bx + 2 * by) % 6];
            float* texel = image.At(x, y);
            texel[0] = Fract(n * 0.137f + 0.1f) * a;
            texel[1] = Fract(n * 0.291f + 0.5f) * a;
            texel[2] = (n % 5 == 0 ? 1.0f : Fract(n * 0.071f)) * a;
            texel[3] = a;
        }
    }
    return image;
}

// The input at picture uv, as srcPM reads it: clamped, scaled by maxUV.
Rgba SampleInput(const qgtest::CpuImage& input, float u, float v)
{
    u = Clamp01(u) * kMaxUV;
    v = Clamp01(v) * kMaxUV;
    return {input.Sample(u, v, 0), input.Sample(u, v, 1), input.Sample(u, v, 2), input.Sample(u, v, 3)};
}

void Straight(const Rgba& c, float out[3])
{
    for (int i = 0; i < 3; ++i) out[i] = c.a > 1e-4f ? (&c.r)[i] / c.a : 0.0f;
}

void HueColour(float h, float sat, float out[3])
{
    const float offsets[3] = {0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    for (int i = 0; i < 3; ++i) {
        const float p = std::fabs(Fract(Fract(h) + offsets[i]) * 6.0f - 3.0f);
        out[i] = 1.0f + (Clamp01(p - 1.0f) - 1.0f) * sat;
    }
}

// The dot grid and the finishing step for the fragment at pixel (px, py).
Rgba ExpectedPixel(const DotParams& p, const qgtest::CpuImage& input, int px, int py)
{
    const float u = (px + 0.5f) / kWidth;
    const float v = (py + 0.5f) / kHeight;
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const float cs = p.dotSize / 1080.0f;
    const float cx = (std::floor(u * aspect / cs) + 0.5f) * cs;
    const float cy = (std::floor(v / cs) + 0.5f) * cs;
    const float r = std::hypot((u * aspect - cx) / cs, (v - cy) / cs);

    const Rgba c4 = SampleInput(input, cx / aspect, cy);
    float cc[3];
    Straight(c4, cc);
    float tint[3];
    HueColour(p.hue, 0.8f, tint);
    const float cellLuma = Luma(cc[0], cc[1], cc[2]);
    for (int i = 0; i < 3; ++i) cc[i] += (cellLuma * tint[i] * 1.4f - cc[i]) * p.tint;

    const float rr = 0.5f - p.gap * 0.35f;
    const float d = 1.0f - Smoothstep(rr - 0.08f, rr, r);
    const float halo = std::exp(-5.0f * r) * p.glow;
    const float lum = Luma(cc[0], cc[1], cc[2]);
    const float highlight[3] = {0.9f, 0.95f, 1.0f};
    float col[3];
    for (int i = 0; i < 3; ++i) col[i] = cc[i] * (d + halo) * 1.6f + highlight[i] * d * lum * lum * 0.6f;
    const float alpha = c4.a * Clamp01(d + halo);

    const Rgba o = SampleInput(input, u, v);
    float inp[3];
    Straight(o, inp);
    const float aa = o.a + (Clamp01(alpha) - o.a) * p.mix;
    Rgba out;
    for (int i = 0; i < 3; ++i) {
        const float c = inp[i] + (Clamp01(col[i]) - inp[i]) * p.mix;
        (&out.r)[i] = std::min(Clamp01(c * aa), Clamp01(aa));
    }
    out.a = Clamp01(aa);
    return out;
}

class KaloGlimmet : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure()) return;
        const fx::AssemblyInputs inputs{{true, true, true}, shaders::kCommonPrelude, shaders::kKaloGlimmetShader,
                                        shaders::kMainWrapper};
        ASSERT_TRUE(program_.Compile(qgtest::AssembledEffectFragment(inputs, qgtest::kDotScreenParameterNames)))
            << "the assembled dot-screen program does not compile on the driver";
        ASSERT_TRUE(input_.image.Create(kTextureWidth, kTextureHeight, picture_.rgba));
        ASSERT_TRUE(target_.image.Create(kWidth, kHeight));
    }
    void TearDown() override
    {
        program_.Release();
        qgtest::PassTest::TearDown();
    }

    std::vector<float> Draw(const DotParams& p, int width = kWidth, int height = kHeight)
    {
        qgtest::OwnedImage sized;
        const qgtest::PassImage* target = &target_.image;
        if (width != kWidth || height != kHeight) {
            sized.image.Create(width, height);
            target = &sized.image;
        }
        program_.Draw(*target, {{"inputTexture", &input_.image}},
                      {{"maxUV", kMaxUV, kMaxUV}, {"time", 1.25f}, {"Dot_Size", p.dotSize}, {"Gap", p.gap},
                       {"Glow", p.glow}, {"Hue", p.hue}, {"Tint", p.tint}, {"Volume_3D", 0.0f}, {"Mix", p.mix}});
        return target->Read();
    }

    const qgtest::CpuImage picture_ = BlockPicture();
    qgtest::PreludeProgram program_;
    qgtest::OwnedImage input_;
    qgtest::OwnedImage target_;
};

TEST_F(KaloGlimmet, MatchesTheDotGridModelEverywhere)
{
    const DotParams cases[] = {
        {"defaults but larger dots", 40.0f, 0.3f, 0.5f, 0.7f, 0.4f, 1.0f},
        {"gap 0: touching dots, no glow, own colours", 40.0f, 0.0f, 0.0f, 0.7f, 0.0f, 1.0f},
        {"gap 1: small dots, full glow, full tint", 40.0f, 1.0f, 1.0f, 0.2f, 1.0f, 1.0f},
        {"half mix, red tint", 40.0f, 0.5f, 0.8f, 0.0f, 0.6f, 0.5f},
        {"4-pixel cells", 20.0f, 0.3f, 0.5f, 0.55f, 0.3f, 1.0f},
    };
    for (const DotParams& p : cases) {
        SCOPED_TRACE(p.what);
        const std::vector<float> pixels = Draw(p);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        float worst = 0.0f;
        int worstX = 0, worstY = 0, worstC = 0;
        float worstGot = 0.0f, worstExpected = 0.0f;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgba e = ExpectedPixel(p, picture_, x, y);
                const float* g = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    const float err = std::fabs(g[c] - (&e.r)[c]);
                    if (!(err <= worst)) {  // also catches NaN
                        worst = err;
                        worstX = x;
                        worstY = y;
                        worstC = c;
                        worstGot = g[c];
                        worstExpected = (&e.r)[c];
                    }
                }
            }
        }
        EXPECT_LE(worst, 2e-3f) << "largest difference at pixel (" << worstX << ", " << worstY << ") channel "
                                << worstC << ": drawn " << worstGot << ", model " << worstExpected;
    }
}

// With Glow 0 the space between the dots is empty, so counting the dots along
// a column through the first cell centres counts the rows of the grid.
int RowsOfDots(const std::vector<float>& pixels, int width, int height, int column)
{
    int rows = 0;
    bool inside = false;
    for (int y = 0; y < height; ++y) {
        const bool covered = pixels[(static_cast<size_t>(y) * width + column) * 4 + 3] > 0.5f;
        if (covered && !inside) ++rows;
        inside = covered;
    }
    return rows;
}

TEST_F(KaloGlimmet, RowCountDependsOnDotSizeNotOnOutputHeight)
{
    // Only opaque input: a transparent cell would hide its dot.
    qgtest::CpuImage opaque(kTextureWidth, kTextureHeight, 0.8f, 0.6f, 0.4f, 1.0f);
    input_.image.Upload(opaque.rgba);
    const DotParams p{"no glow", 40.0f, 0.3f, 0.0f, 0.7f, 0.0f, 1.0f};
    // 8- and 4-pixel pitch; the column runs 0.5 pixel beside the cell centres.
    EXPECT_EQ(RowsOfDots(Draw(p), kWidth, kHeight, 3), 27);
    EXPECT_EQ(RowsOfDots(Draw(p, kWidth / 2, kHeight / 2), kWidth / 2, kHeight / 2, 1), 27);
}

TEST_F(KaloGlimmet, MixZeroReproducesTheInputWhateverTheLook)
{
    const DotParams p{"mix 0", 13.0f, 0.9f, 1.0f, 0.3f, 1.0f, 0.0f};
    const std::vector<float> pixels = Draw(p);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    float worst = 0.0f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::fabs(pixels[(static_cast<size_t>(y) * kWidth + x) * 4 + c] -
                                                  picture_.At(x, y)[c]));
    // Dividing by alpha and multiplying back costs a few float steps.
    EXPECT_LE(worst, 1e-4f);
}

TEST_F(KaloGlimmet, OutputIsValidPremultipliedAndEmptyOverTransparentCells)
{
    // Bright colours with full glow push every gain above 1.
    const DotParams p{"full glow and tint", 40.0f, 0.0f, 1.0f, 0.15f, 1.0f, 1.0f};
    const std::vector<float> pixels = Draw(p);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    int transparentCellPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float* g = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            ASSERT_TRUE(std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]) && std::isfinite(g[3]));
            EXPECT_LE(g[3], 1.0f);
            for (int c = 0; c < 3; ++c) ASSERT_LE(g[c], g[3]) << "channel " << c << " at (" << x << ", " << y << ")";
            // The cell's centre, and so its dot and glow, lies in a block of alpha 0.
            if (picture_.At(x / kBlock * kBlock + 4, y / kBlock * kBlock + 4)[3] == 0.0f) {
                ++transparentCellPixels;
                for (int c = 0; c < 4; ++c) ASSERT_EQ(g[c], 0.0f) << "at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(transparentCellPixels, 0) << "the fixture lost its transparent blocks";
}

// Mesa accepts more than stricter drivers: the text the plugin really
// compiles, guard rewriting included, must pass the reference front end too.
TEST(KaloGlimmetText, AssembledProgramPassesGlslangAsGlsl410Core)
{
    namespace fs = std::filesystem;
    const fx::AssemblyInputs inputs{{true, true, true}, shaders::kCommonPrelude, shaders::kKaloGlimmetShader,
                                    shaders::kMainWrapper};
    // Other build folders may run this test at the same time.
    const std::string stem = "qg-kalo-glimmet-" + std::to_string(std::random_device{}());
    const fs::path file = fs::temp_directory_path() / (stem + ".frag");
    const fs::path log = fs::temp_directory_path() / (stem + ".log");
    {
        std::ofstream out(file);
        out << qgtest::AssembledEffectFragment(inputs, qgtest::kDotScreenParameterNames);
    }
    const std::string command =
        std::string(QG_GLSLANG_VALIDATOR) + " \"" + file.string() + "\" > \"" + log.string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(file);
    fs::remove(log);
}

}  // namespace
