// The process-wide program cache on the real driver: through the built
// plugin's binary interface (live GL objects counted per context) and
// through ShaderProgram directly.
#include "host/GlContext.h"
#include "host/HostTextures.h"

#include "platform/GlLoader.h"
#include "plugin/ProgramCache.h"
#include "plugin/ShaderProgram.h"

#include "host/LiveGlObjects.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ffglhost::HeadlessGlContext;
using ffglhost::HostFramebuffer;
using ffglhost::InputTexture;
using ffglhost::RgbaImage;
using ffglhost::LiveGlObjects;

// The 24 x 12 picture is smaller than the 32 x 16 that Create passes with it, so the frames are
// drawn from a padded input.
constexpr int kWidth = 24;
constexpr int kHeight = 12;

// What a host keeps per GL context: its input texture and framebuffer.
struct ContextScene {
    // Framebuffer objects are never shared between GL contexts, so a test that opens a second
    // context needs a second scene, made while that context is current.
    InputTexture input;
    HostFramebuffer target;

    // Stops at the first failure, so target is not created when input fails. The error text is
    // dropped; callers see only false.
    bool Create()
    {
        std::string error;
        return input.Create(qgtest::MakeTestPicture(kWidth, kHeight), 32, 16, nullptr, &error) &&
               target.Create(kWidth, kHeight, &error);
    }
    // Needs the context that Create ran in to be current: GL names are plain numbers and could
    // belong to other objects elsewhere.
    void Release()
    {
        input.Release();
        target.Release();
    }
};

class ProgramCacheThroughPluginTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        std::string error;
        ASSERT_TRUE(session_.Open(&error)) << error;
        // Borrowed from session_, and set only once Open has succeeded, so TearDown can use null
        // to mean there is nothing to shut down.
        host_ = session_.host.get();
        ASSERT_TRUE(scene_.Create());
    }

    void TearDown() override
    {
        if (host_) {
            EXPECT_EQ(session_.check.Report(), "");
            host_->Deinitialise();
        }
        // A test that stops at a failed ASSERT can leave another context current, or none. The
        // names in scene_ belong to the shared context, so it comes back before they are released.
        ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
        scene_.Release();
        qgtest::GlTest::TearDown();
    }

    // Creates the instance in whichever context is current, which decides whose programs it uses.
    // Callers check the result for null.
    void* Instantiate()
    {
        glViewport(0, 0, kWidth, kHeight);
        return host_->Instantiate(FFGLViewportStruct{0, 0, kWidth, kHeight}).Pointer();
    }

    // The scene must belong to the current context. A failed frame is recorded without ending the
    // test, so the returned image may not hold a picture.
    RgbaImage Draw(void* instance, const ContextScene& scene)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, scene.target.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        RgbaImage out;
        EXPECT_TRUE(session_.DrawFrame(instance, scene.input, scene.target, &out));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return out;
    }

    qgtest::PluginSession session_;
    ffglhost::PluginHost* host_ = nullptr;
    ContextScene scene_;
};

TEST_F(ProgramCacheThroughPluginTest, InstancesOfOneContextShareProgramsUntilTheLastIsDeleted)
{
    // Counted after SetUp made scene_, so the scene's own texture and framebuffer cancel out of
    // every difference below.
    const LiveGlObjects baseline = LiveGlObjects::Count();
    void* first = Instantiate();
    ASSERT_NE(first, nullptr);
    const LiveGlObjects withFirst = LiveGlObjects::Count();
    const int programsPerInstance = withFirst.programs - baseline.programs;
    EXPECT_GT(programsPerInstance, 0);
    EXPECT_EQ(withFirst.shaders, baseline.shaders) << "shader objects must go once the program is linked";

    void* second = Instantiate();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LiveGlObjects::Count().programs, withFirst.programs) << "the second instance compiled again";
    const RgbaImage before = Draw(second, scene_);
    // Programs made on first use by that frame belong to the second alone.
    const int withBothAfterAFrame = LiveGlObjects::Count().programs;

    // The second instance still holds the shared programs, so deleting the first must leave the
    // count where it was after the frame, not at the lower figure from before it.
    ASSERT_TRUE(host_->Deinstantiate(first).Succeeded());
    EXPECT_EQ(LiveGlObjects::Count().programs, withBothAfterAFrame) << "the shared programs died with the first user";
    EXPECT_LE(qgtest::MaxChannelDifference(Draw(second, scene_), before), 1);

    ASSERT_TRUE(host_->Deinstantiate(second).Succeeded());
    EXPECT_EQ(LiveGlObjects::Change(baseline, LiveGlObjects::Count()), "") << "objects left after the last instance";
}

