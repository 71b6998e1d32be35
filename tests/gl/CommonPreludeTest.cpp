// The common prelude's helpers, each evaluated as a function on the real
// driver: a probe program calls one helper per fragment and writes its result
// into a float target that is read back and compared with stated tolerances.
#include "platform/GlLoader.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"
#include "support/ReliefPackImages.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qgtest::Assembly;
using qgtest::CpuImage;
using qgtest::Evaluate;
using qgtest::OwnedImage;
using qgtest::ProbeUniform;

using Rgba = std::array<float, 4>;

// Serves two ends: it is fed into helpers as a bad input, and Pixel fills its result with it so
// that a read that brought no data cannot match an expected value.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every case runs on the texts as written and as the plugin assembles them.
class CommonPreludeTest : public qgtest::GlTest, public ::testing::WithParamInterface<Assembly> {
protected:
    // gtest skips the test body after a fatal failure in SetUp, so a failed load of the GL entry
    // points ends the case here, before a body calls into GL. The base SetUp has to come first,
    // since this one only adds the loading step to it.
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }

    // Passes the suite's parameter on to the harness, so a test body that builds its program
    // through Probe runs once per Assembly value without naming either.
    std::string Probe(const std::string& probeFunction) const { return qgtest::ProbeFragment(probeFunction, GetParam()); }
};

// The one pixel of a 1 x 1 probe; fails the test when the probe did not compile.
Rgba Pixel(const std::vector<float>& pixels, size_t index = 0)
{
    // The NaN start value carries the failure: EXPECT_NEAR, EXPECT_LT and EXPECT_GT are all false
    // for NaN, so an empty or short vector fails at the caller's own comparison. The index counts
    // pixels, not floats: index 5 copies floats 20 to 23 and so needs at least 24 of them.
    Rgba p{kNaN, kNaN, kNaN, kNaN};
    if (pixels.size() >= (index + 1) * 4)
        std::copy(pixels.begin() + static_cast<long>(index * 4), pixels.begin() + static_cast<long>(index * 4 + 4),
                  p.begin());
    return p;
}

// The checks are not fatal, so one call reports every channel that is off. A tolerance of 0
// demands equality, which some callers use for values that must come back exactly.
void ExpectRgbaNear(const Rgba& actual, const Rgba& expected, float tolerance, const std::string& what)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
}

// Follows GLSL's fract and not fmod: a negative input also lands in the range from 0 up, so
// Fract(-0.25) is 0.75 where fmod would leave -0.25. The hash test needs this for its points with
// negative coordinates.
float Fract(float x) { return x - std::floor(x); }

// The valid range is alpha in 0..1 and colour in 0..alpha. One NaN or infinity in whichever
// channel turns the whole pixel into transparent black, the finite channels included.
TEST_P(CommonPreludeTest, SafePMClampsToValidPremultipliedAndZeroesNonFinite)
{
    struct Case {
        Rgba in;
        Rgba expected;
    };
    // In the first case alpha 0.4 is the ceiling, so red 2.0 and green 0.5 both come down to 0.4
    // while blue 0.2 stays. In the last, alpha 1.5 becomes 1.0 and the colour, already below it,
    // is left alone.
    const Case cases[] = {
        {{2.0f, 0.5f, 0.2f, 0.4f}, {0.4f, 0.4f, 0.2f, 0.4f}},
        {{kNaN, 0.5f, 0.5f, 1.0f}, {0, 0, 0, 0}},
        {{0.5f, 0.5f, 0.5f, kNaN}, {0, 0, 0, 0}},
        {{kInf, 0.0f, 0.0f, 1.0f}, {0, 0, 0, 0}},
        {{0.2f, 0.3f, 0.1f, -kInf}, {0, 0, 0, 0}},
        {{-0.5f, 0.3f, 0.2f, 0.5f}, {0.0f, 0.3f, 0.2f, 0.5f}},
        {{0.2f, 0.2f, 0.2f, 1.5f}, {0.2f, 0.2f, 0.2f, 1.0f}},
    };
    const std::string probe = Probe("uniform vec4 uValue; vec4 probe(vec2 uv) { return safePM(uValue); }");
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {}, {{"uValue", c.in[0], c.in[1], c.in[2], c.in[3]}}));
        ExpectRgbaNear(out, c.expected, 1e-6f,
                       "safePM(" + std::to_string(c.in[0]) + ", " + std::to_string(c.in[1]) + ", " +
                           std::to_string(c.in[2]) + ", " + std::to_string(c.in[3]) + ")");
    }
}

// One program holds both helpers and uWhich picks between them: 0 is outPM, which reads only uA as
// straight colour plus coverage, and 1 is over, which reads uA and uB as premultiplied pixels with
// uA on top.
TEST_P(CommonPreludeTest, OutPMAndOverComposePremultiplied)
{
    const std::string probe = Probe(
        "uniform vec4 uA; uniform vec4 uB; uniform int uWhich;\n"
        "vec4 probe(vec2 uv) { return uWhich == 0 ? outPM(uA.rgb, uA.a) : over(uA, uB); }");
    struct Case {
        int which;
        Rgba a, b, expected;
    };
    // The clamp has to precede the product: red 2.0 at coverage 0.5 gives 1.0 * 0.5 = 0.5, where
    // multiplying first would give 1.0. For over the sum is a + b * (1 - a.alpha): green is 0 +
    // 0.4 * 0.5 = 0.2 and alpha is 0.5 + 1.0 * 0.5 = 1. A fully transparent top pixel returns the
    // lower one unchanged.
    const Case cases[] = {
        // outPM clamps colour and coverage before multiplying.
        {0, {2.0f, 0.5f, -1.0f, 0.5f}, {}, {0.5f, 0.25f, 0.0f, 0.5f}},
        {0, {0.4f, 0.6f, 0.8f, 1.5f}, {}, {0.4f, 0.6f, 0.8f, 1.0f}},
        {0, {0.4f, 0.6f, 0.8f, -0.2f}, {}, {0, 0, 0, 0}},
        {1, {0.2f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.4f, 0.0f, 1.0f}, {0.2f, 0.2f, 0.0f, 1.0f}},
        {1, {0.0f, 0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {},
                                        {{"uA", c.a[0], c.a[1], c.a[2], c.a[3]},
                                         {"uB", c.b[0], c.b[1], c.b[2], c.b[3]},
                                         ProbeUniform::Int("uWhich", c.which)}));
        ExpectRgbaNear(out, c.expected, 1e-6f, c.which == 0 ? "outPM" : "over");
    }
}

