// The main wrapper's three sections (inertia displacement, 3D studio relief,
// motion reveal) around a tiny hand-assembled effect, drawn on the real
// driver and read back from a float target.
#include "platform/GlLoader.h"
#include "shaders/InertiaLowPass.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"
#include "support/ReliefPackImages.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using qgtest::Assembly;
using qgtest::CpuImage;
using qgtest::Evaluate;
using qgtest::OwnedImage;
using qgtest::ProbeUniform;
using qgtest::WrapperSwitches;

constexpr float kPi = 3.14159265358979f;

// Every case runs on the texts as written and as the plugin assembles them.
class MainWrapperTest : public qgtest::GlTest, public ::testing::WithParamInterface<Assembly> {
protected:
    // The base set-up runs before the entry points are loaded. The fatal assertion makes
    // GoogleTest skip the test body, so no case draws when loading fails.
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }

    // Both helpers pass the test parameter on, so a case that builds its text through them runs
    // once with the plain assembly and once with the guarded one.
    std::string Probe(const std::string& probeFunction) const { return qgtest::ProbeFragment(probeFunction, GetParam()); }
    std::string Wrapped(const std::string& effect, qgtest::WrapperSwitches switches) const
    {
        return qgtest::WrappedEffectFragment(effect, switches, GetParam());
    }
};

// The effect reports where it samples: (fxUV, fxUV0), numbers rather than
// a colour, so the output guard stays out.
constexpr const char* kCoordinateEffect =
    "#define FX_RAW_OUTPUT\nvoid fxMainQar() { fragColor = vec4(fxUV, fxUV0); }";

