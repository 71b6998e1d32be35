// The physics pass summing its flow window over the flow terms target gives
// what the one-draw pass gave when it worked the terms out at every window
// position from six taps of the fields: both are driven side by side, each
// with its own state, over a figure that moves, turns and leaves the field
// through an edge, in the pipeline's formats, and read back every frame.
#include "shaders/PhysicsPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The physics pass as it was before the flow terms target: every window
// position samples the tracked signal four times for the slopes, once for
// the change and once for the previous frame's signal. Around that window it
// is the pass's own text: its declarations, the opening of main, and from the
// sums on, the solve and spring.
constexpr const char* kSixTapSignal = R"GLSL(
float sig(vec2 p) { vec4 f = texture(fieldTex, p); return 0.75 * f.g + 0.25 * f.a; }
)GLSL";

constexpr const char* kSixTapWindow = R"GLSL(
    float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
            float gx = (sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x);
            float gy = (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y);
            vec4 prev = texture(physVTex, q);
            float t = (sig(q) - (0.75 * prev.b + 0.25 * prev.a)) / h;
            float w = exp(-float(i * i + j * j) * 0.25);
            sxx += gx * gx * w; sxy += gx * gy * w; syy += gy * gy * w; sxt += gx * t * w; syt += gy * t * w;
        }
    }
)GLSL";

constexpr const char* kSixTapPhysicsParts[] = {shaders::kPhysicsDeclarations, kSixTapSignal,
                                               shaders::kPhysicsMainOpening, kSixTapWindow,
                                               shaders::kPhysicsSolveAndSpring};
constexpr auto kSixTapPhysicsFS = shaders::JoinTexts<shaders::JoinedSize(kSixTapPhysicsParts)>(kSixTapPhysicsParts);

constexpr int kW = 60;
constexpr int kH = 34;
constexpr int kFrames = 90;

// A soft disc with a textured luma over a dim background; it circles and
// drifts left, out through the field's left edge in the last frames.
std::vector<float> Figure(int frame)
{
    const float t = static_cast<float>(frame) / 30.0f;
    const float cx = 0.55f * kW + 8.0f * std::cos(2.1f * t) - 0.35f * static_cast<float>(frame);
    const float cy = 0.5f * kH + 6.0f * std::sin(2.1f * t);
    std::vector<float> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            const float mask = std::clamp((11.0f - d) / 4.0f, 0.0f, 1.0f);
            const float luma = 0.2f + 0.6f * mask * (0.5f + 0.5f * std::sin(0.9f * static_cast<float>(x) - 0.7f * static_cast<float>(y)));
            float* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = mask;
            p[1] = mask;
            p[2] = mask;
            p[3] = luma;
        }
    }
    return rgba;
}

// One way of running the pass: its own pair of physics and spring
// velocity images, flipped after every frame.
struct PhysicsState {
    qgtest::PassImage phys[2];
    qgtest::PassImage physV[2];
    qgtest::PassImageSet outputs[2];
    int index = 0;

    bool Create()
    {
        for (int i = 0; i < 2; ++i) {
            if (!phys[i].Create(kW, kH, nullptr, GL_RGBA16F) || !physV[i].Create(kW, kH, nullptr, GL_RGBA16F)) {
                return false;
            }
        }
        return outputs[0].Create({&phys[0], &physV[0]}) && outputs[1].Create({&phys[1], &physV[1]});
    }
    void Release()
    {
        for (int i = 0; i < 2; ++i) {
            outputs[i].Release();
            phys[i].Release();
            physV[i].Release();
        }
    }
};

class PhysicsFlowTerms : public qgtest::PassTest {
protected:
    void TearDown() override
    {
        sixTap.Release();
        flowTerms.Release();
        physics.Release();
        field.Release();
        flow.Release();
        before.Release();
        after.Release();
        qgtest::PassTest::TearDown();
    }

    qgtest::PassProgram sixTap, flowTerms, physics;
    qgtest::PassImage field, flow;
    PhysicsState before, after;
};

