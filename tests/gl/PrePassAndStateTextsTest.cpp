// The pre-pass and state program texts on the driver: the effect's fxPre or
// fxState runs at the picture uv, its result is clamped so float targets stay
// finite, and the effect's own main is never the entry point.
#include "fx/ShaderAssembly.h"
#include "shaders/CommonPrelude.h"
#include "support/AssembledEffect.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Defines both memory functions; its main would paint a marker colour if it
// ever ran. i_uv keeps its meaning from the vertex shader here.
constexpr char kEffect[] = R"GLSL(
uniform float u;
vec4 fxPre(vec2 uv) { return vec4(uv, -1e30 * u, 1e30 * u); }
vec4 fxState(vec2 uv) { return vec4(uv.x * 2.0, -5.0 * u, 1e30 * u, pow(-u, 0.5) * 1e15); }
void main() { fragColor = vec4(7.0, i_uv, 7.0); }
)GLSL";

class PrePassAndStateTexts : public qgtest::PassTest {};

TEST_F(PrePassAndStateTexts, RunTheMemoryFunctionAtPictureUvClamped)
{
    constexpr int kW = 4;
    constexpr int kH = 2;
    const struct {
        const char* what;
        std::string body;
        // Expected channels from the picture uv (x, y).
        float (*expected)(int channel, float x, float y);
    } cases[] = {
        {"pre-pass, clamped to -65000..65000", fx::AssemblePrePassText(shaders::kCommonPrelude, kEffect),
         [](int c, float x, float y) { return c == 0 ? x : c == 1 ? y : c == 2 ? -65000.0f : 65000.0f; }},
        // pow of the negative base -1 is guarded: pow(1e-30, 0.5) = 1e-15.
        {"state, clamped to 0..65000, guarded", fx::AssembleStateText(shaders::kCommonPrelude, kEffect),
         [](int c, float x, float) { return c == 0 ? 2.0f * x : c == 1 ? 0.0f : c == 2 ? 65000.0f : 1.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fragment = qgtest::FragmentWithParameters(c.body, qgtest::kWrapperParameterNames);
        // A padded input: i_uv runs to maxUV, the functions still see 0..1.
        const std::vector<float> pixels =
            qgtest::Evaluate(fragment, kW, kH, {}, {{"u", 1.0f}, {"maxUV", 0.5f, 0.75f}});
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH * 4) << "the program did not compile";
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
                for (int ch = 0; ch < 4; ++ch) {
                    const float e = c.expected(ch, (x + 0.5f) / kW, (y + 0.5f) / kH);
                    EXPECT_NEAR(p[ch], e, 1e-4f * std::max(1.0f, std::fabs(e)))
                        << "channel " << ch << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// An effect that switched memory on but lacks the function must fail to
// compile rather than draw something else.
TEST_F(PrePassAndStateTexts, MissingMemoryFunctionFailsToCompile)
{
    constexpr char kPlainEffect[] = "void main() { fragColor = vec4(1.0); }\n";
    for (const std::string& body : {fx::AssemblePrePassText(shaders::kCommonPrelude, kPlainEffect),
                                    fx::AssembleStateText(shaders::kCommonPrelude, kPlainEffect)}) {
        const std::string fragment = qgtest::FragmentWithParameters(body, qgtest::kWrapperParameterNames);
        EXPECT_TRUE(qgtest::Evaluate(fragment, 1, 1, {}, {}).empty());
    }
}

}  // namespace
