// The branch probe on a small program whose two marked sides fall on known
// pixels: the shares of shaded 8x8 blocks it measures, what the model then
// prices, that the draw itself is untouched, and that a probe that cannot be
// built says so instead of giving shares.
#include "gpumodel/BranchShareProbe.h"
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

const char* const kVertex = R"GLSL(#version 410 core
void main() {
    vec2 p[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
    gl_Position = vec4(p[gl_VertexID], 0.0, 1.0);
}
)GLSL";

// The band: columns 3 and 4 of every 16 left of uEdge, row uRows[1].y of
// every 16 above row 8, below row 48, where uGate's first texel is red. Each
// uniform and the texture change which blocks it reaches, so a probe that
// does not copy them measures another share. The second side ("lit"): the
// columns from 56 on. Both sides are the costly ones.
const char* const kBandHead = R"GLSL(#version 410 core
)GLSL";
const char* const kBandHook = R"GLSL(#ifndef FX_RIM_BAND
#define FX_RIM_BAND(reached) (reached)
#endif
)GLSL";
const char* const kLitHook = R"GLSL(#ifndef FX_RELIEF_LIT
#define FX_RELIEF_LIT(lit) (lit)
#endif
)GLSL";
const char* const kBandBody = R"GLSL(uniform sampler2D uGate;
uniform vec2 uRows[2];
uniform float uEdge;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    bool band = (p.x % 16 == 3 || p.x % 16 == 4) && float(p.x) < uEdge && p.y % 16 == int(uRows[1].y) &&
                p.y > 8 && p.y < 48 && texelFetch(uGate, ivec2(0), 0).r > 0.5;
    fragColor = vec4(0.25, 0.5, 0.0, 1.0);
    if (FX_RIM_BAND(band)) {
        vec3 c = vec3(gl_FragCoord.xy, 1.0);
        for (int k = 0; k < 8; ++k)
            c = sin(c * 1.7 + float(k));
        fragColor = vec4(abs(c), 1.0);
    }
    if (FX_RELIEF_LIT(p.x >= 56)) {
        float e = fragColor.r;
        for (int k = 0; k < 6; ++k)
            e = exp(e * 0.5 - 1.0);
        fragColor.b = e;
    }
}
)GLSL";

// The program with its output named output.
std::string BandProgram(const std::string& output = "fragColor", const char* hook = kBandHook)
{
    std::string body = kBandBody;
    for (std::size_t at = body.find("fragColor"); at != std::string::npos;
         at = body.find("fragColor", at + output.size()))
        body.replace(at, 9, output);
    return std::string(kBandHead) + hook + kLitHook + "out vec4 " + output + ";\n" + body;
}

// A 64x64 RGBA8 target with a depth texture whose top half (rows 32 up) is
// nearer than the quad, so the depth test passes on the bottom half alone.
struct Target {
    GLuint colour = 0, depth = 0, gate = 0, closed = 0, framebuffer = 0, vertexArray = 0;

    static GLuint Texture(GLenum internal, GLenum format, GLenum type, int size, const void* pixels)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), size, size, 0, format, type, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }

    void Create()
    {
        colour = Texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 64, nullptr);
        depth = Texture(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, 64, nullptr);
        const unsigned char red[4] = {255, 0, 0, 255}, black[4] = {0, 0, 0, 255};
        gate = Texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, red);
        closed = Texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1, black);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
    }

    // Magenta colour, depth 1 below row 32 and 0 above.
    void Clear() const
    {
        glViewport(0, 0, 64, 64);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(1, 0, 1, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 32, 64, 32);
        glClearDepth(0.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
    }

    std::vector<unsigned char> Pixels() const
    {
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void Release()
    {
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vertexArray);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        const GLuint textures[4] = {colour, depth, gate, closed};
        glDeleteTextures(4, textures);
    }
};

class BranchShareProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        context_ = ffglhost::HeadlessGlContext::Create(&error);
        ASSERT_TRUE(context_ && context_->MakeCurrent()) << error;
        ASSERT_TRUE(ffglhost::LoadHostGlEntryPoints(&error)) << error;
        qggpu::WatchPrograms();
        target_.Create();
    }

    void TearDown() override
    {
        target_.Release();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // One recorded draw of the program over the viewport (x0, 0) to (64,
    // 64), depth tested, uniforms set on the program alone, the gate texture
    // on unit 1 and a closed one on unit 0.
    qggpu::DrawRecord RecordDraw(GLuint program, int x0)
    {
        target_.Clear();
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uGate"), 1);
        const GLfloat rows[4] = {0.0f, 0.0f, 0.0f, 13.0f};
        glUniform2fv(glGetUniformLocation(program, "uRows"), 2, rows);
        glUniform1f(glGetUniformLocation(program, "uEdge"), 40.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, target_.closed);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, target_.gate);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        glViewport(x0, 0, 64 - x0, 64);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        qggpu::StartRecording();
        glDrawArrays(GL_TRIANGLES, 0, 6);
        std::vector<qggpu::DrawRecord> records = qggpu::StopRecording();
        glDisable(GL_DEPTH_TEST);
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? qggpu::DrawRecord{} : records[0];
    }

    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
    Target target_;
};