TEST_P(CommonPreludeTest, Grad4HitsItsStopsAndClampsOutside)
{
    // Stops a = red, b = green, c = blue, d = grey 0.5.
    const std::string probe = Probe(
        "uniform float uT;\n"
        "vec4 probe(vec2 uv) { return vec4(grad4(uT, vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(0.5)), 0.0); }");
    struct Case {
        float t;
        Rgba expected;
    };
    // The stops sit at 0, 1/3, 2/3 and 1 with straight mixing between neighbours, so t = 0.5 is
    // halfway from green to blue and gives (0, 0.5, 0.5). Below 0 and above 1 the end colours
    // hold. The thirds are not exact in float, hence a wider tolerance than in the tests above.
    const Case cases[] = {
        {-0.5f, {1, 0, 0, 0}},       {0.0f, {1, 0, 0, 0}},         {1.0f / 3.0f, {0, 1, 0, 0}},
        {0.5f, {0, 0.5f, 0.5f, 0}},  {2.0f / 3.0f, {0, 0, 1, 0}},  {1.0f, {0.5f, 0.5f, 0.5f, 0}},
        {1.5f, {0.5f, 0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {}, {{"uT", c.t}}));
        ExpectRgbaNear(out, c.expected, 1e-5f, "grad4 at t = " + std::to_string(c.t));
    }
}

TEST_P(CommonPreludeTest, HexSplitsRedGreenBlueBytes)
{
    const std::string probe = Probe("uniform int uHex; vec4 probe(vec2 uv) { return vec4(hex(uHex), 0.0); }");
    struct Case {
        int h;
        Rgba expected;
    };
    // Red is the high byte and blue the low one, each divided by 255, so 0x80 becomes 128/255 and
    // not 0.5. In 0x123456 all three bytes differ, so two swapped channels cannot pass.
    const Case cases[] = {
        {0xFF8000, {1.0f, 128.0f / 255.0f, 0.0f, 0}},
        {0x0000FF, {0.0f, 0.0f, 1.0f, 0}},
        {0x123456, {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0}},
        {0xFFFFFF, {1.0f, 1.0f, 1.0f, 0}},
    };
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {}, {ProbeUniform::Int("uHex", c.h)}));
        ExpectRgbaNear(out, c.expected, 1e-6f, "hex(" + std::to_string(c.h) + ")");
    }
}

TEST_P(CommonPreludeTest, EchoAtSendsEveryIndexPastTheRingToTheOldestSlot)
{
    // Each slot is one solid colour whose red names it: 0.1, 0.2, 0.3 and 0.4 for slots 0 to 3.
    // The point sampled therefore does not matter, and comparing red alone tells which slot was
    // read.
    OwnedImage slots[4];
    for (int k = 0; k < 4; ++k)
        slots[k].image.Create(2, 2, CpuImage(2, 2, 0.1f * (k + 1), 0.0f, 0.0f, 1.0f).rgba);
    const std::string probe =
        Probe("uniform int uIndex; vec4 probe(vec2 uv) { return echoAt(uIndex, vec2(0.5)); }");
    struct Case {
        int index;
        int slot;
    };
    // Negative indices go to slot 3 just like those above 3. A plain clamp to 0..3 would pass the
    // cases 4 and 5 but send -1 to slot 0, which the last two cases catch.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {-1, 3}, {-100, 3}};
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1,
                                        {{"echoTex0", &slots[0].image},
                                         {"echoTex1", &slots[1].image},
                                         {"echoTex2", &slots[2].image},
                                         {"echoTex3", &slots[3].image}},
                                        {ProbeUniform::Int("uIndex", c.index)}));
        EXPECT_NEAR(out[0], 0.1f * (c.slot + 1), 1e-6f) << "echoAt(" << c.index << ") should read echoTex" << c.slot;
    }
}

TEST_P(CommonPreludeTest, StateAndPreCellsReadTheTexelUnderThePointClampedIntoTheTexture)
{
    // 4 x 3 texels, each holding its own integer coordinates.
    constexpr int kW = 4, kH = 3;
    // Since a texel holds its own column and row, the colour read back names the texel that was
    // hit. A read that blended neighbours could give a fraction, which the zero tolerance below
    // rejects.
    std::vector<float> texels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            texels.insert(texels.end(), {static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f});
    OwnedImage cells(kW, kH, texels);
    const std::string probe = Probe(
        "uniform vec2 uP; uniform int uWhich;\n"
        "vec4 probe(vec2 uv) { return uWhich == 0 ? stateCell(uP) : preCell(uP); }");
    struct Case {
        float px, py;
        int x, y;
    };
    // The expected cell is the point times the size, rounded down and then held inside the
    // texture: (0.3, 0.7) gives 1.2 and 2.1, so cell (1, 2). The point (1, 1) gives (4, 3), one
    // past the end on both axes, and comes back to (3, 2). The last row leaves the texture on both
    // axes at once, in opposite directions.
    const Case cases[] = {
        {1.0f, 1.0f, 3, 2},   // the top-right texel, not one past the edge
        {0.0f, 0.0f, 0, 0},   {0.99f, 0.5f, 3, 1}, {0.3f, 0.7f, 1, 2},
        {-0.5f, 2.0f, 0, 2},  {7.0f, -3.0f, 3, 0},
    };
    // The image is bound under both sampler names, so the same table of cells serves stateCell and
    // preCell.
    for (int which = 0; which < 2; ++which) {
        for (const Case& c : cases) {
            const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"stateTex", &cells.image}, {"preTex", &cells.image}},
                                            {{"uP", c.px, c.py}, ProbeUniform::Int("uWhich", which)}));
            ExpectRgbaNear(out, {static_cast<float>(c.x), static_cast<float>(c.y), 0.0f, 1.0f}, 0.0f,
                           std::string(which == 0 ? "stateCell" : "preCell") + "(" + std::to_string(c.px) + ", " +
                               std::to_string(c.py) + ")");
        }
    }
}