// i_uv of pixel (x, y) of a w x h target: the texel centre scaled by maxUV.
float IuvX(int x, int w, float maxU) { return (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * maxU; }
// Row 0 of 8 with maxV 0.5 gives 0.5 / 8 * 0.5 = 0.03125 and row 7 gives 0.46875, so the result
// stays inside the picture's part of the texture.
float IuvY(int y, int h, float maxV) { return (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * maxV; }

// The float target returns the sampling coordinate itself, so the displacement is read off as a
// number and no picture has to be interpreted. The whole table is run against each of the two
// displacement sources.
TEST_P(MainWrapperTest, InertiaShiftsTheSamplingPointByTheCappedQuietedDisplacement)
{
    // The two maxima differ, so a swapped axis or a missing maxUV factor changes the numbers by
    // far more than the tolerance.
    constexpr int kW = 16, kH = 8;
    constexpr float kMaxU = 0.75f, kMaxV = 0.5f;
    struct Case {
        float inertia;
        float dx, dy;          // spring displacement everywhere, uv
        float shiftX, shiftY;  // expected displacement x Inertia, uv
        const char* what;
    };
    // The value 0.00325 lies midway between 0.0015 and 0.005, hence the factor one half: 0.001625.
    // With Inertia 2 the displacement -0.1 is first capped to -0.02 and then doubled to -0.04;
    // capping last would give -0.02. In the last row (0.06, 0.08) has length 0.1, is scaled down
    // to (0.012, 0.016) and halved to (0.006, 0.008); capping each axis by itself would give
    // (0.01, 0.01) instead.
    const Case cases[] = {
        {0.0f, 0.1f, 0.0f, 0.0f, 0.0f, "Inertia 0 draws undisplaced"},
        {1.0f, 0.001f, 0.0f, 0.0f, 0.0f, "a displacement of 0.001 uv vanishes"},
        {1.0f, 0.0f, 0.0014f, 0.0f, 0.0f, "below 0.0015 uv nothing moves"},
        {1.0f, 0.00325f, 0.0f, 0.001625f, 0.0f, "halfway through the quieting ramp counts half"},
        {1.0f, 0.01f, 0.0f, 0.01f, 0.0f, "between the ramp and the cap the displacement passes"},
        {1.0f, 0.1f, 0.0f, 0.02f, 0.0f, "a displacement of 0.1 uv is capped at 0.02"},
        {2.0f, 0.0f, -0.1f, 0.0f, -0.04f, "the cap is applied before Inertia"},
        {0.5f, 0.06f, 0.08f, 0.006f, 0.008f, "the cap keeps the direction"},
    };
    // The text depends on the switches and the assembly but not on the case, so it is built once
    // and the cases differ in uniforms and textures alone.
    const std::string fragment = Wrapped(kCoordinateEffect, WrapperSwitches{true, false, false});
    for (const Case& c : cases) {
        for (float pre : {0.0f, 1.0f}) {
            // Only the source the wrapper is told to use holds the displacement;
            // the other one holds a decoy.
            const bool fromField = pre > 0.5f;
            // The physics field carries the displacement in blue and alpha, the inertia field in
            // red and green. Both images are constant, so smoothing them does not alter the
            // expected value. The decoy (0.05, 0.05) would be capped to about 0.0141 on each axis,
            // which matches no row with a nonzero Inertia.
            OwnedImage phys(8, 8, CpuImage(8, 8, 0.0f, 0.0f, fromField ? 0.05f : c.dx, fromField ? 0.05f : c.dy).rgba);
            OwnedImage low(8, 8, CpuImage(8, 8, fromField ? c.dx : 0.05f, fromField ? c.dy : 0.05f, 0.0f, 1.0f).rgba);
            const std::vector<float> px =
                Evaluate(fragment, kW, kH, {{"physField", &phys.image}, {"inertiaField", &low.image}},
                         {{"maxUV", kMaxU, kMaxV}, {"Inertia", c.inertia}, {"fxInertiaPre", pre}});
            // The check is fatal because the loops below index the vector without a bounds check.
            ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4)) << c.what;
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    const float* p = &px[static_cast<size_t>((y * kW + x) * 4)];
                    const float u = IuvX(x, kW, kMaxU), v = IuvY(y, kH, kMaxV);
                    const std::string what = std::string(c.what) + (fromField ? " (inertia field)" : " (inline)");
                    // A positive displacement moves the picture to the right, so the point it is
                    // sampled from moves left, hence the minus. The shift is in picture uv and
                    // needs the factor maxUV: the capped 0.02 becomes 0.02 * 0.75 = 0.015. No row
                    // pushes a sampling point outside 0..maxUV, so clamping at the edge plays no
                    // part in the expected values.
                    EXPECT_NEAR(p[0], u - c.shiftX * kMaxU, 2e-6f) << what << " at " << x << ", " << y;
                    EXPECT_NEAR(p[1], v - c.shiftY * kMaxV, 2e-6f) << what << " at " << x << ", " << y;
                    EXPECT_NEAR(p[2], u, 1e-6f) << "fxUV0 stays on the screen";
                    EXPECT_NEAR(p[3], v, 1e-6f) << "fxUV0 stays on the screen";
                }
            }
        }
    }

    // With the section switched off, even a large displacement does nothing.
    OwnedImage phys(8, 8, CpuImage(8, 8, 0.0f, 0.0f, 0.1f, 0.1f).rgba);
    // Were the section still compiled in, this field would be capped to about 0.0141 per axis and
    // move the first pixel by about 0.0106 in x. The displacement is the same everywhere, so
    // looking at one pixel is enough.
    const std::vector<float> off =
        Evaluate(Wrapped(kCoordinateEffect, WrapperSwitches{false, false, false}), kW, kH,
                 {{"physField", &phys.image}}, {{"maxUV", kMaxU, kMaxV}, {"Inertia", 1.0f}});
    ASSERT_EQ(off.size(), static_cast<size_t>(kW * kH * 4));
    EXPECT_NEAR(off[0], IuvX(0, kW, kMaxU), 1e-6f);
    EXPECT_NEAR(off[1], IuvY(0, kH, kMaxV), 1e-6f);
}

