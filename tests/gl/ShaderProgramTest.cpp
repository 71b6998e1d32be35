// ShaderProgram and the process-wide program cache on the real driver.
#include "host/GlContext.h"
#include "platform/GlLoader.h"
#include "gl/GlScopes.h"
#include "plugin/ProgramCache.h"
#include "plugin/ShaderProgram.h"

#include "support/FloatTarget.h"
#include "host/LiveGlObjects.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ffglqs::ProgramCache::EntryCount;
using ffglqs::ShaderProgram;

// Position at attribute 0 as FloatTarget's quad feeds it.
const char* const kVertex = R"(#version 410 core
layout(location = 0) in vec4 position;
void main() { gl_Position = position; }
)";

// Spreads the five uniforms over three pixel columns so that one draw shows them all. Pixel
// centres lie at x = 0.5, 1.5 and 2.5, which int() cuts to columns 0, 1 and 2. Since each uniform
// feeds the output, the linker cannot drop it.
const char* const kUniformFragment = R"(#version 410 core
uniform float f;
uniform vec2 v2;
uniform vec3 v3;
uniform vec4 v4;
uniform int i;
out vec4 fragColor;
void main()
{
    int column = int(gl_FragCoord.x);
    if (column == 0) fragColor = vec4(f, v2, float(i));
    else if (column == 1) fragColor = vec4(v3, 0.0);
    else fragColor = v4;
}
)";

// Passes each triangle through unchanged; it serves to make a program that differs from the one
// without a geometry stage.
const char* const kGeometry = R"(#version 410 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int k = 0; k < 3; ++k) { gl_Position = gl_in[k].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";

class ShaderProgramTest : public qgtest::GlTest {
protected:
    // The entry points are loaded after the base set-up. The assertion is fatal, so a failed load
    // keeps the test body from calling GL functions that are not there.
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }
};

TEST_F(ShaderProgramTest, SettersReachTheBoundProgram)
{
    ShaderProgram program;
    ASSERT_TRUE(program.Compile(kVertex, "", kUniformFragment));
    qgtest::FloatTarget target;
    // One pixel for each column the fragment text tells apart.
    ASSERT_TRUE(target.Create(3, 1));
    {
        // The target and the program stay bound for the setters and the draw, and both scopes end
        // at the closing brace, before the texels are read back.
        qgtest::FloatTarget::Bind bound(target);
        gl::ScopedProgramBinding use(program.Name());
        program.SetFloat("f", 0.25f);
        program.SetVec2("v2", -1.5f, 2.0f);
        program.SetInt("i", 7);
        program.SetVec3("v3", 3.0f, 4.0f, 5.0f);
        program.SetVec4("v4", 0.125f, 0.5f, 6.0f, -2.0f);
        program.SetFloat("notInTheProgram", 1.0f); // ignored
        qgtest::DrawFullscreenQuad();
    }
    // One row per column, in the order the fragment text packs them: column 0 is f, v2.x, v2.y and
    // i, so 0.25, -1.5, 2 and 7.
    const std::vector<float> expected[] = {{0.25f, -1.5f, 2.0f, 7.0f}, {3.0f, 4.0f, 5.0f, 0.0f},
                                           {0.125f, 0.5f, 6.0f, -2.0f}};
    for (int x = 0; x < 3; ++x) {
        const std::vector<float> texel = target.ReadTexel(x, 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(texel[k], expected[x][k], 1e-6f) << "column " << x << " channel " << k;
        }
    }
    target.Release();
    program.Release();
}

TEST_F(ShaderProgramTest, EachUniformNameIsAskedOnce)
{
    ShaderProgram program;
    ASSERT_TRUE(program.Compile(kVertex, "", kUniformFragment));
    // The counter is shared by all ShaderProgram objects, so only its growth from here on is
    // meaningful.
    const std::int64_t before = ShaderProgram::UniformLookupCount();
    const GLint f = program.Location("f");
    EXPECT_GE(f, 0);
    EXPECT_EQ(program.Location("unused"), -1);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(program.Location("f"), f);
        EXPECT_EQ(program.Location("unused"), -1);
        program.SetFloat("unused", 1.0f);
    }
    // "f" and "unused" cost one lookup each. The fifteen further calls in the loop add none, so a
    // missing name must be remembered too, and SetFloat must use the same memory as Location.
    EXPECT_EQ(ShaderProgram::UniformLookupCount() - before, 2);

    // A new compile forgets the remembered locations.
    ASSERT_TRUE(program.Compile(kVertex, "", std::string(kUniformFragment) + "\n"));
    // Asks GL directly, which bypasses the counter, and shows that the location belongs to the new
    // program and was not carried over from the old one.
    EXPECT_EQ(program.Location("f"), glGetUniformLocation(program.Name(), "f"));
    // The added newline changed only the text, yet "f" had to be looked up again: 2 + 1 = 3.
    EXPECT_EQ(ShaderProgram::UniformLookupCount() - before, 3);
    program.Release();
}

