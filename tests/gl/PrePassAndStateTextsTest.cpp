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
#include <limits>
#include <string>
#include <vector>

namespace {

// Defines both memory functions; its main would paint a marker colour if it
// ever ran. i_uv keeps its meaning from the vertex shader here. The uniform n
// carries a NaN from the CPU, which no compiler can fold away.
constexpr char kEffect[] = R"GLSL(
uniform float u;
uniform float n;
vec4 fxPre(vec2 uv) { return vec4(uv.x + 10.0 * uv.y, n, -1e30 * u, 1e30 * u); }
vec4 fxState(vec2 uv) { return vec4(2.0 * uv.x - uv.y, -5.0 * u, 1e30 * u, n); }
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
        {"pre-pass, clamped to -65000..65000, NaN as 0", fx::AssemblePrePassText(shaders::kCommonPrelude, kEffect),
         [](int c, float x, float y) {
             return c == 0 ? x + 10.0f * y : c == 1 ? 0.0f : c == 2 ? -65000.0f : 65000.0f;
         }},
        {"state, clamped to 0..65000, NaN as 0", fx::AssembleStateText(shaders::kCommonPrelude, kEffect),
         [](int c, float x, float y) { return c == 0 ? std::max(0.0f, 2.0f * x - y) : c == 2 ? 65000.0f : 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fragment = qgtest::FragmentWithParameters(c.body, qgtest::kWrapperParameterNames);
        // A padded input: i_uv runs to maxUV, the functions still see 0..1.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const std::vector<float> pixels =
            qgtest::Evaluate(fragment, kW, kH, {}, {{"u", 1.0f}, {"n", nan}, {"maxUV", 0.5f, 0.75f}});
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