// As an effect's author writes it, through the assembly: i_uv is where the
// effect samples and rides the body under inertia; fxScreenUV is the
// fragment's own coordinate and stays on the screen.
TEST_P(MainWrapperTest, AnEffectsIUvRidesTheBodyAndFxScreenUVStaysOnTheScreen)
{
    // The other effects in these tests use the names fxMainQar and fxUV directly and so work in
    // both assemblies. This one uses main and i_uv, which need the renaming.
    if (GetParam() != Assembly::Guarded)
        GTEST_SKIP() << "the effect's main and i_uv are renamed by the assembly";
    constexpr int kW = 16, kH = 8;
    constexpr float kMaxU = 0.75f, kMaxV = 0.5f;
    constexpr float kShift = 0.01f; // uv, between the quieting ramp and the cap
    const std::string fragment =
        Wrapped("#define FX_RAW_OUTPUT\nvoid main(void) { fragColor = vec4(i_uv, fxScreenUV); }\n",
                WrapperSwitches{true, false, false});
    OwnedImage phys(8, 8, CpuImage(8, 8, 0.0f, 0.0f, kShift, 0.0f).rgba);
    const std::vector<float> px = Evaluate(fragment, kW, kH, {{"physField", &phys.image}},
                                           {{"maxUV", kMaxU, kMaxV}, {"Inertia", 1.0f}, {"fxInertiaPre", 0.0f}});
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float* p = &px[static_cast<size_t>((y * kW + x) * 4)];
            const float u = IuvX(x, kW, kMaxU), v = IuvY(y, kH, kMaxV);
            // The expected shift is 0.01 * 0.75 = 0.0075 to the left. Since the field displaces
            // along x alone, the second channel must still equal the fragment's own v.
            EXPECT_NEAR(p[0], u - kShift * kMaxU, 2e-6f) << "i_uv follows the body at " << x << ", " << y;
            EXPECT_NEAR(p[1], v, 2e-6f);
            EXPECT_NEAR(p[2], u, 1e-6f) << "fxScreenUV stays on the screen at " << x << ", " << y;
            EXPECT_NEAR(p[3], v, 1e-6f);
        }
    }
}

// On small outputs the wrapper low-passes the physics field itself; on large
// ones it reads the inertia low-pass's result. Both must move the picture the
// same way for the same physics field.
TEST_P(MainWrapperTest, InlineLowPassAgreesWithThePrecomputedInertiaField)
{
    // Field and output differ in size, so neither draw reads the field texel for texel.
    constexpr int kFieldW = 120, kFieldH = 68;
    constexpr int kOutW = 96, kOutH = 54;
    constexpr float kMaxU = 0.9f, kMaxV = 0.8f;
    std::vector<float> physTexels;
    for (int y = 0; y < kFieldH; ++y) {
        for (int x = 0; x < kFieldW; ++x) {
            const float u = (x + 0.5f) / kFieldW, v = (y + 0.5f) / kFieldH;
            // The x displacement swings between 0.004 and 0.020 and the y displacement between
            // -0.009 and 0.003, with different periods along each axis. A constant field would
            // hide differences in tap spacing or weights between the two low-passes.
            physTexels.insert(physTexels.end(), {0.0f, 0.0f, 0.012f + 0.008f * std::sin(2.0f * kPi * (1.5f * u + 0.5f * v)),
                                                 0.006f * std::cos(2.0f * kPi * (u - 2.0f * v)) - 0.003f});
        }
    }
    OwnedImage phys(kFieldW, kFieldH, physTexels);

    qgtest::PassProgram lowPass;
    ASSERT_TRUE(lowPass.Compile(shaders::kInertiaFS));
    // Starting from zero makes a pass that draws nothing visible: the precomputed path would then
    // not move the picture while the inline path does.
    OwnedImage low(kFieldW, kFieldH, std::vector<float>(kFieldW * kFieldH * 4, 0.0f));
    // The aspect comes from the output, 54 / 96 = 0.5625, and not from the field, whose 68 / 120
    // is about 0.567.
    lowPass.Draw(low.image, {{"physTex", &phys.image}},
                 {{"aspYX", static_cast<float>(kOutH) / static_cast<float>(kOutW)}});
    // The program is no longer needed here, since its result lives in the image that the draws
    // below bind.
    lowPass.Release();

    const std::string fragment = Wrapped(kCoordinateEffect, WrapperSwitches{true, false, false});
    // The two draws share the text, the textures and the other uniforms, so a difference between
    // them can come only from the choice of displacement source.
    auto draw = [&](float pre) {
        return Evaluate(fragment, kOutW, kOutH, {{"physField", &phys.image}, {"inertiaField", &low.image}},
                        {{"maxUV", kMaxU, kMaxV}, {"Inertia", 1.5f}, {"fxInertiaPre", pre}});
    };
    const std::vector<float> inlinePass = draw(0.0f);
    const std::vector<float> fromField = draw(1.0f);
    ASSERT_EQ(inlinePass.size(), static_cast<size_t>(kOutW * kOutH * 4));
    ASSERT_EQ(fromField.size(), inlinePass.size());
    float largest = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < inlinePass.size(); i += 4) {
        // Channel 0 is the displaced u and channel 2 the undisplaced one, so their difference is
        // the shift in x. The mean displacement 0.012 gives about 0.012 * 1.5 * 0.9 = 0.016, well
        // above the 0.005 asked for below.
        largest = std::max(largest, std::fabs(inlinePass[i] - inlinePass[i + 2]));
        worst = std::max({worst, std::fabs(inlinePass[i] - fromField[i]), std::fabs(inlinePass[i + 1] - fromField[i + 1])});
    }
    EXPECT_GT(largest, 0.005f) << "the field should move the picture, or agreement says nothing";
    EXPECT_LT(worst, 5e-5f) << "inline and precomputed displacement differ";
}