TEST_F(ProgramCacheThroughPluginTest, ContextsNeverShareAProgram)
{
    const LiveGlObjects baselineA = LiveGlObjects::Count();
    void* inA = Instantiate();
    ASSERT_NE(inA, nullptr);
    const int programsPerInstance = LiveGlObjects::Count().programs - baselineA.programs;
    // Reference picture for both later comparisons: the one drawn in the second context, and the
    // one drawn here again after that context is gone.
    const RgbaImage drawnInA = Draw(inA, scene_);

    std::string error;
    auto contextB = HeadlessGlContext::Create(&error);
    ASSERT_TRUE(contextB) << error;
    ASSERT_TRUE(contextB->MakeCurrent());
    ContextScene sceneB;
    ASSERT_TRUE(sceneB.Create());
    const LiveGlObjects baselineB = LiveGlObjects::Count();
    void* inB = Instantiate();
    ASSERT_NE(inB, nullptr);
    // inA is still alive with the same shader texts, so a cache that looked at the texts alone
    // would add fewer programs here, or none.
    EXPECT_EQ(LiveGlObjects::Count().programs - baselineB.programs, programsPerInstance)
        << "an instance in a second context must compile its own programs";
    EXPECT_LE(qgtest::MaxChannelDifference(Draw(inB, sceneB), drawnInA), 1);
    // Deleted while its own context is current, since GL deletes act on the current context.
    // sceneB follows for the same reason, before contextB goes.
    ASSERT_TRUE(host_->Deinstantiate(inB).Succeeded());
    EXPECT_EQ(LiveGlObjects::Change(baselineB, LiveGlObjects::Count()), "");
    sceneB.Release();

    // Back in the first context, its instance is untouched by all of that.
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    contextB.reset();
    EXPECT_LE(qgtest::MaxChannelDifference(Draw(inA, scene_), drawnInA), 1);
    ASSERT_TRUE(host_->Deinstantiate(inA).Succeeded());
    EXPECT_EQ(LiveGlObjects::Change(baselineA, LiveGlObjects::Count()), "");
}

// ShaderProgram and the cache as compiled into the test binary.
class ShaderProgramCacheTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        // ShaderProgram makes GL calls from the test binary itself, so the entry points have to be
        // loaded before any test compiles.
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }
};

const std::string kVertex = "#version 410 core\n"
                            "layout(location = 0) in vec4 vPosition;\n"
                            "void main() { gl_Position = vPosition; }\n";

// Texts no other test compiles, so the cache holds nothing for them yet.
std::string UniqueFragment(const char* tag)
{
    // The tag sits in a GLSL comment: it changes the text but not the program. The output uses
    // level, so the uniform stays active and has a location.
    return std::string("#version 410 core\n// ") + tag +
           "\nuniform float level;\nout vec4 c;\nvoid main() { c = vec4(level); }\n";
}