// toUV has to undo toP for points inside and outside the unit square, and neither ASPECT nor PX
// may divide by a height below one pixel.
TEST_P(CommonPreludeTest, AspectSpaceRoundTripsAndSurvivesAZeroHeight)
{
    const std::string probe = Probe(
        "uniform vec2 uP;\n"
        "vec4 probe(vec2 uv) { return vec4(ASPECT(), PX(), toUV(toP(uP))); }");
    struct Case {
        float w, h;
        float aspect, px;
    };
    // Height counts as at least 1: for 640 x 0.5 the aspect is 640 / 1 = 640 and the pixel size 1
    // / 1 = 1, where dividing by the raw height would give 1280 and 2. A height of 0 takes the
    // same path and so yields no infinity.
    const Case cases[] = {
        {1920.0f, 1080.0f, 1920.0f / 1080.0f, 1.0f / 1080.0f},
        {1080.0f, 1920.0f, 1080.0f / 1920.0f, 1.0f / 1920.0f},
        {1920.0f, 0.0f, 1920.0f, 1.0f},
        {640.0f, 0.5f, 640.0f, 1.0f},
    };
    for (const Case& c : cases) {
        for (const auto& p : {std::array<float, 2>{0.3f, 0.7f}, std::array<float, 2>{1.0f, 0.0f},
                              std::array<float, 2>{-0.25f, 1.5f}}) {
            const Rgba out = Pixel(Evaluate(probe, 1, 1, {}, {{"resolution", c.w, c.h}, {"uP", p[0], p[1]}}));
            const std::string what = "resolution " + std::to_string(c.w) + " x " + std::to_string(c.h);
            // The aspect ranges here from about 0.56 to 1920, so its tolerance is scaled by the
            // expected value; a fixed one would be too strict at one end or too loose at the
            // other.
            EXPECT_NEAR(out[0], c.aspect, c.aspect * 1e-6f) << what;
            EXPECT_NEAR(out[1], c.px, 1e-9f) << what;
            EXPECT_NEAR(out[2], p[0], 1e-6f) << what;
            // The tolerance is zero for y because the aspect only touches x: y must pass through
            // toP and toUV bit for bit, while x is scaled there and back and may pick up rounding.
            EXPECT_NEAR(out[3], p[1], 0.0f) << what;
        }
    }
}

TEST_P(CommonPreludeTest, ToPStretchesXByTheAspectAndRot2TurnsCounterClockwise)
{
    const std::string probe = Probe(
        "uniform vec2 uP; uniform float uA;\n"
        "vec4 probe(vec2 uv) { return vec4(toP(uP), rot2(uA) * vec2(1.0, 0.0)); }");
    // A 200 x 100 target has aspect 2, so x = 0.5 becomes 1.0 and y stays 0.25. A quarter turn
    // takes +x to +y; a clockwise matrix would give (0, -1) and fail on the last channel.
    const Rgba quarter = Pixel(Evaluate(probe, 1, 1, {}, {{"resolution", 200.0f, 100.0f}, {"uP", 0.5f, 0.25f},
                                                         {"uA", 1.5707963f}}));
    ExpectRgbaNear(quarter, {1.0f, 0.25f, 0.0f, 1.0f}, 1e-6f, "toP at aspect 2, rot2(pi/2) of +x");
    // The tall target checks that x shrinks for an aspect below 1: 0.5 * 0.5 = 0.25. The 30 degree
    // turn makes cosine and sine both nonzero and unequal, so swapping them shows, as does a wrong
    // sign.
    const Rgba sixth = Pixel(Evaluate(probe, 1, 1, {}, {{"resolution", 100.0f, 200.0f}, {"uP", 0.5f, 0.25f},
                                                       {"uA", 0.5235988f}}));
    ExpectRgbaNear(sixth, {0.25f, 0.25f, std::sqrt(3.0f) / 2.0f, 0.5f}, 1e-6f, "toP at aspect 1/2, rot2(pi/6)");
}

// The three vec2 hashes differ only in constants and swizzles, so each is
// checked against the formula at a few points (the tolerance allows for the
// driver's rounding in the large intermediate products).
TEST_P(CommonPreludeTest, HashesFollowTheirFormulas)
{
    // The array order is the contract with the comparisons below: 0 is hash21, 1 and 2 are hash22,
    // 3 to 5 are hash32 and 6 is hash11, which uses px alone. The arithmetic stays in float so
    // that it loses precision in roughly the same way as the shader.
    auto cpuHash = [](float px, float py) {
        // (hash21, hash22.xy, hash32.xyz, hash11(px)) in float.
        std::array<float, 7> out{};
        {
            float q[3] = {Fract(px * 0.1031f), Fract(py * 0.1031f), Fract(px * 0.1031f)};
            // This is the dot product of q with its own rotated copy plus 33.33. It must be
            // finished before the loop below adds it, because all three terms read the unshifted
            // q.
            const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
            for (float& v : q) v += d;
            out[0] = Fract((q[0] + q[1]) * q[2]);
        }
        {
            // The three factors differ here, unlike in hash21, so the first and third entries,
            // both made from px, are no longer equal. The two results then take different pairs
            // from the same shifted q: (q0 + q1) * q2 and (q0 + q2) * q1.
            float q[3] = {Fract(px * 0.1031f), Fract(py * 0.1030f), Fract(px * 0.0973f)};
            const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
            for (float& v : q) v += d;
            out[1] = Fract((q[0] + q[1]) * q[2]);
            out[2] = Fract((q[0] + q[2]) * q[1]);
        }
        {
            float q[3] = {Fract(px * 0.1031f), Fract(py * 0.1030f), Fract(px * 0.0973f)};
            // The only change from the dot product of hash22 is the swizzle: q0 and q1 are paired
            // with each other and q2 with itself. Copying the line from the block above would give
            // wrong values for all three outputs.
            const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[0] + 33.33f) + q[2] * (q[2] + 33.33f);
            for (float& v : q) v += d;
            out[3] = Fract((q[0] + q[1]) * q[2]);
            out[4] = Fract((q[0] + q[2]) * q[1]);
            out[5] = Fract((q[1] + q[2]) * q[0]);
        }
        // Each compound step reads the old p on both sides, so the second one is 2 * p * p. For px
        // = 1: p starts at 0.1031, becomes 0.1031 * 33.4331 = 3.447, then 23.763, and the result
        // is about 0.763.
        float p = Fract(px * 0.1031f);
        p *= p + 33.33f;
        p *= p + p;
        out[6] = Fract(p);
        return out;
    };
    // There are seven hash values to check and four channels in a pixel, so the probe is drawn
    // twice. The first draw packs hash21, hash22 and hash11 in that order, the second holds hash32
    // and a spare zero.
    const std::string probe = Probe(
        "uniform vec2 uP; uniform int uWhich;\n"
        "vec4 probe(vec2 uv) {\n"
        "    if (uWhich == 0) return vec4(hash21(uP), hash22(uP), hash11(uP.x));\n"
        "    return vec4(hash32(uP), 0.0);\n"
        "}");
    // The points mix whole and fractional, positive and negative coordinates, since a negative one
    // tests that fract rounds down and does not cut toward zero.
    for (const auto& p : {std::array<float, 2>{1.0f, 2.0f}, std::array<float, 2>{37.5f, -12.25f},
                          std::array<float, 2>{0.3f, 0.7f}, std::array<float, 2>{-5.0f, 311.0f}}) {
        const auto expected = cpuHash(p[0], p[1]);
        const Rgba first = Pixel(Evaluate(probe, 1, 1, {}, {{"uP", p[0], p[1]}, ProbeUniform::Int("uWhich", 0)}));
        const Rgba second = Pixel(Evaluate(probe, 1, 1, {}, {{"uP", p[0], p[1]}, ProbeUniform::Int("uWhich", 1)}));
        const std::string at = " at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")";
        // fract near a wrap may land on the other side: compare on the circle.
        auto circular = [](float a, float b) { return std::min(std::fabs(a - b), 1.0f - std::fabs(a - b)); };
        // On the circle 0.999 and 0.001 are 0.002 apart and not 0.998, so a wrap does not count as
        // an error. The channel of the draw and the index of the CPU array differ for hash11:
        // channel 3 is compared with entry 6.
        EXPECT_LT(circular(first[0], expected[0]), 0.01f) << "hash21" << at;
        EXPECT_LT(circular(first[1], expected[1]), 0.01f) << "hash22.x" << at;
        EXPECT_LT(circular(first[2], expected[2]), 0.01f) << "hash22.y" << at;
        EXPECT_LT(circular(first[3], expected[6]), 0.01f) << "hash11" << at;
        EXPECT_LT(circular(second[0], expected[3]), 0.01f) << "hash32.x" << at;
        EXPECT_LT(circular(second[1], expected[4]), 0.01f) << "hash32.y" << at;
        EXPECT_LT(circular(second[2], expected[5]), 0.01f) << "hash32.z" << at;
    }
}

