// Every instance belongs to the GL context it was made in. Hosts with more
// than one context drive instances of each on one thread, and a faulty host
// may destroy a context while its instances live and then call them with
// another context current: such an instance must neither draw nor delete
// anything there, since the names it holds are that context's names of other
// objects.
#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/LiveGlObjects.h"

#include "support/HostPicture.h"
#include "support/PluginSession.h"
#include "support/ScopedEnvironment.h"
#include "support/SharedGlContext.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ffglhost::HeadlessGlContext;
using ffglhost::LiveGlObjects;
using ffglhost::RgbaImage;

constexpr int kWidth = 40;
constexpr int kHeight = 24;
constexpr FFGLViewportStruct kViewport{0, 0, kWidth, kHeight};

class InstanceContextTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(session_.Open(&error)) << error;
    }

    void TearDown() override
    {
        EXPECT_EQ(session_.check.Report(), "") << "calls changed the host's GL state";
        ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
        GlTest::TearDown();
    }

    ffglhost::PluginHost& Host() { return *session_.host; }

    // An instance of the current context at half render scale with the
    // debris layer on, so that its frames go through shared targets, the
    // debris capture and its piece textures as well.
    void* MakeInstance()
    {
        void* instance = Host().Instantiate(kViewport).Pointer();
        EXPECT_NE(instance, nullptr);
        if (instance == nullptr)
            return nullptr;
        EXPECT_TRUE(Set(instance, "Render_Scale", 3.0f));
        EXPECT_TRUE(Set(instance, "Material", 9.0f));
        return instance;
    }

    bool Set(void* instance, const char* name, float value)
    {
        return Host().SetParameter(instance, static_cast<FFUInt32>(Host().FindParameter(name)), value).Succeeded();
    }

    // One frame at host time `seconds` into the picture's framebuffer, bound
    // as a host binds it; false when the call fails.
    bool Draw(void* instance, const qgtest::HostPicture& picture, double seconds)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, picture.target.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        const bool drawn = Host().SetTime(instance, seconds).Succeeded() &&
                           Host().Process(instance, &picture.input.record, picture.target.framebuffer).Succeeded();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return drawn;
    }

    static double FrameTime(int frame) { return 1.0 + frame / 60.0; }

    qgtest::PluginSession session_;
};

