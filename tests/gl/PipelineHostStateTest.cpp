// After every frame, on every output path, the host's GL state is exactly as
// the host left it, however unusual that state is.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/OddHostState.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One output path, picked by its output size and its parameter settings. Each setting pairs a
// parameter name, looked up with FindParameter, with the value to send. An empty list leaves the
// defaults in place. The name becomes the test's suffix, so it has to be unique and made of
// letters, digits or underscores.
struct PathCase {
    const char* name;
    int width, height;
    std::vector<std::pair<const char*, float>> settings;
};

class PipelineHostStateTest : public qgtest::GlTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PipelineHostStateTest, EveryFrameLeavesTheHostsStateAlone)
{
    const PathCase& c = GetParam();
    qgtest::PluginSession session;
    std::string error;
    ASSERT_TRUE(session.Open(&error)) << error;
    ffglhost::PluginHost& host = *session.host;
    ASSERT_TRUE(host.Initialise().Succeeded());

    qgtest::OddHostState odd;
    ASSERT_TRUE(odd.Create());
    ffglhost::HostFramebuffer target;
    ffglhost::InputTexture input;
    ASSERT_TRUE(target.Create(c.width, c.height, &error)) << error;
    // The 64 x 36 picture sits in a 128 x 64 texture, so the used part is half the width and 36/64
    // = 0.5625 of the height.
    ASSERT_TRUE(input.Create(qgtest::MakeTestPicture(64, 36), 128, 64, std::vector<std::uint8_t>(4, 0).data(), &error))
        << error;

    // Apply takes the target's framebuffer, so the target has to exist by now. From here to Reset
    // the host calls run on the odd state.
    odd.Apply(target.framebuffer, c.width, c.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(c.width), static_cast<FFUInt32>(c.height)};
    const ffglhost::PluginAnswer made = host.Instantiate(viewport);
    ASSERT_FALSE(made.Failed());
    void* instance = made.Pointer();
    for (const auto& s : c.settings)
        ASSERT_TRUE(host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter(s.first)), s.second)
                        .Succeeded())
            << s.first;
    // Three frames cover the first draw and repeated ones, at beat phases 0, 0.3 and 0.6.
    for (int frame = 0; frame < 3; ++frame) {
        host.SetTime(instance, 1.0 + frame / 60.0);
        host.SetBeat(instance, 120.0f, 0.3f * frame);
        EXPECT_TRUE(host.Process(instance, &input.record, target.framebuffer).Succeeded()) << "frame " << frame;
    }
    // Without an input the frame fails, and still changes nothing.
    EXPECT_TRUE(host.Process(instance, nullptr, target.framebuffer).Failed());
    EXPECT_TRUE(host.Deinstantiate(instance).Succeeded());
    // An empty report means little if few calls were compared, so the count is checked as well.
    // The three good frames, the failed one and the removal alone come to five.
    EXPECT_GE(session.check.CheckedCalls(), 5);
    EXPECT_EQ(session.check.Report(), "");

    // The odd state ends before the objects made for it are deleted.
    qgtest::OddHostState::Reset();
    odd.Release();
    input.Release();
    target.Release();
    host.Deinitialise();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PipelineHostStateTest,
    ::testing::Values(PathCase{"Direct", 96, 54, {}},
                      PathCase{"Scaled", 96, 54, {{"Render_Scale", 3.0f}}},
                      PathCase{"StabDirect", 96, 54, {{"Scope", 1.0f}}},
                      PathCase{"StabRevealScaled", 96, 54, {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Render_Scale", 2.0f}}},
                      PathCase{"RevealFullFrame", 96, 54, {{"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}}},
                      PathCase{"LargeOutput", 2100, 2000, {{"Scope", 1.0f}, {"Mask_Source", 1.0f}}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