// Simplex noise is about -1..1 (the published form overshoots by a few
// hundredths) and nearly 0 just off a lattice corner, where only that
// corner's gradient term remains; exactly on a corner its tie handling picks a
// degenerate simplex, so the probe stays a little off.
TEST_P(CommonPreludeTest, NoiseStaysInItsRangesAndSimplexVanishesNearLatticeCorners)
{
    // 128 x 128 samples over a wide stretch of the plane, negatives included.
    const std::string probe = Probe(
        "vec4 probe(vec2 uv) {\n"
        "    vec2 p = uv * 60.0 - 23.0;\n"
        "    vec3 v = vec3(p, p.x * 0.37 - p.y * 0.61);\n"
        "    vec3 k = floor(v);\n"
        "    vec3 corner = k - dot(k, vec3(1.0 / 6.0));\n"  // unskewed lattice point
        "    return vec4(fbm2(p), snoise(v), fbm3(v), snoise(corner + vec3(4e-4, 2e-4, 1e-4)));\n"
        "}");
    const std::vector<float> px = Evaluate(probe, 128, 128, {}, {});
    // Without this check an empty result would leave lo at 1e9 and hi at -1e9, and the range
    // checks below that only bound lo from below or hi from above would pass on no data at all.
    ASSERT_EQ(px.size(), 128u * 128u * 4u);
    // One minimum and maximum per channel, in the probe's order: fbm2, snoise, fbm3, and snoise
    // beside a lattice corner. The start values lie far outside the ranges so that the first pixel
    // replaces both.
    float lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < px.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            lo[c] = std::min(lo[c], px[i + c]);
            hi[c] = std::max(hi[c], px[i + c]);
        }
    }
    // The bounds alone would accept a constant, so fbm2 and snoise must also spread over a minimum
    // span. The upper bound of fbm2 is strict while that of fbm3 admits 1.
    EXPECT_GE(lo[0], 0.0f) << "fbm2";
    EXPECT_LT(hi[0], 1.0f) << "fbm2 never reaches 1";
    EXPECT_GT(hi[0] - lo[0], 0.4f) << "fbm2 should vary";
    EXPECT_GE(lo[1], -1.1f) << "snoise";
    EXPECT_LE(hi[1], 1.1f) << "snoise";
    EXPECT_GT(hi[1] - lo[1], 1.0f) << "snoise should swing both ways";
    EXPECT_GE(lo[2], 0.0f) << "fbm3";
    EXPECT_LE(hi[2], 1.0f) << "fbm3";
    // |gradient . offset| x 42 x 0.6^4 with |offset| = 4.6e-4.
    EXPECT_NEAR(lo[3], 0.0f, 3e-3f) << "snoise next to a lattice corner";
    // Holding the smallest and the largest value near zero bounds all 16384 samples at once. With
    // a gradient of about unit length the product above is 5.44 * 4.6e-4 = 2.5e-3, just inside the
    // 3e-3 allowed.
    EXPECT_NEAR(hi[3], 0.0f, 3e-3f) << "snoise next to a lattice corner";
}

