// The GPU model's recorder on draws of known size: a full-screen quad, half
// of it, a clear and a blit into targets whose formats are known, and
// nothing outside a recording.
#include "gpumodel/DrawRecorder.h"
#include "gpumodel/FrameWorkModel.h"

#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostGlLoader.h"
#include "support/BenchFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Positions come from gl_VertexID, so no vertex buffer is needed. Vertices 0 to 2 are the
// lower-right triangle and 3 to 5 the upper-left one: a count of 6 covers the viewport, a count of
// 3 half of it.
const char* const kVertex = R"GLSL(#version 410 core
out vec2 uv;
void main() {
    vec2 p[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
    uv = p[gl_VertexID] * 0.5 + 0.5;
}
)GLSL";

// The work expected at the end is set here: one texture call is one filtered read, and scaling its
// vec4 by 0.5 is four multiplies.
const char* const kFragment = R"GLSL(#version 410 core
in vec2 uv;
out vec4 o;
uniform sampler2D picture;
void main() { o = texture(picture, uv) * 0.5; }
)GLSL";

// Only size and format matter, so the storage is left unfilled. The linear minifying filter is
// needed because GL's default one expects mipmaps, and with level 0 alone the texture would be
// incomplete.
GLuint Texture(GLenum format, int width, int height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Leaves the new framebuffer bound for both reading and drawing, so callers must bind the one they
// want before they draw.
GLuint Framebuffer(GLuint texture)
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return name;
}

TEST(DrawRecorder, RecordsDrawsClearsAndBlitsOfKnownSize)
{
    std::string error;
    const std::unique_ptr<ffglhost::HeadlessGlContext> context = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(context && context->MakeCurrent()) << error;
    ASSERT_TRUE(ffglhost::LoadHostGlEntryPoints(&error)) << error;
    // Comes ahead of LinkProgram; the first record is later expected to hold the program's
    // fragment source.
    qggpu::WatchPrograms();

    // The three textures differ in size, so a record that took its numbers from the wrong one
    // fails the checks below.
    const GLuint picture = Texture(GL_RGBA8, 16, 8);
    const GLuint target = Texture(GL_RGBA16F, 64, 32);
    const GLuint small = Texture(GL_RGBA8, 32, 16);
    const GLuint targetFramebuffer = Framebuffer(target);
    const GLuint smallFramebuffer = Framebuffer(small);
    const GLuint program = qgbench::LinkProgram(kVertex, kFragment);
    ASSERT_NE(program, 0u);
    // A core profile draws only with a vertex array bound, even when the shader reads no
    // attributes.
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    // The viewport equals the target's size, so the quad yields 64 * 32 = 2048 fragments.
    glViewport(0, 0, 64, 32);

    glDrawArrays(GL_TRIANGLES, 0, 6); // outside a recording: not seen
    qggpu::StartRecording();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const GLfloat zero[4] = {0, 0, 0, 0};
    glClearBufferfv(GL_COLOR, 0, zero);
    // With the target's writes masked off, a draw and a clear write nothing.
    glColorMaski(0, GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glClearBufferfv(GL_COLOR, 0, zero);
    // The mask belongs to the context, not to the framebuffer, so it would otherwise stay in force
    // after the next bind.
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Reading and drawing are bound apart because GL_FRAMEBUFFER would set both to the same
    // framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targetFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, smallFramebuffer);
    glBlitFramebuffer(0, 0, 64, 32, 0, 0, 32, 16, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    const std::vector<qggpu::DrawRecord> records = qggpu::StopRecording();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The draw just above came after the stop, so a second stop has nothing to hand over.
    EXPECT_TRUE(qggpu::StopRecording().empty());

    // In order: quad, triangle, clear, masked draw, masked clear, blit. Asserted, since the
    // indexing below needs all six.
    ASSERT_EQ(records.size(), 6u);
    const qggpu::DrawRecord& whole = records[0];
    EXPECT_EQ(whole.kind, qggpu::DrawKind::Draw);
    EXPECT_EQ(whole.program, program);
    EXPECT_NE(whole.fragmentSource.find("uniform sampler2D picture;"), std::string::npos);
    EXPECT_EQ(whole.width, 64);
    EXPECT_EQ(whole.height, 32);
    EXPECT_EQ(whole.format, "RGBA16F");
    // Four 16-bit components make 8 bytes.
    EXPECT_EQ(whole.bytesPerPixel, 8);
    EXPECT_EQ(whole.fragments, 64 * 32);
    EXPECT_TRUE(whole.fullScreen);
    EXPECT_EQ(whole.samplers, "picture");
    ASSERT_EQ(whole.textures.size(), 1u);
    EXPECT_EQ(whole.textures[0].width, 16);
    EXPECT_EQ(whole.textures[0].height, 8);
    EXPECT_EQ(whole.textures[0].bytesPerTexel, 4);
    // One triangle of the two: half the pixels, give or take the diagonal.
    EXPECT_NEAR(records[1].fragments, 64 * 32 / 2, 32);
    EXPECT_FALSE(records[1].fullScreen);
    EXPECT_EQ(records[2].kind, qggpu::DrawKind::Clear);
    EXPECT_EQ(records[2].fragments, 64 * 32);
    EXPECT_EQ(records[2].bytesPerPixel, 8);
    // A masked draw still gets its record, but with no colour target and so no bytes per pixel.
    EXPECT_EQ(records[3].colourTargets, 0);
    EXPECT_EQ(records[3].bytesPerPixel, 0);
    EXPECT_EQ(records[4].kind, qggpu::DrawKind::Clear);
    EXPECT_EQ(records[4].bytesPerPixel, 0);
    EXPECT_EQ(qggpu::MeasurePass(records[4]).bytesWritten, 0);
    EXPECT_EQ(records[5].kind, qggpu::DrawKind::Blit);
    // A blit counts the pixels of its destination, 512, and takes its format from there; its
    // source is listed as a texture, at RGBA16F's 8 bytes per texel.
    EXPECT_EQ(records[5].fragments, 32 * 16);
    EXPECT_EQ(records[5].format, "RGBA8");
    ASSERT_EQ(records[5].textures.size(), 1u);
    EXPECT_EQ(records[5].textures[0].bytesPerTexel, 8);

    // The whole quad: one filtered read and a multiply of four components
    // per fragment, the picture read once, the target written once.
    const qggpu::PassWork pass = qggpu::MeasurePass(whole);
    EXPECT_EQ(pass.perFragment.filteredReads, 1);
    EXPECT_EQ(pass.perFragment.alu, 4);
    // Reads are charged by the texture's size, 512 bytes, not by the 2048 samples taken from it.
    EXPECT_EQ(pass.bytesRead, 16 * 8 * 4);
    EXPECT_EQ(pass.bytesWritten, 64 * 32 * 8);

    // Unbinding comes first because a program still in use is only marked for deletion.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    const GLuint framebuffers[2] = {targetFramebuffer, smallFramebuffer};
    glDeleteFramebuffers(2, framebuffers);
    const GLuint textures[3] = {picture, target, small};
    glDeleteTextures(3, textures);
    // GL keeps an error until it is read, so this one check also covers earlier calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
