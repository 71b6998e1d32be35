// A compositing host leaves its own render state on between layers; the
// picture must not change for it, and the state must be back after every
// call. And the same input and settings give the same picture every run,
// also when every new render target starts out as NaN or an invalid colour
// (FX_POISON_TARGETS), so no pass reads a target before writing it.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/CompositingHostState.h"
#include "support/DemoClipFrame.h"
#include "support/PluginSession.h"
#include "support/ScopedEnvironment.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<const char*, float>>;

struct PathCase {
    const char* name;
    Settings settings;
};

// Option indices: Scope 1 "Person", Mask_Source 1 "Luma Key", Render_Scale 3
// "50%", Material 9 "Sparks".
const PathCase kPaths[] = {
    {"Direct", {}},
    {"Scaled", {{"Render_Scale", 3.0f}}},
    {"Stab", {{"Scope", 1.0f}}},
    {"Reveal", {{"Motion_Mode", 1.0f}, {"Motion", 1.0f}}},
    {"Relief", {{"Scope", 1.0f}, {"Studio_3D", 1.0f}}},
    {"ReliefScaledInertia", {{"Scope", 1.0f}, {"Studio_3D", 1.0f}, {"Render_Scale", 3.0f}, {"Inertia", 2.0f}}},
    {"LumaKey", {{"Scope", 1.0f}, {"Mask_Source", 1.0f}, {"Studio_3D", 0.6f}}},
    {"Debris", {{"Scope", 1.0f}, {"Material", 9.0f}, {"Debris", 1.0f}}},
};

constexpr int kWidth = 96;
constexpr int kHeight = 54;
constexpr int kFrames = 4;

// The picture a frame is given: the demo clip's figure, moving, or the
// clip's first frame held still.
ffglhost::RgbaImage InputPicture(bool moving, int frame)
{
    return qgtest::DemoClipFrame(moving ? 0.9 + frame / 15.0 : 0.9, kWidth, kHeight);
}

class Host {
public:
    bool Open(std::string* error)
    {
        if (!session_.Open(error) || !session_.host->Initialise().Succeeded()) {
            return false;
        }
        return target_.Create(kWidth, kHeight, error) && input_.Create(InputPicture(false, 0), error) &&
               compositing_.Create(target_);
    }

    ~Host()
    {
        qgtest::CompositingHostState::Reset();
        compositing_.Release();
        input_.Release();
        target_.Release();
        if (session_.host) {
            session_.host->Deinitialise();
        }
    }

    // kFrames frames of a new instance, the host state set before each.
    std::vector<ffglhost::RgbaImage> Run(const Settings& settings, bool moving, bool compositingState)
    {
        std::vector<ffglhost::RgbaImage> frames;
        ffglhost::PluginHost& host = *session_.host;
        const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        const ffglhost::PluginAnswer made = host.Instantiate(viewport);
        if (made.Failed()) {
            ADD_FAILURE() << "no instance";
            return frames;
        }
        void* instance = made.Pointer();
        for (const auto& [name, value] : settings) {
            EXPECT_TRUE(host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter(name)), value).Succeeded())
                << name;
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            input_.Update(InputPicture(moving, frame));
            host.SetTime(instance, 1.0 + frame / 30.0);
            host.SetBeat(instance, 120.0f, 0.1f * frame);
            if (compositingState) {
                compositing_.Apply();
            } else {
                qgtest::CompositingHostState::Reset();
            }
            // The host's framebuffer is bound when it calls for a frame.
            glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
            glViewport(0, 0, kWidth, kHeight);
            ffglhost::RgbaImage picture;
            EXPECT_TRUE(session_.DrawFrame(instance, input_, target_, &picture)) << "frame " << frame;
            frames.push_back(std::move(picture));
        }
        EXPECT_TRUE(host.Deinstantiate(instance).Succeeded());
        qgtest::CompositingHostState::Reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return frames;
    }

    std::string StateReport() const { return session_.check.Report(); }

private:
    qgtest::PluginSession session_;
    ffglhost::HostFramebuffer target_;
    ffglhost::InputTexture input_;
    qgtest::CompositingHostState compositing_;
};

void ExpectSameFrames(const std::vector<ffglhost::RgbaImage>& expected, const std::vector<ffglhost::RgbaImage>& actual,
                      const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t f = 0; f < expected.size(); ++f) {
        EXPECT_EQ(qgtest::MaxChannelDifference(expected[f], actual[f]), 0)
            << what << ", frame " << f << ": " << qgtest::DescribeDifferences(expected[f], actual[f], 0);
    }
}

class CompositingHostTest : public qgtest::GlTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CompositingHostTest, PictureIsTheDefaultStatesAndTheHostsStateComesBack)
{
    Host host;
    std::string error;
    ASSERT_TRUE(host.Open(&error)) << error;
    const std::vector<ffglhost::RgbaImage> plain = host.Run(GetParam().settings, true, false);
    const std::vector<ffglhost::RgbaImage> composited = host.Run(GetParam().settings, true, true);
    ExpectSameFrames(plain, composited, "under the compositing host's state");
    EXPECT_EQ(host.StateReport(), "");
}

TEST_P(CompositingHostTest, SamePictureEveryRunAndNoTargetReadBeforeItsFirstWrite)
{
    Host host;
    std::string error;
    ASSERT_TRUE(host.Open(&error)) << error;
    std::vector<ffglhost::RgbaImage> poisoned[2];
    {
        // First, so that every target of the session is made poisoned, the
        // ones instances share included.
        qgtest::ScopedEnvironment environment;
        environment.Set("FX_POISON_TARGETS", "1");
        for (const bool moving : {false, true}) {
            poisoned[moving] = host.Run(GetParam().settings, moving, false);
        }
    }
    for (const bool moving : {false, true}) {
        const std::vector<ffglhost::RgbaImage> first = host.Run(GetParam().settings, moving, false);
        const std::vector<ffglhost::RgbaImage> second = host.Run(GetParam().settings, moving, false);
        const std::string input = moving ? "moving input" : "still input";
        ExpectSameFrames(first, second, input + ", second run");
        ExpectSameFrames(first, poisoned[moving], input + ", run with poisoned new targets");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CompositingHostTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