// maskAt turns the scope, the mask source and the luma key into one coverage value for the input
// pixel; the probe copies that value into every channel and red is read.
TEST_P(CommonPreludeTest, MaskAtHonoursScopeSourceAndLumaKey)
{
    const std::string probe = Probe("vec4 probe(vec2 uv) { return vec4(maskAt(uv)); }");
    struct Case {
        float scope, source, key;
        Rgba input;  // premultiplied
        float expected;
        const char* what;
    };
    // Scope switches between 0.49 and 0.5. The source goes by its nearest whole number: 1.4 is 1,
    // the luma key, 1.6 is 2, the whole picture, and 2.6 is 3, which falls back to alpha. The case
    // with key 0.3 tells straight from premultiplied colour: the stored luma 0.25 is below the
    // key, but 0.25 / 0.5 = 0.5 is above it, so the mask is 1. Around the key the edge is soft,
    // with half coverage exactly on it and both ends reached by 0.04 either way.
    const Case cases[] = {
        {0.0f, 0.0f, 0.12f, {0, 0, 0, 0}, 1.0f, "full frame, alpha source, transparent input"},
        {0.0f, 1.0f, 0.9f, {0, 0, 0, 0}, 1.0f, "full frame, luma key"},
        {0.49f, 2.0f, 0.12f, {0.1f, 0.1f, 0.1f, 0.3f}, 1.0f, "full frame, whole picture"},
        {0.5f, 0.0f, 0.12f, {0.1f, 0.1f, 0.1f, 0.3f}, 0.3f, "person, alpha source"},
        {1.0f, 2.6f, 0.12f, {0.1f, 0.1f, 0.1f, 0.3f}, 0.3f, "person, unknown source counts as alpha"},
        {1.0f, 1.0f, 0.3f, {0.25f, 0.25f, 0.25f, 0.5f}, 1.0f, "luma key on the straight colour (luma 0.5)"},
        {1.0f, 1.0f, 0.5f, {0.5f, 0.5f, 0.5f, 1.0f}, 0.5f, "luma at the key counts half"},
        {1.0f, 1.0f, 0.5f, {0.46f, 0.46f, 0.46f, 1.0f}, 0.0f, "luma 0.04 below the key"},
        {1.0f, 1.0f, 0.5f, {0.54f, 0.54f, 0.54f, 1.0f}, 1.0f, "luma 0.04 above the key"},
        {1.0f, 1.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, "alpha 0 never passes the key"},
        {1.0f, 1.4f, 0.5f, {0.2f, 0.2f, 0.2f, 1.0f}, 0.0f, "1.4 is the luma key"},
        {1.0f, 1.6f, 0.5f, {0.1f, 0.1f, 0.1f, 0.3f}, 1.0f, "1.6 is the whole picture"},
    };
    for (const Case& c : cases) {
        OwnedImage input(2, 2, CpuImage(2, 2, c.input[0], c.input[1], c.input[2], c.input[3]).rgba);
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"inputTexture", &input.image}},
                                        {{"Scope", c.scope}, {"Mask_Source", c.source}, {"Luma_Key", c.key}}));
        EXPECT_NEAR(out[0], c.expected, 1e-5f) << c.what;
    }

    // The full-frame scope wins over every source and key, even on a
    // transparent input.
    OwnedImage clear(2, 2, CpuImage(2, 2, 0.0f, 0.0f, 0.0f, 0.0f).rgba);
    // All 54 combinations are compared for equality and not nearness, so a full-frame mask that is
    // merely close to 1 fails.
    for (float scope : {0.0f, 0.3f, 0.49f})
        for (float source : {0.0f, 1.0f, 1.4f, 1.6f, 2.0f, 2.6f})
            for (float key : {0.0f, 0.5f, 1.0f}) {
                const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"inputTexture", &clear.image}},
                                                {{"Scope", scope}, {"Mask_Source", source}, {"Luma_Key", key}}));
                EXPECT_EQ(out[0], 1.0f) << "Scope " << scope << ", Mask_Source " << source << ", Luma_Key " << key;
            }
}

TEST_P(CommonPreludeTest, SourceReadsClampToThePictureAndUnpremultiplyWithAGuard)
{
    // A padded input: only maxUV = (0.6, 0.5) of the 5 x 4 texture, 3 x 2
    // texels, is picture; the padding holds a colour no picture can have.
    constexpr int kW = 5, kH = 4;
    // These fractions must fall on texel borders for the fill below to match them: 0.6 * 5 = 3
    // columns and 0.5 * 4 = 2 rows. Changing the texture size means changing these and the test x
    // >= 3 || y >= 2 together.
    constexpr float kMaxU = 0.6f, kMaxV = 0.5f;
    std::vector<float> texels;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The padding is far brighter than the picture so that even a faint blend shows: 1 %
            // of it mixed into a red of 0.2 adds 0.088, well over the tolerance of 1e-3.
            if (x >= 3 || y >= 2)
                texels.insert(texels.end(), {9.0f, 0.0f, 9.0f, 1.0f});
            else
                texels.insert(texels.end(), {0.1f * x, 0.2f * y, 0.05f, 1.0f});
        }
    }
    OwnedImage input(kW, kH, texels);
    const CpuImage cpu(kW, kH, texels);
    const std::string probe = Probe("uniform vec2 uP; vec4 probe(vec2 uv) { return srcPM(uP); }");
    for (const auto& p : {std::array<float, 2>{0.5f, 0.5f}, std::array<float, 2>{1.0f, 1.0f},
                          std::array<float, 2>{5.0f, 0.3f}, std::array<float, 2>{-3.0f, 2.0f},
                          std::array<float, 2>{0.9f, -0.1f}, std::array<float, 2>{0.95f, 0.9f}}) {
        // The picture's edge texels repeat outwards, as if there were no padding.
        const float u = std::clamp(std::clamp(p[0], 0.0f, 1.0f) * kMaxU, 0.5f / kW, kMaxU - 0.5f / kW);
        // The first clamp keeps the point inside the picture, the second keeps it half a texel
        // from the border so that filtering cannot reach the padding. For p.y = 1 the scaled value
        // 0.5 is pulled back to 0.375, the centre of row 1; for p.y = -0.1 it is raised to 0.125,
        // the centre of row 0.
        const float v = std::clamp(std::clamp(p[1], 0.0f, 1.0f) * kMaxV, 0.5f / kH, kMaxV - 0.5f / kH);
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"inputTexture", &input.image}},
                                        {{"maxUV", kMaxU, kMaxV}, {"uP", p[0], p[1]}}));
        ExpectRgbaNear(out, {cpu.Sample(u, v, 0), cpu.Sample(u, v, 1), cpu.Sample(u, v, 2), 1.0f}, 1e-3f,
                       "srcPM(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")");
    }

    const std::string straight = Probe("vec4 probe(vec2 uv) { return vec4(srcRGB(uv), 0.0); }");
    struct Case {
        Rgba input;
        Rgba expected;
    };
    // Normal pixels are divided by alpha: 0.25 / 0.5 = 0.5. The last case would divide to full
    // white, 5e-5 / 5e-5 = 1, yet must give black, so the guard has to act on tiny alphas and not
    // only on zero.
    const Case cases[] = {
        {{0.25f, 0.1f, 0.05f, 0.5f}, {0.5f, 0.2f, 0.1f, 0}},
        {{0.3f, 0.2f, 0.1f, 0.0f}, {0, 0, 0, 0}},
        {{5e-5f, 5e-5f, 5e-5f, 5e-5f}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        OwnedImage solid(2, 2, CpuImage(2, 2, c.input[0], c.input[1], c.input[2], c.input[3]).rgba);
        const Rgba out = Pixel(Evaluate(straight, 1, 1, {{"inputTexture", &solid.image}}, {}));
        ExpectRgbaNear(out, c.expected, 1e-6f, "srcRGB of alpha " + std::to_string(c.input[3]));
    }
}

