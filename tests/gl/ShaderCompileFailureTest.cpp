// A shader that does not compile or link is reported on standard output with
// its stage named and the driver's log, and leaves no GL object behind; an
// effect whose program fails cannot be set up.
#include "host/GlStateSnapshot.h"

#include "ffgl/FFGLTypes.h"
#include "platform/GlLoader.h"
#include "plugin/Effect.h"
#include "plugin/ProgramCache.h"
#include "plugin/ShaderProgram.h"

#include "host/LiveGlObjects.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ffglhost::LiveGlObjects;

// Feeds deliberately broken shader texts to ShaderProgram::Compile and to an effect's SetupGl,
// then checks the result, the captured standard output and what is left in GL. Leftovers are
// judged by comparing counts taken before and after, so objects and cache entries that already
// existed do not matter. A failure to load the GL entry points in SetUp is fatal, and GoogleTest
// then skips the test body.
class ShaderCompileFailureTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }
};

const char* const kVertex = "#version 410 core\n"
                            "layout(location = 0) in vec4 vPosition;\n"
                            "void main() { gl_Position = vPosition; }\n";
// Valid on its own, so in the cases that break the vertex or geometry text the error can come from
// that stage alone.
const char* const kFragment = "#version 410 core\n"
                              "out vec4 c;\n"
                              "void main() { c = vec4(1.0); }\n";

// An empty geometry text means the program has no geometry stage.
struct FailureCase {
    const char* what;
    const char* vertex;
    const char* geometry;
    const char* fragment;
    const char* expectedPrefix;
};

const FailureCase kFailureCases[] = {
    {"broken fragment", kVertex, "",
     "#version 410 core\nout vec4 c;\nvoid main() { c = notDeclaredAnywhere; }\n", "Fragment Shader error: "},
    {"broken vertex", "#version 410 core\nvoid main() { gl_Position = vec4(1.0) * ; }\n", "", kFragment,
     "Vertex Shader error: "},
    {"broken geometry", kVertex,
     "#version 410 core\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { EmitVertex(1); }\n",
     kFragment, "Geometry Shader error: "},
    // Each stage compiles; the function is declared but never defined.
    {"link failure", kVertex, "",
     "#version 410 core\nout vec4 c;\nvec4 definedNowhere();\nvoid main() { c = definedNowhere(); }\n",
     "Fragment Shader error: "},
};

TEST_F(ShaderCompileFailureTest, EachFailureIsReportedOnceWithItsStageAndLeavesNothing)
{
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        // Taken inside the loop, so each case is measured against its own starting point.
        const std::size_t entries = ffglqs::ProgramCache::EntryCount();
        const LiveGlObjects before = LiveGlObjects::Count();

        ffglqs::ShaderProgram program;
        ::testing::internal::CaptureStdout();
        const bool compiled = program.Compile(c.vertex, c.geometry, c.fragment);
        // Capturing ends before the checks below, so GoogleTest's own failure messages cannot end
        // up in the text under test.
        const std::string out = ::testing::internal::GetCapturedStdout();

        EXPECT_FALSE(compiled);
        EXPECT_EQ(program.Name(), 0u);
        // With a start position of 0, rfind can match only at the very beginning, so 0 means the
        // report starts with the prefix.
        EXPECT_EQ(out.rfind(c.expectedPrefix, 0), 0u) << "report: " << out;
        // The extra 1 is the closing newline. The 23 characters of "Fragment Shader error: " need
        // a report of at least 25, which leaves one or more for the log.
        EXPECT_GT(out.size(), std::string(c.expectedPrefix).size() + 1) << "the driver's log is missing";
        EXPECT_TRUE(!out.empty() && out.back() == '\n');
        // The search starts behind the expected prefix, so a hit is a second report, whichever
        // stage it names.
        EXPECT_EQ(out.find(" Shader error: ", std::string(c.expectedPrefix).size()), std::string::npos)
            << "more than one report: " << out;
        EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
        EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries);
        program.Release();
    }
}

TEST_F(ShaderCompileFailureTest, MissingTextsFailAtOnceWithoutAReport)
{
    const struct {
        const char* vertex;
        const char* fragment;
    } cases[] = {{kVertex, ""}, {"", kFragment}};
    for (const auto& c : cases) {
        const LiveGlObjects before = LiveGlObjects::Count();
        ffglqs::ShaderProgram program;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(program.Compile(c.vertex, "", c.fragment));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
    }
}

// The body uses inputTexture, i_uv and fragColor without declaring them, so it compiles only with
// the declarations the effect base puts around it.
class BodyEffect : public ffglqs::Effect {
public:
    explicit BodyEffect(const char* body) { SetFragmentBody(body); }
};

// Set-up of an effect whose program fails must fail and undo everything; the
// working body is the control that shows the counting sees what set-up makes.
TEST_F(ShaderCompileFailureTest, EffectSetupFailsWithNothingLeftBehind)
{
    // The two bodies differ only in the factor brokenName, so a different outcome comes from that
    // undeclared name.
    const struct {
        const char* body;
        bool works;
    } cases[] = {
        {"void main() { fragColor = texture(inputTexture, i_uv); }\n", true},
        {"void main() { fragColor = texture(inputTexture, i_uv) * brokenName; }\n", false},
    };
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Counted before the effect is constructed, so objects made by its constructor would show
        // up as well.
        const LiveGlObjects before = LiveGlObjects::Count();
        const ffglhost::GlStateSnapshot state = ffglhost::GlStateSnapshot::Capture();
        auto effect = std::make_unique<BodyEffect>(c.body);

        ::testing::internal::CaptureStdout();
        const FFResult result = effect->SetupGl(viewport);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(state, ffglhost::GlStateSnapshot::Capture()), "");

        if (c.works) {
            EXPECT_EQ(result, ffgl::kSuccess);
            EXPECT_EQ(out, "");
            EXPECT_NE(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
            effect->ReleaseGl();
        } else {
            EXPECT_EQ(result, ffgl::kFailure);
            EXPECT_EQ(out.rfind("Fragment Shader error: ", 0), 0u) << out;
            EXPECT_EQ(effect->EffectProgram().Name(), 0u);
        }
        // Only the working case has called ReleaseGl by now; after a failure, SetupGl itself must
        // have removed what it made.
        EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
        effect->ReleaseGl(); // safe a second time
        EXPECT_EQ(LiveGlObjects::Change(before, LiveGlObjects::Count()), "");
    }
}

} // namespace
