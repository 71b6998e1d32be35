// The relief and the volume lighting read the relief field pack instead of
// taps of the mask field: drawn from the pack, they give what the same
// lighting gives from the field's own taps, at the edges of the field and
// beyond them too. A small field with a figure that runs off two edges, the
// shipped pass writes the pack, and probe programs compare the two reads.
#include "platform/GlLoader.h"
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

using qgtest::Evaluate;
using qgtest::OwnedImage;
using qgtest::ProbeUniform;

constexpr int kFieldW = 96, kFieldH = 56;
// Four output pixels per field texel: the outermost pixels lie within half a
// field texel of the edge, where a read of the pack clamps differently from
// the field taps it replaces unless the pack's margin is right.
constexpr int kOutW = 384, kOutH = 224;

float Smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

class ReliefFieldPackTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure())
            return;
        // A body centred near the lower left corner, leaving through the left
        // and bottom edges: mask, small and wide blur falling off smoothly
        // over different widths, as the blurs of the mask field do;
        // brightness with fine ripples.
        std::vector<float> field, phys;
        for (int y = 0; y < kFieldH; ++y) {
            for (int x = 0; x < kFieldW; ++x) {
                const float u = (x + 0.5f) / kFieldW, v = (y + 0.5f) / kFieldH;
                const float d = std::sqrt((u - 0.25f) * (u - 0.25f) / 0.16f + (v - 0.3f) * (v - 0.3f) / 0.25f);
                field.insert(field.end(), {Smoothstep(1.1f, 0.9f, d), Smoothstep(1.4f, 0.7f, d),
                                           Smoothstep(2.0f, 0.3f, d),
                                           0.5f + 0.3f * std::sin(x * 0.9f) * std::cos(y * 1.3f)});
                phys.insert(phys.end(), {0.3f * std::sin(x * 0.4f), 0.2f * std::cos(y * 0.5f), 0.0f, 0.0f});
            }
        }
        std::vector<float> picture;
        for (int y = 0; y < kOutH; ++y) {
            for (int x = 0; x < kOutW; ++x) {
                const float a = (x * 7 + y * 3) % 5 == 0 ? 0.0f : 0.2f + 0.8f * ((x + y) % 9) / 8.0f;
                picture.insert(picture.end(), {a * (x % 11) / 10.0f, a * (y % 7) / 6.0f, a * 0.4f, a});
            }
        }
        // The plugin's formats: half float fields, 8-bit-like picture values.
        ASSERT_TRUE(field_.image.Create(kFieldW, kFieldH, field, GL_RGBA16F));
        ASSERT_TRUE(phys_.image.Create(kFieldW, kFieldH, phys, GL_RGBA16F));
        ASSERT_TRUE(input_.image.Create(kOutW, kOutH, picture));
        ASSERT_TRUE(pack_.Make(field_.image));
    }

    void TearDown() override
    {
        pack_.Release();
        qgtest::PassTest::TearDown();
    }

    // `probe` defines vec4 probe(vec2 uv); uPacked chooses the read, uWhich
    // what to return. kWiden stands first in every probe: the uv runs from
    // -0.1 to 1.1 over the output, a tenth of the picture beyond each edge.
    std::vector<float> Draw(const std::string& probe, int packed, int which)
    {
        return Evaluate(qgtest::ProbeFragment("uniform int uPacked; uniform int uWhich;\n" + probe,
                                              qgtest::Assembly::Guarded),
                        kOutW, kOutH,
                        {{"maskField", &field_.image}, {"physField", &phys_.image}, {"inputTexture", &input_.image},
                         pack_.Slopes(), pack_.Volume(), pack_.RimTaps()},
                        {{"fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH}, {"time", 0.75f},
                         ProbeUniform::Int("uPacked", packed), ProbeUniform::Int("uWhich", which)});
    }

    OwnedImage field_, phys_, input_;
    qgtest::ReliefPackImages pack_;
};

constexpr const char* kWiden = "vec4 probe(vec2 uv) {\n    uv = uv * 1.2 - 0.1;\n";

struct Difference {
    float largest = 0.0f;
    float range = 0.0f;  // the largest magnitude of the direct values
    int at = -1;
};

Difference Compare(const std::vector<float>& direct, const std::vector<float>& packed)
{
    Difference d;
    for (size_t i = 0; i < direct.size(); ++i) {
        d.range = std::max(d.range, std::fabs(direct[i]));
        const float diff = std::fabs(direct[i] - packed[i]);
        if (!(diff <= d.largest)) {
            d.largest = diff;
            d.at = static_cast<int>(i / 4);
        }
    }
    return d;
}