TEST_P(CommonPreludeTest, FieldGradMeasuresTheChosenChannelPerUvUnit)
{
    // b rises by 0.5 across the field in x, g by 0.25 in y, r is flat.
    constexpr int kW = 64, kH = 32;
    // The values are taken at texel centres, so b equals 0.5 * u and g equals 0.25 * v exactly
    // along the field, and the slope per uv unit does not depend on the texel count. One step in x
    // changes b by only 0.5 / 64, which fieldGrad has to scale up through fieldTexel.
    std::vector<float> texels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            texels.insert(texels.end(), {0.7f, 0.25f * (y + 0.5f) / kH, 0.5f * (x + 0.5f) / kW, 0.3f});
    OwnedImage field(kW, kH, texels);
    const std::string probe =
        Probe("uniform int uCh; vec4 probe(vec2 uv) { return vec4(fieldGrad(vec2(0.5, 0.4), uCh), 0.0, 0.0); }");
    // Indexed by channel, with the x slope first and the y slope second. The field is twice as
    // wide as high, so using one axis's texel size for the other would be off by a factor of 2.
    const Rgba expected[3] = {{0, 0, 0, 0}, {0, 0.25f, 0, 0}, {0.5f, 0, 0, 0}};
    for (int ch = 0; ch < 3; ++ch) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"maskField", &field.image}},
                                        {{"fieldTexel", 1.0f / kW, 1.0f / kH}, ProbeUniform::Int("uCh", ch)}));
        ExpectRgbaNear(out, expected[ch], 2e-3f, "fieldGrad of channel " + std::to_string(ch));
    }
}

// A field without slopes, b = 1: what an unkeyed full-frame picture gives.
std::vector<float> FlatField(int w, int h, float r, float g, float a) { return CpuImage(w, h, r, g, 1.0f, a).rgba; }

// With no slope there is nothing to shade, so the colour must come through for every mask strength
// and amount, both for the straight form and for the premultiplied one.
TEST_P(CommonPreludeTest, Vol3DLeavesAFlatFieldsColourUnchangedForAnyAmount)
{
    const std::string probe = Probe(
        "uniform vec4 uCol; uniform float uAmt; uniform int uWhich;\n"
        "vec4 probe(vec2 uv) { return uWhich == 0 ? vec4(vol3D(uCol.rgb, uv, uAmt), 1.0) : vol3DPM(uCol, uv, uAmt); }");
    const Rgba colour = {0.4f, 0.15f, 0.05f, 0.5f};
    for (float r : {1.0f, 0.3f, 0.0f}) {
        OwnedImage field(16, 16, FlatField(16, 16, r, r, 0.7f));
        qgtest::ReliefPackImages pack;
        // The pack is made from this field's image, so each field needs its own; a pack kept from
        // the previous loop pass would describe another field.
        ASSERT_TRUE(pack.Make(field.image));
        for (float amt : {0.0005f, 0.2f, 1.0f, 2.0f}) {
            const std::string what = "mask " + std::to_string(r) + ", amount " + std::to_string(amt);
            // The trailing 5 picks column 1, row 1 of the 4 x 4 target, a pixel away from the
            // border. fieldTexel has to be one over the field's size, not the target's.
            const Rgba straight = Pixel(Evaluate(probe, 4, 4, {{"maskField", &field.image}, pack.Volume()},
                                                 {{"fieldTexel", 1.0f / 16, 1.0f / 16},
                                                  {"uCol", colour[0], colour[1], colour[2], colour[3]},
                                                  {"uAmt", amt}, ProbeUniform::Int("uWhich", 0)}),
                                           5);
            ExpectRgbaNear(straight, {colour[0], colour[1], colour[2], 1.0f}, 2e-6f, "vol3D, " + what);
            const Rgba pm = Pixel(Evaluate(probe, 4, 4, {{"maskField", &field.image}, pack.Volume()},
                                           {{"fieldTexel", 1.0f / 16, 1.0f / 16},
                                            {"uCol", colour[0], colour[1], colour[2], colour[3]},
                                            {"uAmt", amt}, ProbeUniform::Int("uWhich", 1)}),
                                     5);
            ExpectRgbaNear(pm, colour, 2e-6f, "vol3DPM, " + what);
        }
    }

    // The same colour over a sloped body is lit: the flat result is not a no-op.
    std::vector<float> ramp;
    // b climbs from 0.3 to 0.9 in steps of 0.04 along x, a slope of 0.64 per uv unit, while the
    // mask channels stay at 1. Only the slope can then cause the difference checked below.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ramp.insert(ramp.end(), {1.0f, 1.0f, 0.3f + 0.04f * x, 0.5f});
    OwnedImage sloped(16, 16, ramp);
    qgtest::ReliefPackImages slopedPack;
    ASSERT_TRUE(slopedPack.Make(sloped.image));
    const Rgba lit = Pixel(Evaluate(probe, 4, 4, {{"maskField", &sloped.image}, slopedPack.Volume()},
                                    {{"fieldTexel", 1.0f / 16, 1.0f / 16},
                                     {"uCol", colour[0], colour[1], colour[2], colour[3]},
                                     {"uAmt", 1.0f}, ProbeUniform::Int("uWhich", 0)}),
                           5);
    // The changes of the three channels are summed without sign, so brightening in one and
    // darkening in another cannot cancel out.
    EXPECT_GT(std::fabs(lit[0] - colour[0]) + std::fabs(lit[1] - colour[1]) + std::fabs(lit[2] - colour[2]), 0.02f)
        << "vol3D over a sloped body";
}