TEST_F(ShaderProgramCacheTest, SameTextsCompileOnceAndLiveUntilTheLastRelease)
{
    const std::string fragment = UniqueFragment("shared once");
    // The cache spans the process and may already hold entries, so the checks compare with this
    // count instead of zero.
    const std::size_t entries = ffglqs::ProgramCache::EntryCount();
    const LiveGlObjects baseline = LiveGlObjects::Count();

    ffglqs::ShaderProgram first, second;
    ASSERT_TRUE(first.Compile(kVertex, "", fragment));
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries + 1);
    ASSERT_TRUE(second.Compile(kVertex, "", fragment));
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries + 1);
    EXPECT_EQ(second.Name(), first.Name());
    EXPECT_EQ(LiveGlObjects::Change(baseline, LiveGlObjects::Count()), "programs +1");

    // Kept because Release sets Name() back to 0, and the GL object still has to be checked
    // afterwards.
    const GLuint name = first.Name();
    first.Release();
    EXPECT_EQ(first.Name(), 0u);
    EXPECT_TRUE(glIsProgram(name));
    EXPECT_EQ(second.Name(), name);
    EXPECT_GE(second.Location("level"), 0);

    second.Release();
    // GL only marks a program for deletion while it is in use; here none is bound, so the name
    // stops being a program at once.
    EXPECT_FALSE(glIsProgram(name));
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries);
    EXPECT_EQ(LiveGlObjects::Change(baseline, LiveGlObjects::Count()), "");
    second.Release(); // twice is harmless
}

TEST_F(ShaderProgramCacheTest, EachContextGetsItsOwnEntry)
{
    const std::string fragment = UniqueFragment("two contexts");
    const std::size_t entries = ffglqs::ProgramCache::EntryCount();
    ffglqs::ShaderProgram inA, inB;
    ASSERT_TRUE(inA.Compile(kVertex, "", fragment));

    std::string error;
    auto contextB = HeadlessGlContext::Create(&error);
    ASSERT_TRUE(contextB) << error;
    ASSERT_TRUE(contextB->MakeCurrent());
    const int programsInB = LiveGlObjects::Count().programs;
    ASSERT_TRUE(inB.Compile(kVertex, "", fragment));
    // One entry per context for identical texts: inA's and inB's. Releasing inB takes the count
    // from entries + 2 to entries + 1.
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries + 2);
    EXPECT_TRUE(glIsProgram(inB.Name()));
    EXPECT_EQ(LiveGlObjects::Count().programs, programsInB + 1);
    inB.Release();
    EXPECT_EQ(LiveGlObjects::Count().programs, programsInB);
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries + 1);

    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    contextB.reset();
    // Separate contexts can hand out the same number, so a delete issued in the wrong one could
    // have hit this program.
    EXPECT_TRUE(glIsProgram(inA.Name())) << "releasing in one context touched the other's program";
    inA.Release();
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries);
}

TEST_F(ShaderProgramCacheTest, EveryUniformNameIsAskedFromGlOnce)
{
    ffglqs::ShaderProgram program;
    ASSERT_TRUE(program.Compile(kVertex, "", UniqueFragment("locations")));
    glUseProgram(program.Name());
    struct Case {
        const char* name;
        bool used;
    };
    // The second name has no uniform, so its location is negative. That answer must be remembered
    // too: treating -1 as not yet asked would query GL every frame.
    for (const Case c : {Case{"level", true}, Case{"notInTheProgram", false}}) {
        SCOPED_TRACE(c.name);
        // The counter is static and covers all programs, hence the relative check. The first
        // Location adds one; the six calls in the loop, three Location and three SetFloat, add
        // none.
        const std::int64_t asked = ffglqs::ShaderProgram::UniformLookupCount();
        const GLint location = program.Location(c.name);
        EXPECT_EQ(location >= 0, c.used);
        EXPECT_EQ(ffglqs::ShaderProgram::UniformLookupCount(), asked + 1);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(program.Location(c.name), location);
            program.SetFloat(c.name, 0.5f);
        }
        EXPECT_EQ(ffglqs::ShaderProgram::UniformLookupCount(), asked + 1) << "asked again";
    }
    // Unbound first, so that Release can delete the program immediately.
    glUseProgram(0);
    program.Release();
}

} // namespace