// The wrapper's output is compared with a direct call of the relief function over the same
// textures. At amounts near 0, and with the section compiled out, the effect's colour must instead
// come back exactly.
TEST_P(MainWrapperTest, StudioReliefFollowsStudio3D)
{
    constexpr int kW = 8, kH = 8;
    // A body whose wide blur rises to the right, so the relief has slopes.
    std::vector<float> fieldTexels;
    // Blue climbs from 0.2 to 0.95 along x and alpha from 0.4 to 0.7 along y, while red and green
    // stay constant.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            fieldTexels.insert(fieldTexels.end(), {1.0f, 0.9f, 0.2f + 0.05f * x, 0.4f + 0.02f * y});
    OwnedImage field(16, 16, fieldTexels);
    OwnedImage phys(8, 8, CpuImage(8, 8, 0.3f, -0.2f, 0.0f, 0.0f).rgba);
    OwnedImage input(8, 8, CpuImage(8, 8, 0.5f, 0.4f, 0.3f, 1.0f).rgba);
    qgtest::ReliefPackImages pack;
    // The pack is derived from the field image, so it has to be made after the field is filled and
    // before a draw binds its slopes and rim taps.
    ASSERT_TRUE(pack.Make(field.image));
    const std::string effect = "void fxMainQar() { fragColor = vec4(0.3, 0.2, 0.1, 0.8); }";

    auto run = [&](const std::string& fragment, float studio) {
        return Evaluate(fragment, kW, kH,
                        {{"maskField", &field.image}, {"physField", &phys.image}, {"inputTexture", &input.image},
                         pack.Slopes(), pack.RimTaps()},
                        {{"fieldTexel", 1.0f / 16, 1.0f / 16}, {"Studio_3D", studio}});
    };
    // At Studio_3D 0.5 the amounts are 0.45, 0.3 and 0.35. The three factors repeat those of the
    // wrapper, so a change there has to be made here and in the premultiplied-colour test below as
    // well.
    auto relief = [&](float studio) {
        // make3DPM called directly with the amounts the wrapper derives.
        const std::string probe = Probe("uniform float uS; vec4 probe(vec2 uv) {"
                                                " return make3DPM(vec4(0.3, 0.2, 0.1, 0.8), uv, uS * 0.9, uS * 0.6, uS * 0.7); }");
        return Evaluate(probe, kW, kH,
                        {{"maskField", &field.image}, {"physField", &phys.image}, {"inputTexture", &input.image},
                         pack.Slopes(), pack.RimTaps()},
                        {{"fieldTexel", 1.0f / 16, 1.0f / 16}, {"uS", studio}});
    };
    const std::string on = Wrapped(effect, WrapperSwitches{false, true, false});
    const std::string off = Wrapped(effect, WrapperSwitches{false, false, false});
    // These values must repeat the literals in the effect text. The comparisons with them are
    // exact, without a tolerance, because an effect that is left alone is written to a float
    // target unchanged.
    const float plain[4] = {0.3f, 0.2f, 0.1f, 0.8f};

    // The value 0.001 stands for a slider that is practically at zero: the relief must be skipped
    // altogether there, not merely be faint.
    for (float studio : {0.0f, 0.001f}) {
        const std::vector<float> px = run(on, studio);
        ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
        for (size_t i = 0; i < px.size(); ++i)
            EXPECT_EQ(px[i], plain[i % 4]) << "Studio_3D " << studio << " leaves the effect's colour";
    }
    const std::vector<float> switchedOff = run(off, 1.0f);
    ASSERT_EQ(switchedOff.size(), static_cast<size_t>(kW * kH * 4));
    for (size_t i = 0; i < switchedOff.size(); ++i)
        EXPECT_EQ(switchedOff[i], plain[i % 4]) << "FX_MAKE_3D 0 compiles no relief";

    for (float studio : {0.5f, 1.0f}) {
        const std::vector<float> px = run(on, studio);
        const std::vector<float> expected = relief(studio);
        ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
        ASSERT_EQ(expected.size(), px.size());
        // Without this measure the test would also pass if both draws returned the plain colour,
        // for example because the field had no slopes.
        float change = 0.0f;
        for (size_t i = 0; i < px.size(); ++i) {
            EXPECT_NEAR(px[i], expected[i], 1e-6f) << "Studio_3D " << studio << ", value " << i;
            change = std::max(change, std::fabs(px[i] - plain[i % 4]));
        }
        EXPECT_GT(change, 0.02f) << "Studio_3D " << studio << " should light the effect";
    }
}