// make3DPM on a flat field, worked out by hand: N = (0, 0, 1), so only the
// flat terms of the lighting remain; no rim (b = 1 is far from the tube's
// contour); the shadow shows through the half-transparent relief.
TEST_P(CommonPreludeTest, Make3DPMStillLightsAFlatField)
{
    auto normalized = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    // This is a premultiplied pixel, while the lighting works on straight colour: dividing by
    // alpha 0.5 gives (0.6, 0.4, 0.2) in c, and the alpha is multiplied back in only at the end.
    const Rgba fx = {0.3f, 0.2f, 0.1f, 0.5f};
    const double relief = 0.9, shadow = 0.7;
    const std::array<double, 3> c = {fx[0] / fx[3], fx[1] / fx[3], fx[2] / fx[3]};
    const auto Lk = normalized({-0.45, 0.62, 0.62});
    const auto Lf = normalized({0.5, -0.3, 0.8});
    const auto Lr = normalized({0.75, 0.25, -0.35});
    // The half vector between the key light and the viewer, who looks along +z; this is why 1 is
    // added to z alone before normalising.
    const auto Hk = normalized({Lk[0], Lk[1], Lk[2] + 1.0});
    // With the normal at (0, 0, 1) a dot product with it is just the z component, which gives
    // about 0.629 for the key light and 0.808 for the fill light.
    const double dk = Lk[2], df = Lf[2];
    const double wrapR = std::clamp((Lr[2] + 0.55) / 1.55, 0.0, 1.0);
    // Hk[2] is about 0.9025. To the power 110 that is near 1e-5, so the sharp highlight adds
    // almost nothing here, while the broad one is about 0.238 and does count.
    const double coat = std::pow(Hk[2], 110.0), broad = std::pow(Hk[2], 14.0);
    const double key[3] = {1.0, 0.96, 0.9}, fill[3] = {0.75, 0.85, 1.0}, specular[3] = {1.0, 0.97, 0.92};
    double lit[3];
    for (int i = 0; i < 3; ++i) {
        // Diffuse light tints with the colour c, the highlights do not. For red: 0.6 * (0.629 +
        // 0.170 + 0.4) + 0.238 * 0.18 is about 0.762, and the exponential on the next line bends
        // it to about 0.726, which keeps strong light below 1.
        lit[i] = c[i] * (key[i] * dk + fill[i] * df * 0.28 + 0.4) + specular[i] * (coat * 0.95 + broad * 0.18);
        lit[i] = 1.0 - std::exp(-lit[i] * 1.7);
    }
    (void)wrapR;  // multiplied by the Fresnel term, which is 0 facing the viewer
    const double grey = 0.299 * lit[0] + 0.587 * lit[1] + 0.114 * lit[2];
    // The relief amount saturates: 0.9 * 1.1 = 0.99, so the result is nearly all lit colour, and
    // any relief from about 0.91 up gives the same full blend.
    const double k = std::clamp(relief * 1.1, 0.0, 1.0);
    Rgba expected;
    for (int i = 0; i < 3; ++i) {
        const double pushed = grey + (lit[i] - grey) * 1.18;
        expected[i] = static_cast<float>((c[i] + (pushed - c[i]) * k) * fx[3]);
    }
    // The shadow is dark, so it adds to alpha only and not to the colours above. It is weakened by
    // the relief's own cover: 0.63 * 0.5 = 0.315, and composed under it the alpha becomes 0.5 +
    // 0.315 * 0.5 = 0.6575.
    const double shadowAlpha = std::clamp(0.9 * shadow, 0.0, 0.9) * (1.0 - fx[3]);
    expected[3] = static_cast<float>(fx[3] + shadowAlpha * (1.0 - fx[3]));

    OwnedImage field(16, 16, FlatField(16, 16, 1.0f, 1.0f, 0.5f));
    OwnedImage still(16, 16, CpuImage(16, 16, 0.0f, 0.0f, 0.0f, 0.0f).rgba);
    OwnedImage input(4, 4, CpuImage(4, 4, 0.2f, 0.2f, 0.2f, 1.0f).rgba);
    qgtest::ReliefPackImages pack;
    ASSERT_TRUE(pack.Make(field.image));
    // The literals 0.9 and 0.7 in the shader text repeat the constants relief and shadow above; a
    // change to one side alone makes the hand-worked value wrong.
    const std::string probe = Probe(
        "uniform vec4 uFx;\n"
        "vec4 probe(vec2 uv) { return make3DPM(uFx, uv, 0.9, 0.6, 0.7); }");
    const std::vector<float> px = Evaluate(
        probe, 4, 4,
        {{"maskField", &field.image}, {"physField", &still.image}, {"inputTexture", &input.image}, pack.Slopes(),
         pack.RimTaps()},
        {{"fieldTexel", 1.0f / 16, 1.0f / 16}, {"uFx", fx[0], fx[1], fx[2], fx[3]}});
    // Two opposite corners and an inner pixel: a flat field has no position in it, so all of them
    // must match the same value. The second check makes sure that lighting altered the input at
    // all.
    for (size_t i : {0u, 5u, 15u}) {
        const Rgba out = Pixel(px, i);
        ExpectRgbaNear(out, expected, 1e-4f, "make3DPM on a flat field, pixel " + std::to_string(i));
        EXPECT_GT(std::fabs(out[0] - fx[0]) + std::fabs(out[1] - fx[1]) + std::fabs(out[2] - fx[2]), 0.02f);
    }
}