std::string Where(int pixel)
{
    return "pixel " + std::to_string(pixel % kOutW) + ", " + std::to_string(pixel / kOutW);
}

TEST_F(ReliefFieldPackTest, PackHoldsOnlyFiniteValues)
{
    for (const qgtest::PassImage* image : {&pack_.slopes, &pack_.volume, &pack_.rimTaps}) {
        const std::vector<float> texels = image->Read();
        ASSERT_EQ(texels.size(), static_cast<size_t>((kFieldW + 4) * (kFieldH + 4) * 4));
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](float v) { return std::isfinite(v); }));
    }
}

// Each packed value the lighting reads against the field taps it replaces:
// the same numbers up to float rounding.
TEST_F(ReliefFieldPackTest, PackedReadsAgreeWithTheFieldTaps)
{
    const std::string probe = std::string(kWiden) +
        "    _ReliefTaps t = uPacked == 1 ? _reliefPacked(uv) : _reliefDirect(uv);\n"
        "    if (uWhich == 0) return t.slopes;\n"
        "    if (uWhich == 1) return t.volume;\n"
        "    return t.rim;\n"
        "}\n";
    struct Case {
        int which;
        float tolerance;
        const char* what;
    } const cases[] = {
        {0, 1e-5f, "dome slope and brightness differences"},
        {1, 2e-5f, "volume slope and brightness differences"},
        {2, 1e-5f, "rim taps"},
    };
    for (const Case& c : cases) {
        const std::vector<float> direct = Draw(probe, 0, c.which);
        const std::vector<float> packed = Draw(probe, 1, c.which);
        ASSERT_EQ(direct.size(), static_cast<size_t>(kOutW * kOutH * 4)) << c.what;
        ASSERT_EQ(packed.size(), direct.size()) << c.what;
        const Difference d = Compare(direct, packed);
        EXPECT_GT(d.range, 0.05f) << c.what << ": the figure should give these values something to differ in";
        EXPECT_LE(d.largest, c.tolerance) << c.what << ", worst at " << Where(d.at);
        std::printf("%s: largest difference %.3g of values up to %.3g\n", c.what, d.largest, d.range);
    }
}

// The lit colours: the relief (tube and shadows included) and the volume
// lighting from the pack against the same lighting from the field's taps.
TEST_F(ReliefFieldPackTest, ReliefAndVolumeLightingAgreeWithTheDirectTaps)
{
    const std::string probe = std::string(kWiden) +
        "    _ReliefTaps t = uPacked == 1 ? _reliefPacked(uv) : _reliefDirect(uv);\n"
        "    vec4 fx = vec4(0.5, 0.3, 0.2, 0.1 + 0.8 * fract(uv.x * 3.0));\n"
        "    if (uWhich == 0) return _make3DLit(fx, uv, t, 0.9, 0.6, 0.7);\n"
        "    return vec4(_vol3DLit(vec3(0.6, 0.4, 0.3), t, 1.0), 1.0);\n"
        "}\n";
    // Under half of one 8-bit step.
    constexpr float kTolerance = 1.5e-3f;
    for (int which : {0, 1}) {
        const char* what = which == 0 ? "relief" : "volume lighting";
        const std::vector<float> direct = Draw(probe, 0, which);
        const std::vector<float> packed = Draw(probe, 1, which);
        ASSERT_EQ(direct.size(), static_cast<size_t>(kOutW * kOutH * 4)) << what;
        ASSERT_EQ(packed.size(), direct.size()) << what;
        const Difference d = Compare(direct, packed);
        EXPECT_LE(d.largest, kTolerance) << what << ", worst at " << Where(d.at);
        std::printf("%s: largest difference %.3g\n", what, d.largest);
    }
    // The public entry points light from the packed reads.
    const std::string publicProbe =
        std::string(kWiden) +
        "    return uWhich == 0 ? make3DPM(vec4(0.5, 0.3, 0.2, 0.1 + 0.8 * fract(uv.x * 3.0)), uv, 0.9, 0.6, 0.7)"
        " : vec4(vol3D(vec3(0.6, 0.4, 0.3), uv, 1.0), 1.0);\n}\n";
    for (int which : {0, 1}) {
        const std::vector<float> viaPrelude = Draw(publicProbe, 0, which);
        const std::vector<float> packed = Draw(probe, 1, which);
        ASSERT_EQ(viaPrelude.size(), packed.size());
        EXPECT_EQ(viaPrelude, packed) << (which == 0 ? "make3DPM" : "vol3D");
    }
}

}  // namespace