// A saturated red at soft coverage over a body whose wide blur crosses the
// rim tube's contour: the tube's bright tint and the relief's saturation push
// carry the red channel above alpha. The wrapper's last step makes the output
// valid premultiplied again, and changes nothing else.
TEST_P(MainWrapperTest, StudioReliefEndsInValidPremultipliedColour)
{
    constexpr int kW = 48, kH = 12;
    constexpr int kFieldW = 32, kFieldH = 8;
    std::vector<float> fieldTexels;
    for (int y = 0; y < kFieldH; ++y)
        for (int x = 0; x < kFieldW; ++x) {
            // Blue runs from about 0.21 in the first column to about 0.94 in the last, so the
            // contour is crossed somewhere inside the picture.
            const float b = 0.2f + 0.75f * (x + 0.5f) / kFieldW;
            fieldTexels.insert(fieldTexels.end(), {1.0f, b, b, 0.3f + 0.02f * y});
        }
    OwnedImage field(kFieldW, kFieldH, fieldTexels);
    OwnedImage phys(8, 8, CpuImage(8, 8, 0.0f, 0.0f, 0.0f, 0.0f).rgba);
    OwnedImage input(8, 8, CpuImage(8, 8, 0.6f, 0.024f, 0.0f, 0.6f).rgba);
    qgtest::ReliefPackImages pack;
    ASSERT_TRUE(pack.Make(field.image));
    // Premultiplied red equals alpha, which is straight red 1.0, so there is no headroom and the
    // slightest gain lifts red above alpha. The input texture holds the same colour.
    const char* const kColour = "vec4(0.6, 0.024, 0.0, 0.6)";
    // One uniform list serves both programs: the probe takes its amount from uS, the wrapped
    // effect from Studio_3D.
    auto run = [&](const std::string& fragment, float studio) {
        return Evaluate(fragment, kW, kH,
                        {{"maskField", &field.image}, {"physField", &phys.image}, {"inputTexture", &input.image},
                         pack.Slopes(), pack.RimTaps()},
                        {{"fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH}, {"Studio_3D", studio}, {"uS", studio}});
    };

    for (float studio : {0.5f, 1.0f}) {
        // The direct call shows the relief before the wrapper's last step and is the basis for the
        // expected values below.
        const std::vector<float> relief =
            run(Probe(std::string("uniform float uS; vec4 probe(vec2 uv) { return make3DPM(") + kColour +
                      ", uv, uS * 0.9, uS * 0.6, uS * 0.7); }"),
                studio);
        const std::vector<float> out =
            run(Wrapped(std::string("void fxMainQar() { fragColor = ") + kColour + "; }",
                        WrapperSwitches{false, true, false}),
                studio);
        ASSERT_EQ(relief.size(), static_cast<size_t>(kW * kH * 4));
        ASSERT_EQ(out.size(), relief.size());

        // This establishes the precondition: if the relief stayed within alpha, the limit checked
        // afterwards would have nothing to limit.
        float above = 0.0f;
        for (size_t i = 0; i < relief.size(); i += 4) {
            for (int ch = 0; ch < 3; ++ch)
                above = std::max(above, relief[i + ch] - relief[i + 3]);
        }
        EXPECT_GT(above, 0.05f) << "Studio_3D " << studio << ": the relief alone should exceed alpha here";

        for (size_t i = 0; i < out.size(); i += 4) {
            const float* o = &out[i];
            // Alpha is clamped first, because the clamped value is the upper limit for the colour.
            // A relief red of 0.75 at alpha 0.6 is expected as 0.6, while a green of 0.1 passes as
            // it is.
            const float a = std::clamp(relief[i + 3], 0.0f, 1.0f);
            const int x = static_cast<int>(i / 4) % kW, y = static_cast<int>(i / 4) / kW;
            ASSERT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]) && std::isfinite(o[3]));
            EXPECT_NEAR(o[3], a, 1e-6f) << "Studio_3D " << studio << " at " << x << ", " << y;
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_GE(o[ch], 0.0f) << "Studio_3D " << studio << " at " << x << ", " << y;
                // No tolerance is given here: colour above alpha by a single float step would
                // already be invalid premultiplied output.
                EXPECT_LE(o[ch], o[3]) << "Studio_3D " << studio << " at " << x << ", " << y << ", channel " << ch;
                // Where the relief was valid already, its colour passes unchanged.
                EXPECT_NEAR(o[ch], std::min(std::clamp(relief[i + ch], 0.0f, 1.0f), a), 1e-6f)
                    << "Studio_3D " << studio << " at " << x << ", " << y << ", channel " << ch;
            }
        }
    }
}