float MaxDifference(const std::vector<float>& a, const std::vector<float>& b, int channel, bool* finite)
{
    float most = 0.0f;
    for (size_t i = static_cast<size_t>(channel); i < a.size(); i += 4) {
        *finite = *finite && std::isfinite(a[i]) && std::isfinite(b[i]);
        most = std::max(most, std::fabs(a[i] - b[i]));
    }
    return most;
}

TEST_F(PhysicsFlowTerms, TheWindowOverTheFlowTermsGivesTheSixTapResultWithinRounding)
{
    ASSERT_TRUE(sixTap.Compile(kSixTapPhysicsFS.text));
    ASSERT_TRUE(flowTerms.Compile(shaders::kFlowTermsFS));
    ASSERT_TRUE(physics.Compile(shaders::kPhysicsFS));
    ASSERT_TRUE(field.Create(kW, kH, nullptr, GL_RGBA16F));
    ASSERT_TRUE(flow.Create(kW, kH, nullptr, GL_RGBA32F));
    ASSERT_TRUE(before.Create());
    ASSERT_TRUE(after.Create());

    // Velocities (uv per second, within +-4) and spring velocities are half
    // floats in the pipeline: a rounding step on one side shows as a few
    // thousandths. Displacements (within +-0.08) are integrated from them:
    // up to four half-float steps near 0.08 (6.1e-5 each): two on llvmpipe
    // and zink, three on softpipe, whose filter weighs its taps otherwise.
    const float kVelocityTolerance = 4e-3f;
    const float kDisplacementTolerance = 2.5e-4f;
    const float kSpringTolerance = 2e-2f;
    const float dt = 1.0f / 30.0f;
    float peakVelocity = 0.0f;
    for (int frame = 0; frame < kFrames; ++frame) {
        field.Upload(Figure(frame));
        const float warm = frame < 2 ? 0.0f : 1.0f;
        const float texelX = 1.0f / kW;
        const float texelY = 1.0f / kH;
        sixTap.Draw(before.outputs[before.index ^ 1].target,
                    {{"fieldTex", &field}, {"physTex", &before.phys[before.index]}, {"physVTex", &before.physV[before.index]}},
                    {{"fieldTexel", texelX, texelY}, {"dt", dt}, {"warm", warm}, {"inertia", 2.0f}});
        before.index ^= 1;
        flowTerms.Draw(flow, {{"fieldTex", &field}, {"physVTex", &after.physV[after.index]}},
                       {{"fieldTexel", texelX, texelY}});
        physics.Draw(after.outputs[after.index ^ 1].target,
                     {{"fieldTex", &field}, {"physTex", &after.phys[after.index]}, {"physVTex", &after.physV[after.index]},
                      {"flowTex", &flow}},
                     {{"fieldTexel", texelX, texelY}, {"dt", dt}, {"warm", warm}, {"inertia", 2.0f}});
        after.index ^= 1;

        const std::vector<float> physBefore = before.phys[before.index].Read();
        const std::vector<float> physAfter = after.phys[after.index].Read();
        const std::vector<float> springBefore = before.physV[before.index].Read();
        const std::vector<float> springAfter = after.physV[after.index].Read();
        bool finite = true;
        const std::string when = "frame " + std::to_string(frame);
        for (int c = 0; c < 2; ++c) {
            EXPECT_LE(MaxDifference(physBefore, physAfter, c, &finite), kVelocityTolerance) << "velocity, " << when;
            EXPECT_LE(MaxDifference(physBefore, physAfter, c + 2, &finite), kDisplacementTolerance)
                << "displacement, " << when;
            EXPECT_LE(MaxDifference(springBefore, springAfter, c, &finite), kSpringTolerance)
                << "spring velocity, " << when;
            EXPECT_EQ(MaxDifference(springBefore, springAfter, c + 2, &finite), 0.0f) << "carried field, " << when;
        }
        ASSERT_TRUE(finite) << when;
        for (size_t i = 0; i < physBefore.size(); i += 4) {
            peakVelocity = std::max(peakVelocity, std::hypot(physBefore[i], physBefore[i + 1]));
        }
    }
    // The comparison means something only if the figure was tracked.
    EXPECT_GT(peakVelocity, 0.2f);
}

} // namespace