TEST_F(InstanceContextTest, AnOrphanedInstanceLeavesTheLiveContextsObjectsAndPicturesAlone)
{
    std::string error;
    auto first = qgtest::MakeCurrentContext();
    ASSERT_TRUE(first);
    qgtest::HostPicture firstPicture;
    ASSERT_TRUE(firstPicture.Create(kWidth, kHeight, &error)) << error;
    void* orphan = MakeInstance();
    ASSERT_NE(orphan, nullptr);
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(Draw(orphan, firstPicture, FrameTime(frame)));

    // The live context's objects get the same names as the orphan's: its
    // picture first, then its own instance. A twin made after it, with names
    // of its own, shows what the own instance should keep drawing.
    auto second = qgtest::MakeCurrentContext();
    ASSERT_TRUE(second);
    qgtest::HostPicture picture;
    qgtest::HostPicture twinPicture;
    ASSERT_TRUE(picture.Create(kWidth, kHeight, &error)) << error;
    void* own = MakeInstance();
    ASSERT_TRUE(twinPicture.Create(kWidth, kHeight, &error)) << error;
    void* twin = MakeInstance();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(twin, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Draw(own, picture, FrameTime(frame)));
        ASSERT_TRUE(Draw(twin, twinPicture, FrameTime(frame)));
    }
    RgbaImage shown;
    ASSERT_TRUE(picture.target.ReadRgba8(&shown));

    // The host lets the first context go with the orphan alive, then calls
    // the orphan with the second one current.
    first.reset();
    ASSERT_TRUE(second->MakeCurrent());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const LiveGlObjects before = LiveGlObjects::Count();
    EXPECT_FALSE(Draw(orphan, picture, FrameTime(2))) << "the orphan drew in a context it was not made in";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    RgbaImage afterFrame;
    ASSERT_TRUE(picture.target.ReadRgba8(&afterFrame));
    EXPECT_EQ(qgtest::MaxChannelDifference(afterFrame, shown), 0) << "the orphan drew over the live picture";
    EXPECT_TRUE(Host().Resize(orphan, kViewport).Succeeded()) << "a resize is kept without GL";
    EXPECT_TRUE(Host().Deinstantiate(orphan).Succeeded());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "")
        << "the orphan's teardown deleted the live context's objects";

    // The live context's own instance draws on exactly as its twin.
    for (int frame = 2; frame < 4; ++frame) {
        EXPECT_TRUE(Draw(own, picture, FrameTime(frame)));
        EXPECT_TRUE(Draw(twin, twinPicture, FrameTime(frame)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
    }
    RgbaImage ownImage, twinImage;
    ASSERT_TRUE(picture.target.ReadRgba8(&ownImage));
    ASSERT_TRUE(twinPicture.target.ReadRgba8(&twinImage));
    EXPECT_EQ(qgtest::MaxChannelDifference(ownImage, twinImage), 0)
        << qgtest::DescribeDifferences(ownImage, twinImage, 0);

    EXPECT_TRUE(Host().Deinstantiate(own).Succeeded());
    EXPECT_TRUE(Host().Deinstantiate(twin).Succeeded());
    picture.Release();
    twinPicture.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Calls that touch GL fail with no context current, or with another live
// context current, and make no GL call; the instance draws on once its own
// context is back.
TEST_F(InstanceContextTest, AnInstanceAwayFromItsContextFailsItsFramesAndDrawsOnAtHome)
{
    std::string error;
    auto home = qgtest::MakeCurrentContext();
    ASSERT_TRUE(home);
    qgtest::HostPicture picture;
    ASSERT_TRUE(picture.Create(kWidth, kHeight, &error)) << error;
    void* instance = MakeInstance();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(Draw(instance, picture, FrameTime(0)));

    auto away = qgtest::MakeCurrentContext();
    ASSERT_TRUE(away);
    qgtest::HostPicture awayPicture;
    ASSERT_TRUE(awayPicture.Create(kWidth, kHeight, &error)) << error;
    const LiveGlObjects before = LiveGlObjects::Count();
    EXPECT_FALSE(Draw(instance, awayPicture, FrameTime(1))) << "drawn with another context current";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
    awayPicture.Release();

    HeadlessGlContext::ReleaseCurrent();
    EXPECT_TRUE(Host().Process(instance, &picture.input.record, picture.target.framebuffer).Failed())
        << "drawn with no context current";

    ASSERT_TRUE(home->MakeCurrent());
    EXPECT_TRUE(Draw(instance, picture, FrameTime(1)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
    picture.Release();
}

// The "passes ms:" lines among the text.
std::vector<std::string> PassTimeLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("passes ms:", 0) == 0)
            lines.push_back(line);
    return lines;
}

// A host with two contexts on one render thread draws an instance of each
// in turn: every frame is the picture one context alone draws. The pass timer
// is on, so its queries serve both contexts too.
TEST_F(InstanceContextTest, InstancesOfTwoContextsAlternatingOnOneThreadStayExact)
{
    // The timer's switch is read when the library is loaded.
    qgtest::ScopedEnvironment environment;
    environment.Set("FX_PASS_TIMES", "1");
    std::string error;
    ASSERT_TRUE(session_.Open(&error)) << error;
    constexpr int kFrames = 15; // two instances: one report of 30 calls

    std::vector<RgbaImage> alone(kFrames);
    {
        auto context = qgtest::MakeCurrentContext();
        ASSERT_TRUE(context);
        qgtest::HostPicture picture;
        ASSERT_TRUE(picture.Create(kWidth, kHeight, &error)) << error;
        void* instance = MakeInstance();
        ASSERT_NE(instance, nullptr);
        for (int frame = 0; frame < kFrames; ++frame) {
            ASSERT_TRUE(Draw(instance, picture, FrameTime(frame)));
            ASSERT_TRUE(picture.target.ReadRgba8(&alone[frame]));
        }
        EXPECT_TRUE(Host().Deinstantiate(instance).Succeeded());
        picture.Release();
    }

    struct Side {
        std::unique_ptr<HeadlessGlContext> context;
        qgtest::HostPicture picture;
        void* instance = nullptr;
    };
    Side sides[2];
    for (Side& side : sides) {
        side.context = qgtest::MakeCurrentContext();
        ASSERT_TRUE(side.context);
        ASSERT_TRUE(side.picture.Create(kWidth, kHeight, &error)) << error;
        side.instance = MakeInstance();
        ASSERT_NE(side.instance, nullptr);
    }
    qgtest::StderrCapture capture;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int k = 0; k < 2; ++k) {
            Side& side = sides[k];
            ASSERT_TRUE(side.context->MakeCurrent());
            EXPECT_TRUE(Draw(side.instance, side.picture, FrameTime(frame))) << "context " << k << " frame " << frame;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "context " << k << " frame " << frame;
            RgbaImage drawn;
            ASSERT_TRUE(side.picture.target.ReadRgba8(&drawn));
            EXPECT_EQ(qgtest::MaxChannelDifference(drawn, alone[frame]), 0)
                << "context " << k << " frame " << frame << ": " << qgtest::DescribeDifferences(drawn, alone[frame], 0);
        }
    }
    capture.Stop();
    const std::vector<std::string> lines = PassTimeLines(capture.Text());
    ASSERT_EQ(lines.size(), 1u) << capture.Text();
    double main = -1.0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "passes ms: stab %*f fields %*f hist %*f pre %*f state %*f main %lf", &main),
              1)
        << lines[0];
    EXPECT_GT(main, 0.0) << lines[0];

    for (Side& side : sides) {
        ASSERT_TRUE(side.context->MakeCurrent());
        EXPECT_TRUE(Host().Deinstantiate(side.instance).Succeeded());
        side.picture.Release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

} // namespace