// The input is linear in texture coordinates, so its bilinear samples are
// known exactly: the texel-centre function clamped to the outermost centres.
struct LinearInput {
    static constexpr int kW = 32, kH = 16;
    std::vector<float> Texels() const
    {
        // Each texel holds 0.8 times its own centre coordinate in red and green, so bilinear
        // filtering between two centres gives exactly 0.8 times the coordinate sampled.
        std::vector<float> t;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                t.insert(t.end(), {0.8f * (x + 0.5f) / kW, 0.8f * (y + 0.5f) / kH, 0.3f, 1.0f});
        return t;
    }
    // Premultiplied input at picture uv.
    void At(float u, float v, float maxU, float maxV, float out[4]) const
    {
        // Outside the outermost texel centres the edge texel is repeated. With 32 texels the first
        // centre is at 0.015625, so a sample at 0.005 reads 0.8 * 0.015625 = 0.0125, not 0.004.
        const float s = std::clamp(u * maxU, 0.5f / kW, 1.0f - 0.5f / kW);
        const float t = std::clamp(v * maxV, 0.5f / kH, 1.0f - 0.5f / kH);
        out[0] = 0.8f * s;
        out[1] = 0.8f * t;
        out[2] = 0.3f;
        out[3] = 1.0f;
    }
};

TEST_P(MainWrapperTest, MotionRevealShowsTheInputWhereThePictureStandsStill)
{
    constexpr int kW = 12, kH = 6;
    constexpr float kMaxU = 0.75f, kMaxV = 0.5f;
    const float effect[4] = {0.1f, 0.6f, 0.2f, 0.9f};
    const std::string effectText = "void fxMainQar() { fragColor = vec4(0.1, 0.6, 0.2, 0.9); }";
    const LinearInput model;
    OwnedImage input(LinearInput::kW, LinearInput::kH, model.Texels());

    struct Case {
        bool compiled;
        float mode, motion, reveal;
        // Weight of the effect in the expected mix: 0 is the pure input, 1 the pure effect.
        float effectShare;
        const char* what;
    };
    // The shares follow 1 - Motion * (1 - ramp): Motion 0.5 at ramp 0 gives 0.5, and Motion 1
    // halfway up the ramp gives 0.5 too. Motion 0.001 is the exception. Blending it would pull
    // green at least 2.3e-4 towards the input, more than the tolerance of 1e-4, so this row
    // demands that the reveal is skipped.
    const Case cases[] = {
        {true, 1.0f, 1.0f, 0.0f, 0.0f, "Motion 1 on a still picture gives the input back"},
        {true, 1.0f, 0.5f, 0.0f, 0.5f, "Motion 0.5 on a still picture is half input, half effect"},
        {true, 1.0f, 0.001f, 0.0f, 1.0f, "Motion 0.001 leaves the effect"},
        {true, 0.0f, 1.0f, 0.0f, 1.0f, "\"No Motion\" leaves the effect"},
        {true, 1.0f, 1.0f, 1.0f, 1.0f, "a moving picture shows the effect"},
        {true, 1.0f, 1.0f, 0.26f, 0.5f, "reveal 0.26 is halfway up the reveal ramp"},
        {false, 1.0f, 1.0f, 0.0f, 1.0f, "FX_MOTION_REVEAL 0 compiles no reveal"},
    };
    for (const Case& c : cases) {
        // The field is constant, so the place where it is read does not matter here; the next test
        // covers that.
        OwnedImage reveal(8, 8, CpuImage(8, 8, c.reveal, 0.0f, 0.0f, 1.0f).rgba);
        const std::vector<float> px =
            Evaluate(Wrapped(effectText, WrapperSwitches{false, false, c.compiled}), kW, kH,
                     {{"inputTexture", &input.image}, {"revealField", &reveal.image}},
                     {{"maxUV", kMaxU, kMaxV}, {"Motion_Mode", c.mode}, {"Motion", c.motion}});
        ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4)) << c.what;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                float in[4];
                // The model expects picture uv and applies maxUV itself. Passing the result of
                // IuvX or IuvY would scale the coordinate twice.
                model.At((x + 0.5f) / kW, (y + 0.5f) / kH, kMaxU, kMaxV, in);
                for (int ch = 0; ch < 4; ++ch) {
                    // Alpha is mixed like the colours: half input and half effect gives (1.0 +
                    // 0.9) / 2 = 0.95, and blue (0.3 + 0.2) / 2 = 0.25.
                    const float expected = in[ch] + (effect[ch] - in[ch]) * c.effectShare;
                    EXPECT_NEAR(px[static_cast<size_t>((y * kW + x) * 4 + ch)], expected, 1e-4f)
                        << c.what << " at " << x << ", " << y << ", channel " << ch;
                }
            }
        }
    }
}