TEST_F(ShaderProgramTest, CompileAndLinkErrorsAreReportedWithTheStageNamed)
{
    const std::string good = kUniformFragment;
    struct Case {
        const char* label;
        std::string vertex, geometry, fragment;
        const char* prefix;
    };
    const Case cases[] = {
        {"vertex", "#version 410 core\nvoid main() { gl_Position = undefinedThing; }\n", "", good,
         "Vertex Shader error: "},
        {"geometry", kVertex, "#version 410 core\nlayout(triangles) in;\nvoid main() { nonsense; }\n", good,
         "Geometry Shader error: "},
        {"fragment", kVertex, "", "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1) + ; }\n",
         "Fragment Shader error: "},
        // Every stage compiles, but the fragment stage has no main.
        {"link", kVertex, "", "#version 410 core\nout vec4 c;\nvoid helper() { c = vec4(1.0); }\n",
         "Fragment Shader error: "},
    };
    for (const Case& c : cases) {
        // Both baselines are taken per case, before Compile can create shader objects or a cache
        // entry.
        const ffglhost::LiveGlObjects objectsBefore = ffglhost::LiveGlObjects::Count();
        const std::size_t entriesBefore = EntryCount();
        ShaderProgram program;
        ::testing::internal::CaptureStdout();
        const bool compiled = program.Compile(c.vertex, c.geometry, c.fragment);
        const std::string report = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(compiled) << c.label;
        EXPECT_EQ(report.rfind(c.prefix, 0), 0u) << c.label << ": " << report;
        EXPECT_GT(report.size(), std::string(c.prefix).size() + 1) << c.label << ": the driver's log is missing";
        // Fatal on purpose: calling back() on an empty string in the next check would be
        // undefined.
        ASSERT_FALSE(report.empty()) << c.label;
        EXPECT_EQ(report.back(), '\n') << c.label;
        EXPECT_EQ(program.Name(), 0u) << c.label;
        EXPECT_EQ(EntryCount(), entriesBefore) << c.label;
        EXPECT_EQ(ffglhost::LiveGlObjects::Change(objectsBefore, ffglhost::LiveGlObjects::Count()), "") << c.label;
        // Reading the error also clears it, so an error raised by one case is not blamed on the
        // next.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.label;
    }
}

TEST_F(ShaderProgramTest, MissingTextsFailAtOnceWithoutAReport)
{
    struct Case {
        const char* vertex;
        const char* fragment;
    };
    // Covers a missing vertex text, a missing fragment text and both missing. No varyings are set
    // here; with varyings, a program without a fragment text is allowed, as the transform feedback
    // test shows.
    for (const Case& c : {Case{"", kUniformFragment}, Case{kVertex, ""}, Case{"", ""}}) {
        ShaderProgram program;
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(program.Compile(c.vertex, "", c.fragment));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(program.Name(), 0u);
    }
}

TEST_F(ShaderProgramTest, ProgramsOfEqualTextsAreSharedUntilTheLastRelease)
{
    const ffglhost::LiveGlObjects objectsBefore = ffglhost::LiveGlObjects::Count();
    const std::size_t entriesBefore = EntryCount();
    ShaderProgram first, second, other;
    ASSERT_TRUE(first.Compile(kVertex, kGeometry, kUniformFragment));
    ASSERT_TRUE(second.Compile(kVertex, kGeometry, kUniformFragment));
    ASSERT_TRUE(other.Compile(kVertex, "", kUniformFragment)); // no geometry stage: another program
    EXPECT_EQ(first.Name(), second.Name());
    EXPECT_NE(first.Name(), other.Name());
    // Three compiles add two entries, because first and second have equal texts and share one.
    EXPECT_EQ(EntryCount(), entriesBefore + 2);
    // The stage objects are gone once linked; only the programs stay.
    const ffglhost::LiveGlObjects withPrograms = ffglhost::LiveGlObjects::Count();
    EXPECT_EQ(withPrograms.programs - objectsBefore.programs, 2);
    EXPECT_EQ(withPrograms.shaders, objectsBefore.shaders);

    // Kept in a variable because Name() turns to 0 on release, while the GL program must still be
    // checked afterwards.
    const GLuint shared = first.Name();
    first.Release();
    // The repeated call must not count as another release, or the program would vanish while
    // second still uses it.
    first.Release(); // harmless
    EXPECT_EQ(first.Name(), 0u);
    EXPECT_TRUE(glIsProgram(shared)) << "the second user still holds it";
    EXPECT_EQ(EntryCount(), entriesBefore + 2);

    second.Release();
    // GL puts off deleting a program that is in use. This test never binds it, so the last release
    // makes the name invalid at once.
    EXPECT_FALSE(glIsProgram(shared));
    other.Release();
    EXPECT_EQ(EntryCount(), entriesBefore);
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(objectsBefore, ffglhost::LiveGlObjects::Count()), "");
}

