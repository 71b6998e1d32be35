// With the echo ring, the pre-pass and the state pair on, every frame leaves
// the host's GL state exactly as the host left it: a forced capture, regular
// captures, a state reset and several state passes included.
#include "fx/FXBase.h"
#include "host/GlStateSnapshot.h"
#include "host/HostTextures.h"
#include "platform/GlLoader.h"

#include "support/FloatFrame.h"
#include "support/OddHostState.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kMemoryText = R"GLSL(
vec4 fxPre(vec2 uv) { return vec4(uv, beatClock, 1.0); }
vec4 fxState(vec2 uv) { return stateAt(uv) * 0.5 + preAt(uv) + texture(inputTexture, uv * maxUV); }
void main() {
    vec2 uv = i_uv / maxUV;
    fragColor = safePM(0.25 * (echoAt(0, uv) + echoAt(3, uv) + stateAt(uv) + preAt(uv)));
}
)GLSL";

struct Features {
    const char* name;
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
        SetupEffect(kMemoryText, true, 0, 0);
    }
};

class EffectMemoryHostStateTest : public qgtest::GlTest, public ::testing::WithParamInterface<Features> {};

TEST_P(EffectMemoryHostStateTest, EveryFrameLeavesTheHostsStateAlone)
{
    ASSERT_TRUE(platform::LoadGlEntryPoints());
    const int w = 96, h = 54;
    qgtest::OddHostState odd;
    ASSERT_TRUE(odd.Create());
    ffglhost::HostFramebuffer target;
    ffglhost::InputTexture input;
    std::string error;
    ASSERT_TRUE(target.Create(w, h, &error)) << error;
    const std::uint8_t padding[4] = {0, 0, 0, 0};
    ASSERT_TRUE(input.Create(qgtest::RedPicture(64, 36, 120), 128, 64, padding, &error)) << error;

    {
        MemoryEffect effect(GetParam());
        odd.Apply(target.framebuffer, w, h);
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        ASSERT_EQ(effect.SetupGl(viewport), ffgl::kSuccess);
        // First frame, regular frames, a frame within the delay, a pause.
        const double times[] = {1.0, 1.0 + 1 / 60.0, 1.0 + 2 / 60.0, 1.0 + 2.5 / 60.0, 3.5};
        for (double t : times) {
            odd.Apply(target.framebuffer, w, h);
            const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
            effect.SetHostTime(t);
            FFGLTextureStruct record = input.record;
            FFGLTextureStruct* records[1] = {&record};
            const ProcessOpenGLStruct frame{1u, records, target.framebuffer};
            EXPECT_EQ(effect.DrawFrame(frame), ffgl::kSuccess) << "t " << t;
            EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, ffglhost::GlStateSnapshot::Capture()), "")
                << "t " << t;
        }
        EXPECT_EQ(effect.Echo().Size().width, GetParam().echoCount > 0 ? w / 2 : 0);
        EXPECT_EQ(effect.Pre().Size().width > 0, GetParam().pre);
        EXPECT_EQ(effect.State().Size().width, GetParam().stateIterations > 0 ? w / 2 : 0);
        qgtest::OddHostState::Reset();
        effect.ReleaseGl();
    }
    odd.Release();
    input.Release();
    target.Release();
}

INSTANTIATE_TEST_SUITE_P(Features, EffectMemoryHostStateTest,
                         ::testing::Values(Features{"Echo", 4, false, 0}, Features{"Pre", 0, true, 0},
                                           Features{"State", 0, false, 3}, Features{"All", 2, true, 2}),
                         [](const ::testing::TestParamInfo<Features>& info) { return std::string(info.param.name); });

} // namespace