// The reveal field covers the whole input texture, like the smoothed input it
// is made from, so it is read at the input-texture coordinate.
TEST_P(MainWrapperTest, MotionRevealReadsItsFieldInInputTextureCoordinates)
{
    // With maxUV at 0.5 picture and texture coordinates differ by a factor of two. A field read at
    // the picture coordinate would be still at u 0.3..0.45, and the input would appear where the
    // effect is expected.
    constexpr int kW = 40, kH = 4;
    constexpr float kMaxU = 0.5f, kMaxV = 0.5f;
    const LinearInput model;
    OwnedImage input(LinearInput::kW, LinearInput::kH, model.Texels());
    // Motion in the left quarter of the texture only.
    std::vector<float> revealTexels;
    // Texels 0 to 15 of 64 are moving, so the border lies at texture x 0.25, which is picture u
    // 0.5. The ranges checked below end at 0.45 and begin again at 0.6, which keeps the filtered
    // transition out of the test.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            revealTexels.insert(revealTexels.end(), {x < 16 ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f});
    OwnedImage reveal(64, 4, revealTexels);
    const std::vector<float> px = Evaluate(
        Wrapped("void fxMainQar() { fragColor = vec4(0.1, 0.6, 0.2, 0.9); }", WrapperSwitches{false, false, true}),
        kW, kH, {{"inputTexture", &input.image}, {"revealField", &reveal.image}},
        {{"maxUV", kMaxU, kMaxV}, {"Motion_Mode", 1.0f}, {"Motion", 1.0f}});
    ASSERT_EQ(px.size(), static_cast<size_t>(kW * kH * 4));
    for (int x = 0; x < kW; ++x) {
        const float u = (x + 0.5f) / kW;
        // One row is enough because the field does not vary with y. Its centre, 1.5 / 4, is the v
        // given to the model below, where the input's green is 0.8 * 0.375 * 0.5 = 0.15, far from
        // the effect's 0.6.
        const float* p = &px[static_cast<size_t>((1 * kW + x) * 4)];
        // Picture uv 0.3..0.45 lies in texture x 0.15..0.225: moving.
        if (u > 0.3f && u < 0.45f) {
            EXPECT_NEAR(p[1], 0.6f, 1e-4f) << "effect expected at picture u " << u;
        }
        // Beyond picture uv 0.6 (texture 0.3) the field is still.
        if (u > 0.6f) {
            float in[4];
            model.At(u, 1.5f / kH, kMaxU, kMaxV, in);
            EXPECT_NEAR(p[1], in[1], 1e-4f) << "input expected at picture u " << u;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, MainWrapperTest, ::testing::Values(Assembly::Plain, Assembly::Guarded),
                         [](const ::testing::TestParamInfo<Assembly>& info) {
                             // GoogleTest appends this to the test name, so the suffixes must
                             // differ and contain letters, digits or underscores only.
                             return info.param == Assembly::Plain ? "AsWritten" : "Guarded";
                         });

}  // namespace