TEST_F(BranchShareProbe, MeasuresTheSharesOfShadedBlocksThatTakeEachSideAndLeavesTheDrawAlone)
{
    const std::string source = BandProgram();
    const GLuint program = qgbench::LinkProgram(kVertex, source.c_str());
    ASSERT_NE(program, 0u);
    // The band's pixels are 1 in 128 of those shaded; the blocks they reach
    // lie on the window's grid of 8, not the viewport's: columns 0, 2 and 4
    // (pixels 3-4, 19-20, 35-36) and rows 1 and 3 (pixels 13 and 29) of the
    // 8 x 4 blocks below the nearer depth. From x0 = 4 the viewport's own
    // grid would put pixels 19 and 20 in two blocks. The lit side takes
    // block column 7.
    struct Case {
        int x0;
        long shaded, band, lit;
    };
    for (const Case c : {Case{0, 32, 6, 4}, Case{4, 32, 6, 4}}) {
        const std::string what = "viewport from x " + std::to_string(c.x0);
        const qggpu::DrawRecord draw = RecordDraw(program, c.x0);
        const qggpu::BranchShares& measured = draw.branches;
        ASSERT_TRUE(measured.probed) << what;
        ASSERT_TRUE(measured.measured) << what << ": " << measured.error;
        EXPECT_EQ(measured.shadedBlocks, c.shaded) << what;
        EXPECT_EQ(measured.takenBlocks[0], c.band) << what;
        EXPECT_EQ(measured.takenBlocks[1], c.lit) << what;
        const double shares[2] = {static_cast<double>(c.band) / c.shaded, static_cast<double>(c.lit) / c.shaded};
        EXPECT_DOUBLE_EQ(measured.share[0], shares[0]) << what;
        EXPECT_DOUBLE_EQ(measured.share[1], shares[1]) << what;
        // The query counted the draw alone: the bottom half of the viewport.
        EXPECT_EQ(draw.fragments, (64 - c.x0) * 32) << what;

        // The draw wrote its own colours into its own target, depth tested
        // as before: the probe neither wrote depth nor kept its scratch
        // target attached.
        const std::vector<unsigned char> pixels = target_.Pixels();
        const auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>(y * 64 + x) * 4]; };
        EXPECT_EQ(at(8, 0)[0], 64) << what;
        EXPECT_EQ(at(8, 0)[1], 128) << what;
        EXPECT_NE(at(19, 13)[1], 128) << what << ": the band's colour";
        EXPECT_EQ(at(8, 40)[0], 255) << what << ": the nearer half keeps the clear colour";
        EXPECT_EQ(at(8, 40)[2], 255) << what;
        GLint attached = 0, drawBuffer = 0, current = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
        glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(static_cast<GLuint>(attached), target_.colour) << what;
        EXPECT_EQ(drawBuffer, GL_COLOR_ATTACHMENT0) << what;
        EXPECT_EQ(static_cast<GLuint>(current), program) << what;
        EXPECT_EQ(depthMask, GL_TRUE) << what;

        // The pass is priced as the program with both sides, less each
        // side's work in the blocks that skip it; each side is costly.
        const qggpu::FragmentWork with = qggpu::CountFragmentWork(source);
        const qggpu::FragmentWork without[2] = {
            qggpu::CountFragmentWork(qggpu::WithBranchNeverTaken(source, 0)),
            qggpu::CountFragmentWork(qggpu::WithBranchNeverTaken(source, 1))};
        ASSERT_TRUE(with.compiled && without[0].compiled && without[1].compiled)
            << with.error << without[0].error << without[1].error;
        EXPECT_GE(with.transcendentals, without[0].transcendentals + 24) << what;
        EXPECT_GE(with.transcendentals, without[1].transcendentals + 6) << what;
        const qggpu::PassWork pass = qggpu::MeasurePass(draw);
        EXPECT_TRUE(pass.branches.changesWork[0] && pass.branches.changesWork[1]) << what;
        double alu = with.alu, transcendentals = with.transcendentals;
        for (int k = 0; k < 2; ++k) {
            alu -= (1 - shares[k]) * (with.alu - without[k].alu);
            transcendentals -= (1 - shares[k]) * (with.transcendentals - without[k].transcendentals);
        }
        EXPECT_DOUBLE_EQ(pass.perFragment.alu, alu) << what;
        EXPECT_DOUBLE_EQ(pass.perFragment.transcendentals, transcendentals) << what;
    }
    glUseProgram(0);
    glDeleteProgram(program);
}

TEST_F(BranchShareProbe, AProbeThatCannotBeBuiltGivesNoSharesAndThePassKeepsEverySideEverywhere)
{
    // A probe needs the output named fragColor, and a hook that a definition
    // ahead of it can replace.
    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"the output has another name", BandProgram("colour")},
        {"the hook is defined unguarded", BandProgram("fragColor", "#define FX_RIM_BAND(reached) (reached)\n")},
    };
    for (const Case& c : cases) {
        const GLuint program = qgbench::LinkProgram(kVertex, c.source.c_str());
        ASSERT_NE(program, 0u) << c.what;
        const qggpu::DrawRecord draw = RecordDraw(program, 0);
        EXPECT_TRUE(draw.branches.probed) << c.what;
        EXPECT_FALSE(draw.branches.measured) << c.what;
        EXPECT_FALSE(draw.branches.error.empty()) << c.what;
        EXPECT_EQ(draw.fragments, 64 * 32) << c.what;
        const qggpu::PassWork pass = qggpu::MeasurePass(draw);
        EXPECT_FALSE(pass.branches.measured) << c.what;
        EXPECT_EQ(pass.perFragment.alu, qggpu::CountFragmentWork(c.source).alu) << c.what;
        glUseProgram(0);
        glDeleteProgram(program);
    }
}

} // namespace
