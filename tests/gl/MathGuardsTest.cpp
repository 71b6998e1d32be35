// The guarded math on the real driver: tiny effect texts go through the
// plugin's assembly (real prelude and main wrapper) and their results are read
// back from a float target. Each case uses values where the built-in call
// would give NaN, infinity or an undefined answer.
#include "shaders/CommonPrelude.h"
#include "shaders/MainWrapper.h"
#include "support/AssembledEffect.h"
#include "support/PassHarness.h"
#include "support/PreludeHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test turns a GLSL text into a one-pixel picture and judges the floats read back. A guard
// case's expression is wrapped into a small effect by EffectWriting, RunEffect assembles and draws
// it with the case's `u`, and the four channels are compared with the expected values. An empty
// result stands for a program that failed, which the first test treats as an error and the second
// one demands.
class MathGuards : public qgtest::PassTest {};

std::string EffectWriting(const char* expression)
{
    // The expression is assigned to fragColor whole, so it must be a vec4, and `u` is the only
    // uniform it can read. As a uniform, `u` gets its value at draw time rather than as a constant
    // in the shader text.
    return std::string("#define FX_RAW_OUTPUT\nuniform float u;\nvoid main() {\n    fragColor = ") + expression +
           ";\n}\n";
}

// The effect's fragColor at one pixel, or nothing when the program fails.
std::vector<float> RunEffect(const std::string& effectText, float u)
{
    const fx::AssemblyInputs inputs{{}, shaders::kCommonPrelude, effectText, shaders::kMainWrapper};
    const std::string fragment = qgtest::AssembledEffectFragment(inputs, qgtest::kWrapperParameterNames);
    return qgtest::Evaluate(fragment, 1, 1, {}, {{"u", u}});
}

// Expressions scale tiny or huge results to about 1, because the comparison uses an absolute
// tolerance: pow(1e-30, 0.5) is 1e-15, which would pass as 0 without the factor 1e15.
struct GuardCase {
    const char* what;
    const char* expression;
    float u;
    float expected[4];
};

TEST_F(MathGuards, GuardedCallsStayFiniteAndFollowTheirRules)
{
    const float kPi = 3.14159265f;
    // Worked values: smoothstep(1.0, 0.0, 0.25) has t = (0.25 - 1) / (0 - 1) = 0.75, and t * t *
    // (3 - 2t) = 0.84375. The calls written with a space before the parenthesis cover that
    // spelling too.
    const GuardCase cases[] = {
        {"atan of a pair below 1e-20 is 0, other pairs keep their angle",
         "vec4(atan(u, -u), atan(u * 0.0, u * 0.0), atan(1.0, u), atan (u * 1e25))", 1e-25f,
         {0.0f, 0.0f, kPi / 2.0f, kPi / 4.0f}},
        {"normalize of a zero vec3 is (0, 0, 1), of zero vec2 and vec4 zero",
         "vec4(normalize(vec3(u)), length(normalize(vec2(u))) + length(normalize(vec4(u))))", 0.0f,
         {0.0f, 0.0f, 1.0f, 0.0f}},
        {"normalize keeps the direction of other vectors",
         "vec4(normalize(vec3(3.0, 0.0, 4.0) * u), normalize(vec2(u, 0.0)).x)", 2.0f,
         {0.6f, 0.0f, 0.8f, 1.0f}},
        {"pow of a negative base is pow(1e-30, y)",
         "vec4(pow(u, 0.1) * 1000.0, pow(u, 0.5) * 1e15, pow(vec2(u, 4.0), vec2(0.1, 0.5)).y, pow (-u, 2.0))",
         -2.0f, {1.0f, 1.0f, 2.0f, 4.0f}},
        {"pow of zero to a power below -1 stops at 1e30 instead of infinity",
         "vec4(pow(u, -2.0) * 1e-30, pow(vec3(u), vec3(-1.0)).y * 1e-30, float(isinf(pow(u, -40.0))), "
         "pow(vec2(u, 2.0), vec2(-3.0, -1.0)).y)",
         0.0f, {1.0f, 1.0f, 0.0f, 0.5f}},
        {"smoothstep with equal edges is 0 below the edge and 1 from it on",
         "vec4(smoothstep(0.5, 0.5, u - 0.01), smoothstep(0.5, 0.5, u), smoothstep(0.5, 0.5, u + 0.25), "
         "smoothstep(0.0, 1.0, u))",
         0.5f, {0.0f, 1.0f, 1.0f, 0.5f}},
        {"vector smoothstep applies the rule per component",
         "vec4(smoothstep(0.5, 0.5, vec2(u - 0.01, u)), smoothstep(vec2(0.0, 0.5), vec2(1.0, 0.5), vec2(0.25, u)))",
         0.5f, {0.0f, 1.0f, 0.15625f, 1.0f}},
        {"smoothstep with reversed edges falls",
         "vec4(smoothstep(1.0, 0.0, u), smoothstep(vec3(1.0), vec3(0.0), vec3(u)).x, 0.0, 1.0)", 0.25f,
         {0.84375f, 0.84375f, 0.0f, 1.0f}},
        {"sqrt of a negative is 0, logarithms of non-positives are those of 1e-30",
         "vec4(sqrt(u), log(u) / -69.0775528, log2(vec3(u * 0.0)).y / -99.6578428, sqrt(vec2(-u * 4.0)).x)", -1.0f,
         {0.0f, 1.0f, 1.0f, 2.0f}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> pixel = RunEffect(EffectWriting(c.expression), c.u);
        // This must stop the test, since the loop below indexes four floats that an empty result
        // lacks.
        ASSERT_EQ(pixel.size(), 4u) << "the effect program did not compile: " << c.expression;
        // A NaN or infinite component fails here as well, as its difference from a finite value is
        // never within the tolerance.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(pixel[i], c.expected[i], 1e-4f) << "component " << i << " of " << c.expression;
    }
}

// Assembly cannot fail; these faults must surface when the program compiles.
TEST_F(MathGuards, FaultyEffectTextsFailToCompile)
{
    // These texts bypass EffectWriting, which would supply a valid main. Keep one fault in each,
    // because an empty result does not tell which fault caused it.
    const struct {
        const char* what;
        const char* effectText;
    } cases[] = {
        {"a text without main leaves the wrapper's call unresolved", "void entry() { fragColor = vec4(1.0); }\n"},
        {"log of a vec2 has no guarded form", "uniform float u;\nvoid main() { fragColor = vec4(log(vec2(u)), 0.0, 1.0); }\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(RunEffect(c.effectText, 1.0f).empty()) << c.effectText;
    }
}

}  // namespace