TEST_F(ShaderProgramTest, AnEntryWhoseProgramWasDeletedElsewhereIsNotReused)
{
    ShaderProgram first;
    ASSERT_TRUE(first.Compile(kVertex, "", kUniformFragment));
    // Deletes the program behind the cache's back, leaving an entry that names a dead program.
    glDeleteProgram(first.Name());
    ShaderProgram second;
    ASSERT_TRUE(second.Compile(kVertex, "", kUniformFragment));
    // Checks that the program is alive rather than that its name differs, since the driver may
    // hand out the freed name again.
    EXPECT_TRUE(glIsProgram(second.Name()));
    second.Release();
    // The program first was compiled with is already deleted, and releasing it must still raise no
    // GL error.
    first.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, EntriesAreReusedOnlyInTheContextThatMadeThem)
{
    std::string error;
    auto otherContext = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_NE(otherContext, nullptr) << error;

    const std::size_t entriesBefore = EntryCount();
    ShaderProgram here;
    ASSERT_TRUE(here.Compile(kVertex, "", kUniformFragment));

    ASSERT_TRUE(otherContext->MakeCurrent());
    ShaderProgram there;
    ASSERT_TRUE(there.Compile(kVertex, "", kUniformFragment));
    // The texts are equal, so a second entry can come only from the cache telling contexts apart.
    // Names alone could not do that, as two contexts may use the same number for different
    // programs.
    EXPECT_EQ(EntryCount(), entriesBefore + 2) << "a program of another context was taken";
    EXPECT_TRUE(glIsProgram(there.Name()));
    there.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // glIsProgram answers for the current context, so the shared one must be current again before
    // here is checked and released.
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    EXPECT_TRUE(glIsProgram(here.Name())) << "releasing in the other context touched this one";
    here.Release();
    EXPECT_EQ(EntryCount(), entriesBefore);
}

TEST_F(ShaderProgramTest, VaryingsAreCapturedByTransformFeedback)
{
    const char* vertex = R"(#version 410 core
out float doubled;
out vec2 pair;
void main()
{
    doubled = float(gl_VertexID) * 2.0;
    pair = vec2(gl_VertexID, -gl_VertexID);
    gl_Position = vec4(0.0);
}
)";
    ShaderProgram capture;
    // Varyings take effect when a program is linked, so they must be set before Compile.
    capture.SetVaryings({"doubled", "pair"});
    ASSERT_TRUE(capture.Compile(vertex, "", ""));

    // The same vertex text without varyings is another program.
    ShaderProgram plain;
    EXPECT_FALSE(plain.Compile(vertex, "", "")) << "no fragment text and no varyings";
    ShaderProgram reordered;
    reordered.SetVaryings({"pair", "doubled"});
    ASSERT_TRUE(reordered.Compile(vertex, "", ""));
    // The order decides where each value lands in the buffer, so programs with the same varyings
    // in another order must not be shared.
    EXPECT_NE(reordered.Name(), capture.Name());

    GLuint vertexArray = 0, buffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    // Room for 4 vertices of 3 floats each, 48 bytes: one for doubled and two for pair.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 4 * 3 * sizeof(float), nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    // Drawing needs a complete framebuffer even when nothing is rasterised.
    qgtest::FloatTarget target;
    ASSERT_TRUE(target.Create(1, 1));
    glEnable(GL_RASTERIZER_DISCARD);
    {
        qgtest::FloatTarget::Bind bound(target);
        gl::ScopedProgramBinding use(capture.Name());
        // The vertex text reads only gl_VertexID, so the array has no attributes, but a core
        // profile still needs one bound to draw.
        gl::ScopedVertexArrayBinding array(vertexArray);
        glBeginTransformFeedback(GL_POINTS);
        glDrawArrays(GL_POINTS, 0, 4);
        glEndTransformFeedback();
    }
    glDisable(GL_RASTERIZER_DISCARD);
    float captured[12] = {};
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof captured, captured);
    // The varyings are interleaved in the order they were set, three floats per vertex. Vertex 3
    // fills elements 9 to 11 with 6, 3 and -3; integers this small are exact in a float, so plain
    // equality will do.
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(captured[3 * v + 0], 2.0f * v) << "vertex " << v;
        EXPECT_EQ(captured[3 * v + 1], static_cast<float>(v)) << "vertex " << v;
        EXPECT_EQ(captured[3 * v + 2], -static_cast<float>(v)) << "vertex " << v;
    }
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    target.Release();
    reordered.Release();
    capture.Release();
}

} // namespace