TEST_P(CommonPreludeTest, RimTube3OfNoWidthIsTransparent)
{
    // b sits on the tube's contour (0.5 + 0.35 * 0.2), where a tube of any
    // width would be fully opaque.
    OwnedImage field(16, 16, CpuImage(16, 16, 1.0f, 1.0f, 0.57f, 0.5f).rgba);
    const std::string probe = Probe(
        "uniform float uWidth;\n"
        "vec4 probe(vec2 uv) { return rimTube3(uv, uWidth, vec3(0.2), vec3(0.8), vec3(1.0), 0.9, 0.35, 0.55); }");
    struct Case {
        float width;
        float alpha;
    };
    // A width as small as 0.001 must already count as none, and a negative one must not turn into
    // a visible tube. The width 0.5 is the control: it shows that the field does sit where the
    // tube is opaque, so the zeros come from the width.
    const Case cases[] = {{0.001f, 0.0f}, {0.0f, 0.0f}, {-0.5f, 0.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases) {
        const std::vector<float> px = Evaluate(probe, 4, 4, {{"maskField", &field.image}},
                                               {{"fieldTexel", 1.0f / 16, 1.0f / 16}, {"uWidth", c.width}});
        ASSERT_EQ(px.size(), 64u);
        for (size_t i = 0; i < 16; ++i) {
            const Rgba out = Pixel(px, i);
            const std::string what = "rimTube3 of width " + std::to_string(c.width);
            EXPECT_NEAR(out[3], c.alpha, 1e-6f) << what;
            // Alpha 0 is not enough here: in a premultiplied pixel leftover colour would still add
            // light when composed, so the colour must be exactly zero as well.
            if (c.alpha == 0.0f)
                ExpectRgbaNear(out, {0, 0, 0, 0}, 0.0f, what);
        }
    }
}

// The probe reports through alpha. Inside the band it writes 2 where the tube is visible and 1
// where it is not; outside the band it passes on the tube's own pixel, which the loop then
// requires to be zero in every channel.
TEST_P(CommonPreludeTest, RimTubeShowsNowhereOutsideTheReachOfItsBand)
{
    // The tube skips its noise where the band test says it cannot show: there
    // the whole tube, noise and all, must be exactly transparent. b runs
    // across the contour along x, the noise changes along y and with the
    // drift; a large lumpiness lets the noise carry the tube far past its
    // width, so a reach that left out the noise fails. (The noise seldom comes
    // near its bounds, so a reach a little too short could pass here: the
    // reach follows from the bounds, as its comment says.)
    const std::string probe = Probe(
        "uniform vec2 uB; uniform float uWidth; uniform float uLumpy;\n"
        "vec4 probe(vec2 uv) {\n"
        "    float b = mix(uB.x, uB.y, uv.x);\n"
        "    vec4 t = _rimTubeIn(uv, b, vec4(0.3, 0.8, 0.5, 0.6), uWidth, vec3(0.2), vec3(0.8), vec3(1.0), 0.9,"
        " 0.35, uLumpy);\n"
        "    return _rimBandReached(b, uWidth, 0.35, uLumpy) ? vec4(t.a > 0.0 ? 2.0 : 1.0) : t;\n"
        "}");
    struct Case {
        float width, lumpy;
    };
    // The cases pair ordinary, strong and no lumpiness with narrow and wide tubes. Along x b runs
    // from -0.2 to 1.4 over 512 columns, about 0.003 per column, so the band's edges are crossed
    // in small steps.
    const Case cases[] = {{0.6f, 0.55f}, {0.6f, 4.0f}, {0.05f, 1.5f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        const std::string what = "width " + std::to_string(c.width) + ", lumpiness " + std::to_string(c.lumpy);
        const std::vector<float> px =
            Evaluate(probe, 512, 64, {},
                     {{"uB", -0.2f, 1.4f}, {"uWidth", c.width}, {"uLumpy", c.lumpy}, {"fxRimDrift[1]", 0.37f, 5.2f},
                      {"fxRimDrift[3]", 11.5f, -3.25f}});
        ASSERT_EQ(px.size(), 512u * 64u * 4u) << what;
        size_t outside = 0, shown = 0;
        for (size_t i = 0; i < 512u * 64u; ++i) {
            const Rgba out = Pixel(px, i);
            if (out[3] >= 1.0f) {
                shown += out[3] == 2.0f ? 1 : 0;
                continue;
            }
            ++outside;
            if (out[0] != 0.0f || out[1] != 0.0f || out[2] != 0.0f || out[3] != 0.0f) {
                // One report per case is enough, as a band that is too narrow could fail at
                // thousands of pixels. Leaving early also cuts the two counts short, so the checks
                // after the loop may fail along with it.
                ADD_FAILURE() << what << ": the tube shows outside its band at pixel " << i;
                break;
            }
        }
        // These two counts keep the loop from passing on nothing: a band test that is true
        // everywhere would leave no pixel to check, and a tube that draws nowhere would be
        // transparent outside its band anyway. At least an eighth of the pixels must lie outside.
        EXPECT_GT(outside, 512u * 64u / 8) << what << ": the sweep reaches past the band";
        EXPECT_GT(shown, 0u) << what << ": the tube shows within the band";
    }
}

TEST_P(CommonPreludeTest, HudOverLaysPremultipliedOverStraightColour)
{
    // hudOver changes col and alpha in place, so the probe copies the uniform into local variables
    // first and returns those afterwards.
    const std::string probe = Probe(
        "uniform vec4 uCol; uniform vec4 uHud;\n"
        "vec4 probe(vec2 uv) { vec3 col = uCol.rgb; float alpha = uCol.a; hudOver(col, alpha, uHud);"
        " return vec4(col, alpha); }");
    struct Case {
        Rgba col, hud, expected;
        const char* what;
    };
    // The new alpha is hud.a + alpha * (1 - hud.a), and the colour is divided by it to stay
    // straight. Over nothing, red is 0.25 / 0.5 = 0.5 and the old colour has no weight. Over
    // opaque, red is 0.25 + 0.2 * 0.5 = 0.35. With both transparent that division would be 0 / 0,
    // so the old colour has to come back untouched.
    const Case cases[] = {
        {{0.2f, 0.4f, 0.6f, 0.0f}, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.0f}, "both transparent"},
        {{0.2f, 0.4f, 0.6f, 0.5f}, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 0.5f}, "transparent hud"},
        {{0.2f, 0.4f, 0.6f, 0.0f}, {0.25f, 0, 0, 0.5f}, {0.5f, 0.0f, 0.0f, 0.5f}, "hud over nothing"},
        {{0.2f, 0.4f, 0.6f, 1.0f}, {0.25f, 0, 0, 0.5f}, {0.35f, 0.2f, 0.3f, 1.0f}, "hud over opaque"},
    };
    for (const Case& c : cases) {
        const Rgba out = Pixel(Evaluate(probe, 1, 1, {},
                                        {{"uCol", c.col[0], c.col[1], c.col[2], c.col[3]},
                                         {"uHud", c.hud[0], c.hud[1], c.hud[2], c.hud[3]}}));
        ExpectRgbaNear(out, c.expected, 1e-6f, c.what);
    }
}

TEST_P(CommonPreludeTest, PhysicsReadsInAspectSpace)
{
    // Red and green hold the body velocity, blue and alpha the displacement. The velocity (0.1,
    // 0.2) becomes (0.16, 0.32) and then x doubles to 0.32; the displacement (0.01, 0.02) becomes
    // (0.02, 0.04) and then x doubles to 0.04. y is not stretched in either.
    OwnedImage phys(8, 8, CpuImage(8, 8, 0.1f, 0.2f, 0.01f, 0.02f).rgba);
    const std::string probe = Probe("vec4 probe(vec2 uv) { return vec4(bodyVelP(uv), inertiaP(uv)); }");
    const Rgba out = Pixel(Evaluate(probe, 1, 1, {{"physField", &phys.image}},
                                    {{"resolution", 200.0f, 100.0f}, {"Inertia", 2.0f}}));
    // body velocity x 1.6, x stretched by the aspect 2; displacement x Inertia 2.
    ExpectRgbaNear(out, {0.32f, 0.32f, 0.04f, 0.04f}, 1e-6f, "bodyVelP, inertiaP");
}

// Without this the TEST_P bodies above would not run at all; with it each runs twice, once per
// assembly of the shader texts.
INSTANTIATE_TEST_SUITE_P(Texts, CommonPreludeTest, ::testing::Values(Assembly::Plain, Assembly::Guarded),
                         [](const ::testing::TestParamInfo<Assembly>& info) {
                             // gtest requires a different name for each parameter. A third
                             // Assembly value would also come out as Guarded here, so it needs a
                             // name of its own when it is added to the list.
                             return info.param == Assembly::Plain ? "AsWritten" : "Guarded";
                         });

}  // namespace
