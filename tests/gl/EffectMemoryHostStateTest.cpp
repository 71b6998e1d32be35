// With the echo ring, the pre-pass and the state pair on, every frame leaves
// the host's GL state exactly as the host left it: a forced capture, regular
// captures, a state reset and several state passes included.
#include "fx/FXBase.h"
#include "host/GlStateSnapshot.h"
#include "host/HostTextures.h"

#include "support/AllocationCounter.h"
#include "support/FloatFrame.h"
#include "support/OddHostState.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Draws an effect that uses the echo ring, the pre-pass and the state passes, alone and together,
// and checks what each frame leaves behind. The fixture sets the effect up under an unusual GL
// state, and DrawAt applies that state again before every frame. One test compares snapshots of
// the state around each frame; the other counts allocations and uniform lookups once the effect is
// warm. The host times passed to DrawAt choose between captures, skipped captures and resets.
const char* const kMemoryText = R"GLSL(
vec4 fxPre(vec2 uv) { return vec4(uv, beatClock, 1.0); }
vec4 fxState(vec2 uv) { return stateAt(uv) * 0.5 + preAt(uv) + texture(inputTexture, uv * maxUV); }
void main() {
    vec2 uv = i_uv / maxUV;
    fragColor = safePM(0.25 * (echoAt(0, uv) + echoAt(3, uv) + stateAt(uv) + preAt(uv)));
}
)GLSL";

// One variant of the effect; its name becomes the last part of the test's name.
struct Features {
    const char* name;
    // 0 leaves the echo ring off.
    int echoCount;
    bool pre;
    int stateIterations; // 0 for no state
};

class MemoryEffect final : public fx::FXBase {
public:
    explicit MemoryEffect(const Features& f)
    {
        if (f.echoCount > 0)
            EnableHistory(f.echoCount, 0.5f, 0.02f);
        if (f.pre)
            EnablePre(0.5f);
        if (f.stateIterations > 0)
            EnableState(0.5f, f.stateIterations);
        // The same text serves all variants, so it has to build even where the echo, pre-pass or
        // state functions it calls belong to a feature that is off.
        SetupEffect(kMemoryText, true, 0, 0);
    }
};

class EffectMemoryHostStateTest : public qgtest::GlTest, public ::testing::WithParamInterface<Features> {
protected:
    static constexpr int kW = 96, kH = 54;

    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(odd.Create());
        std::string error;
        ASSERT_TRUE(target.Create(kW, kH, &error)) << error;
        const std::uint8_t padding[4] = {0, 0, 0, 0};
        // The 64x36 picture sits in a 128x64 texture, so it fills 0.5 of the width and 0.5625 of
        // the height, and the shader must scale by maxUV to stay off the padding.
        ASSERT_TRUE(input.Create(qgtest::RedPicture(64, 36, 120), 128, 64, padding, &error)) << error;
        // Applied before SetupGl, so the effect also builds its GL objects under the odd state.
        odd.Apply(target.framebuffer, kW, kH);
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(kW), static_cast<FFUInt32>(kH)};
        effect = std::make_unique<MemoryEffect>(GetParam());
        ASSERT_EQ(effect->SetupGl(viewport), ffgl::kSuccess);
    }
    void TearDown() override
    {
        qgtest::OddHostState::Reset();
        // Null when SetUp stopped early. The GL objects go before the effect itself and while the
        // context still exists.
        if (effect)
            effect->ReleaseGl();
        effect.reset();
        odd.Release();
        input.Release();
        target.Release();
        qgtest::GlTest::TearDown();
    }

    // One frame into the host framebuffer with the odd host state applied.
    FFResult DrawAt(double t)
    {
        odd.Apply(target.framebuffer, kW, kH);
        effect->SetHostTime(t);
        // The frame passes pointers to these members, so DrawAt needs no heap memory of its own
        // that would spoil the allocation count.
        record = input.record;
        records[0] = &record;
        const ProcessOpenGLStruct frame{1u, records, target.framebuffer};
        return effect->DrawFrame(frame);
    }

    qgtest::OddHostState odd;
    ffglhost::HostFramebuffer target;
    ffglhost::InputTexture input;
    std::unique_ptr<MemoryEffect> effect;
    FFGLTextureStruct record{};
    FFGLTextureStruct* records[1] = {};
};

TEST_P(EffectMemoryHostStateTest, EveryFrameLeavesTheHostsStateAlone)
{
    // First frame, regular frames, a frame within the delay, a pause.
    const double times[] = {1.0, 1.0 + 1 / 60.0, 1.0 + 2 / 60.0, 1.0 + 2.5 / 60.0, 3.5};
    for (double t : times) {
        // DrawAt applies the same state again, but the snapshot has to be taken with it already in
        // place to be a fair reference.
        odd.Apply(target.framebuffer, kW, kH);
        const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
        EXPECT_EQ(DrawAt(t), ffgl::kSuccess) << "t " << t;
        EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, ffglhost::GlStateSnapshot::Capture()), "")
            << "t " << t;
    }
    // A scale of 0.5 on 96 pixels gives 48; a feature that is off keeps a width of 0.
    EXPECT_EQ(effect->Echo().Size().width, GetParam().echoCount > 0 ? kW / 2 : 0);
    EXPECT_EQ(effect->Pre().Size().width > 0, GetParam().pre);
    EXPECT_EQ(effect->State().Size().width, GetParam().stateIterations > 0 ? kW / 2 : 0);
}

TEST_P(EffectMemoryHostStateTest, AWarmFrameAllocatesNothingAndAsksNoUniformLocation)
{
    // Two frames to warm up, so that work done once at the start falls before the counters are
    // read.
    ASSERT_EQ(DrawAt(1.0), ffgl::kSuccess);
    ASSERT_EQ(DrawAt(1.0 + 1 / 60.0), ffgl::kSuccess);
    const std::int64_t allocations = qgtest::AllocationCount();
    // Both counters keep running from test to test, so only the difference from here on means
    // anything.
    const std::int64_t lookups = ffglqs::ShaderProgram::UniformLookupCount();
    // A capture, a frame without one, a forced capture with a state reset.
    EXPECT_EQ(DrawAt(1.0 + 2 / 60.0), ffgl::kSuccess);
    EXPECT_EQ(DrawAt(1.0 + 2.5 / 60.0), ffgl::kSuccess);
    EXPECT_EQ(DrawAt(3.5), ffgl::kSuccess);
    EXPECT_EQ(qgtest::AllocationCount() - allocations, 0);
    EXPECT_EQ(ffglqs::ShaderProgram::UniformLookupCount() - lookups, 0);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores. "State"
// runs three state passes a frame, and "All" combines two echoes, the pre-pass and two state
// passes.
INSTANTIATE_TEST_SUITE_P(Features, EffectMemoryHostStateTest,
                         ::testing::Values(Features{"Echo", 4, false, 0}, Features{"Pre", 0, true, 0},
                                           Features{"State", 0, false, 3}, Features{"All", 2, true, 2}),
                         [](const ::testing::TestParamInfo<Features>& info) { return std::string(info.param.name); });

} // namespace
