// A host that destroys its GL context and makes a new one (a display change,
// leaving full screen) without deleting its instances first: the new context
// may get the old one's address, and fresh contexts hand out the same first
// names. Nothing made in the old context may be handed out or deleted in the
// new one, whether or not the address repeats.
#include "ffgl/PlugMain.h"
#include "gl/SharedTargets.h"
#include "host/GlContext.h"
#include "host/PluginHost.h"
#include "platform/GlContextIdentity.h"
#include "plugin/ProgramCache.h"

#include "support/HostPicture.h"
#include "host/LiveGlObjects.h"
#include "support/PassHarness.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using ffglhost::HeadlessGlContext;

// Stands for the address a recreated context gets again; the driver decides
// whether real contexts repeat theirs, so the tests below that must see it
// happen hand this to the plugin's identity and cache themselves.
char gSameAddress = 0;

class RecreatedContextTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure())
            return;
        marks_ = platform::GlContextMarkCount();
        programEntries_ = ffglqs::ProgramCache::EntryCount();
        targetEntries_ = gl::SharedTargets::EntryCount();
    }

    void TearDown() override
    {
        ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
        EXPECT_EQ(platform::GlContextMarkCount(), marks_) << "context marks left behind";
        EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), programEntries_) << "program cache entries left behind";
        EXPECT_EQ(gl::SharedTargets::EntryCount(), targetEntries_) << "shared targets left behind";
        qgtest::PassTest::TearDown();
    }

    std::size_t marks_ = 0;
    std::size_t programEntries_ = 0;
    std::size_t targetEntries_ = 0;
};

TEST_F(RecreatedContextTest, AContextMadeAgainAtTheSameAddressIsANewOne)
{
    void* const address = &gSameAddress;
    auto first = qgtest::MakeCurrentContext();
    ASSERT_TRUE(first);
    EXPECT_EQ(platform::IdentifyGlContext(address).generation, 0u) << "marked before anyone held it";
    const platform::GlContextIdentity held = platform::HoldGlContextMark(address);
    ASSERT_NE(held.generation, 0u);
    EXPECT_EQ(platform::IdentifyGlContext(address), held);
    EXPECT_EQ(platform::HoldGlContextMark(address), held) << "a second holder shares the mark";
    platform::ReleaseGlContextMark(held);
    first.reset();

    auto second = qgtest::MakeCurrentContext();
    ASSERT_TRUE(second);
    // The new context's own sampler under the first name it hands out: the
    // old mark's name is alive again, but somebody else's.
    GLuint bystander = 0;
    glGenSamplers(1, &bystander);
    EXPECT_EQ(platform::IdentifyGlContext(address).generation, 0u) << "the destroyed context's mark was taken";
    const platform::GlContextIdentity again = platform::HoldGlContextMark(address);
    EXPECT_NE(again.generation, 0u);
    EXPECT_NE(again, held);
    EXPECT_EQ(platform::IdentifyGlContext(address), again);

    // The old mark's last holder lets go here: the bystander stays.
    platform::ReleaseGlContextMark(held);
    EXPECT_TRUE(glIsSampler(bystander)) << "releasing the old mark deleted the new context's sampler";
    platform::ReleaseGlContextMark(again);
    EXPECT_TRUE(glIsSampler(bystander));
    EXPECT_EQ(platform::IdentifyGlContext(address).generation, 0u) << "the mark outlived its last holder";
    glDeleteSamplers(1, &bystander);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RecreatedContextTest, TheProgramCacheNeverHandsOutAProgramOfTheDestroyedContext)
{
    void* const address = &gSameAddress;
    const std::string key = "recreated context\1\1\1";
    auto first = qgtest::MakeCurrentContext();
    ASSERT_TRUE(first);
    const GLuint old = glCreateProgram();
    const auto entry = ffglqs::ProgramCache::Insert(address, key, old);
    ASSERT_TRUE(entry);
    EXPECT_EQ(ffglqs::ProgramCache::Acquire(address, key), entry) << "not found in its own context";
    ffglqs::ProgramCache::Drop(entry);
    first.reset();

    auto second = qgtest::MakeCurrentContext();
    ASSERT_TRUE(second);
    // A fresh context hands out the same first name: the stale entry's
    // program name is a program again, but not ours.
    const GLuint current = glCreateProgram();
    EXPECT_EQ(ffglqs::ProgramCache::Acquire(address, key), nullptr)
        << "program " << old << " of the destroyed context was handed out (the new one is " << current << ")";
    ffglqs::ProgramCache::Drop(entry);
    EXPECT_TRUE(glIsProgram(current));
    glDeleteProgram(current);
}

