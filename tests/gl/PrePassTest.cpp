// The pre-pass on pixels: its size at several render sizes, what it reads,
// and results that stay finite whatever the effect returns.
#include "fx/FXBase.h"

#include "support/FloatFrame.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// fxPre writes, by quarter of the picture: NaN; infinities and huge values;
// its resolution and beatClock; its coordinate. The main shows the pre-pass
// texel under each point in the lower half and the pre-pass's size, from
// preTexel and from the texture itself, in the upper half.
const char* const kPreText = R"GLSL(
// no inertia
#define FX_RAW_OUTPUT
vec4 fxPre(vec2 uv) {
    int q = int(uv.x * 4.0);
    float inf = uintBitsToFloat(0x7f800000u);
    if (q == 0) return vec4(uintBitsToFloat(0x7fc00000u));
    if (q == 1) return vec4(inf, -inf, 1e30, -1e30);
    if (q == 2) return vec4(resolution, beatClock, 1.0);
    return vec4(uv, 0.5, 1.0);
}
void main() {
    vec2 uv = i_uv / maxUV;
    if (uv.y < 0.5) fragColor = preCell(uv);
    else fragColor = vec4(1.0 / preTexel, vec2(textureSize(preTex, 0)));
}
)GLSL";

class PreEffect final : public fx::FXBase {
public:
    PreEffect()
    {
        EnablePre(0.5f);
        SetupEffect(kPreText, false, 0, 2);
    }
};

class PrePassTest : public qgtest::GlTest {
protected:
};

TEST_F(PrePassTest, AtLeast720LinesOnLargeOutputsNeverReducedOnSmallOnesCappedInPixels)
{
    const struct {
        int w, h;
        int pw, ph;
    } cases[] = {
        {1920, 1080, 1280, 720}, // not 960 x 540
        {1066, 600, 1066, 600},
        {3840, 2160, 1357, 763}, // 1920 x 1080 is twice the pixel limit
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        qgtest::FloatFrame frame;
        ASSERT_TRUE(frame.Create(c.w, c.h, qgtest::RedPicture(64, 36, 100))) << name;
        {
            PreEffect effect;
            ASSERT_TRUE(frame.Setup(effect)) << name;
            ASSERT_EQ(frame.Draw(effect, 1.0), ffgl::kSuccess) << name;
            EXPECT_EQ(effect.LastFrame().renderSize.width, c.w) << name;
            const std::vector<float> size = frame.Texel(c.w / 2, c.h * 3 / 4);
            EXPECT_NEAR(size[0], c.pw, 0.01) << name << ": 1 / preTexel.x";
            EXPECT_NEAR(size[1], c.ph, 0.01) << name << ": 1 / preTexel.y";
            EXPECT_EQ(size[2], c.pw) << name << ": texture width";
            EXPECT_EQ(size[3], c.ph) << name << ": texture height";
            // The pre-pass's resolution is the render size.
            const std::vector<float> seen = frame.Texel(c.w * 5 / 8, c.h / 4);
            EXPECT_EQ(seen[0], c.w) << name;
            EXPECT_EQ(seen[1], c.h) << name;
            effect.ReleaseGl();
        }
        frame.Release();
    }
}

TEST_F(PrePassTest, ResultsStayFiniteAndWithinTheHalfFloatRange)
{
    const int w = 64, h = 16;
    qgtest::FloatFrame frame;
    ASSERT_TRUE(frame.Create(w, h, qgtest::RedPicture(w, h, 100)));
    PreEffect effect;
    ASSERT_TRUE(frame.Setup(effect));
    ASSERT_EQ(frame.Draw(effect, 1.0), ffgl::kSuccess);

    const std::vector<float> nan = frame.Texel(w / 8, h / 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(nan[c], 0.0f) << "NaN becomes 0, channel " << c;
    // 65000 is stored as the nearest half float, 64992.
    const std::vector<float> huge = frame.Texel(w * 3 / 8, h / 4);
    const float expected[4] = {65000.0f, -65000.0f, 65000.0f, -65000.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(std::isfinite(huge[c])) << "channel " << c;
        EXPECT_NEAR(huge[c], expected[c], 32.0f) << "channel " << c;
    }
    // The pre-pass drew the whole picture at its own size (64 x 16 here: an
    // output of 16 lines is not reduced).
    const std::vector<float> uv = frame.Texel(w * 7 / 8, h / 4);
    EXPECT_NEAR(uv[0], (w * 7 / 8 + 0.5f) / w, 1e-3);
    EXPECT_NEAR(uv[1], (h / 4 + 0.5f) / h, 1e-3);
    effect.ReleaseGl();
    frame.Release();
}

// The pre-pass reads the relief field pack as the effect program does: over
// a flat field (one colour, the whole frame) the volume lighting leaves its
// colour, in both. Without the pack on its units it would light by whatever
// the unit holds.
const char* const kVolumePreText = R"GLSL(
#define FX_RAW_OUTPUT
vec4 fxPre(vec2 uv) { return vec4(vol3D(vec3(0.5), uv, 1.0), 1.0); }
void main() {
    vec2 uv = i_uv / maxUV;
    fragColor = uv.y < 0.5 ? preCell(uv) : vec4(vol3D(vec3(0.5), uv, 1.0), 1.0);
}
)GLSL";

class VolumePreEffect final : public fx::FXBase {
public:
    VolumePreEffect()
    {
        EnablePre(1.0f);
        SetupEffect(kVolumePreText, false, 0, 2);
    }
};

TEST_F(PrePassTest, ReadsTheReliefFieldPackAsTheEffectProgramDoes)
{
    const int w = 64, h = 16;
    qgtest::FloatFrame frame;
    ASSERT_TRUE(frame.Create(w, h, qgtest::RedPicture(w, h, 200)));
    VolumePreEffect effect;
    ASSERT_TRUE(frame.Setup(effect));
    ASSERT_EQ(frame.Draw(effect, 1.0), ffgl::kSuccess);
    EXPECT_TRUE(effect.Fields().Report().reliefFieldRan);
    for (int y : {h / 4, h * 3 / 4}) {
        const std::vector<float> lit = frame.Texel(w / 2, y);
        const std::string where = y < h / 2 ? "pre-pass" : "effect program";
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(lit[c], 0.5f, 1e-4f) << where << ", channel " << c;
    }
    effect.ReleaseGl();
    frame.Release();
}

} // namespace