// Two contexts made and destroyed in turn, through the binary interface: an
// instance left behind in the first must not lend the second its programs or
// shared targets, and the second's pictures are those of the first.
TEST_F(RecreatedContextTest, AnInstanceInTheNextContextBuildsItsOwnProgramsAndDrawsTheSamePicture)
{
    constexpr int kWidth = 40, kHeight = 24;
    ffglhost::PluginHost host{&plugMain};
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
    std::string error;
    auto draw = [&](void* instance, const qgtest::HostPicture& picture, ffglhost::RgbaImage* out) {
        glBindFramebuffer(GL_FRAMEBUFFER, picture.target.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        bool drawn = true;
        for (int frame = 0; frame < 2; ++frame)
            drawn = host.SetTime(instance, 1.0 + frame / 60.0).Succeeded() &&
                    host.Process(instance, &picture.input.record, picture.target.framebuffer).Succeeded() && drawn;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return drawn && glGetError() == GL_NO_ERROR && picture.target.ReadRgba8(out);
    };
    // Render_Scale "50%": the picture also goes through a shared target.
    auto halfScale = [&](void* instance) {
        return host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter("Render_Scale")), 3.0f)
            .Succeeded();
    };

    auto first = qgtest::MakeCurrentContext();
    ASSERT_TRUE(first);
    void* const firstAddress = first->NativeHandle();
    qgtest::HostPicture firstPicture;
    ASSERT_TRUE(firstPicture.Create(kWidth, kHeight, &error)) << error;
    const ffglhost::LiveGlObjects emptyFirst = ffglhost::LiveGlObjects::Count();
    void* left = host.Instantiate(viewport).Pointer();
    ASSERT_NE(left, nullptr);
    const int programsPerInstance = ffglhost::LiveGlObjects::Count().programs - emptyFirst.programs;
    ASSERT_TRUE(halfScale(left));
    ffglhost::RgbaImage expected;
    ASSERT_TRUE(draw(left, firstPicture, &expected));
    // A switch begins the compile of a program variant, which is still in
    // flight when the context goes: its names must not be deleted elsewhere.
    ASSERT_TRUE(host.SetParameter(left, static_cast<FFUInt32>(host.FindParameter("Studio_3D")), 1.0f).Succeeded());
    glBindFramebuffer(GL_FRAMEBUFFER, firstPicture.target.framebuffer);
    ASSERT_TRUE(host.Process(left, &firstPicture.input.record, firstPicture.target.framebuffer).Succeeded());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The host lets its context go with the instance still alive.
    first.reset();

    auto second = qgtest::MakeCurrentContext();
    ASSERT_TRUE(second);
    std::printf("[          ] the second context %s the first one's address\n",
                second->NativeHandle() == firstAddress ? "got" : "did not get");
    qgtest::HostPicture secondPicture;
    ASSERT_TRUE(secondPicture.Create(kWidth, kHeight, &error)) << error;
    const ffglhost::LiveGlObjects emptySecond = ffglhost::LiveGlObjects::Count();
    void* fresh = host.Instantiate(viewport).Pointer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(ffglhost::LiveGlObjects::Count().programs - emptySecond.programs, programsPerInstance)
        << "the instance in the second context did not build all of its programs";
    ASSERT_TRUE(halfScale(fresh));
    ffglhost::RgbaImage drawn;
    ASSERT_TRUE(draw(fresh, secondPicture, &drawn));
    EXPECT_LE(qgtest::MaxChannelDifference(drawn, expected), 1) << qgtest::DescribeDifferences(drawn, expected, 1);
    EXPECT_TRUE(host.Deinstantiate(fresh).Succeeded());
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(emptySecond, ffglhost::LiveGlObjects::Count()), "");

    // The left instance's programs and shared target, deleted at last in a
    // context where they never lived, delete nothing there.
    secondPicture.Release();
    const ffglhost::LiveGlObjects beforeLeft = ffglhost::LiveGlObjects::Count();
    EXPECT_TRUE(host.Deinstantiate(left).Succeeded());
    EXPECT_EQ(ffglhost::LiveGlObjects::Count().programs, beforeLeft.programs);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    second.reset();
}

} // namespace
