// Render targets and the framebuffer binding scope on the real driver: what a
// target holds, how it samples, and that the host's bindings survive.
#include "gl/FramebufferBindingScope.h"
#include "gl/RenderTarget.h"
#include "gl/TargetPair.h"
#include "platform/GlLoader.h"

#include "host/GlStateSnapshot.h"
#include "support/FloatTarget.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using gl::RenderTarget;

// The two targets are members rather than locals so that a test which stops early at a fatal
// assertion still has them released, because TearDown runs after the test body returns. Tests that
// make their own local targets release those themselves.
class RenderTargetTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        // A fatal assertion or skip inside the base SetUp returns only from that function, so the
        // state is checked here before any GL entry points are loaded.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(platform::LoadGlEntryPoints()) << "plugin GL entry points did not load";
    }

    void TearDown() override
    {
        // This comes before the base TearDown, while the context set up by the base is still there
        // to delete from. A test may have released a target already or never created it; Release
        // has to do nothing in both cases.
        for (RenderTarget* target : {&a_, &b_})
            target->Release();
        qgtest::GlTest::TearDown();
    }

    RenderTarget a_;
    RenderTarget b_;
};

// Reports a compile error as a non-fatal failure and still returns the shader name, so the caller
// owns a shader to delete either way. With a broken shader the link check in TestProgram fails as
// well.
GLuint CompileStage(GLenum stage, const char* text)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // GL cuts a longer log to the buffer size and ends it with a null. The zero fill keeps the
        // text valid even if nothing is written.
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        ADD_FAILURE() << "test shader did not compile: " << log;
    }
    return shader;
}

// A throwaway program for the tests: position at attribute 0, one output.
struct TestProgram {
    // Owned by this object and deleted in the destructor. Copying is disabled below because two
    // copies would delete the same name twice.
    GLuint name = 0;

    explicit TestProgram(const char* fragment)
    {
        static const char* const kVertex =
            "#version 410 core\n"
            "layout(location = 0) in vec4 position;\n"
            "void main() { gl_Position = position; }\n";
        GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertex);
        GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment);
        name = glCreateProgram();
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        glLinkProgram(name);
        // The shaders are still attached, so this only marks them for deletion; they go when the
        // program is deleted. The program is then the one name left to clean up.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = GL_FALSE;
        glGetProgramiv(name, GL_LINK_STATUS, &ok);
        // A constructor cannot use the ASSERT macros, so a failed link is recorded and the object
        // is still constructed.
        EXPECT_TRUE(ok) << "test program did not link";
    }
    ~TestProgram() { glDeleteProgram(name); }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;
};

// Draws a constant colour over the whole target through its own framebuffer.
void DrawValue(const RenderTarget& target, const std::array<float, 4>& value)
{
    TestProgram program(
        "#version 410 core\n"
        "uniform vec4 value;\n"
        "out vec4 colour;\n"
        "void main() { colour = value; }\n");
    // The viewport is saved by hand because the binding scope below is there for the framebuffer
    // bindings. Without this, a small target's size would stay set for whatever the test draws
    // next.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    {
        gl::FramebufferBindingScope bind(target.Framebuffer());
        glViewport(0, 0, target.width, target.height);
        glUseProgram(program.name);
        glUniform4fv(glGetUniformLocation(program.name, "value"), 1, value.data());
        qgtest::DrawFullscreenQuad();
        // No program is left in use: deleting one that is still current would be put off by GL
        // until another replaces it. The program in use before the call is not restored.
        glUseProgram(0);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Coordinates count from the bottom left. Reading as GL_FLOAT brings back values outside 0..1 from
// the float formats, while an 8-bit channel comes back as a step count over 255.
std::array<float, 4> ReadTexel(const RenderTarget& target, int x, int y)
{
    std::array<float, 4> texel{};
    gl::FramebufferBindingScope bind(target.Framebuffer());
    // glReadPixels takes its pixels from the read framebuffer, which the scope binds along with
    // the draw one.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
    return texel;
}

void ExpectTexel(const std::array<float, 4>& actual, const std::array<float, 4>& expected, float tolerance,
                 const std::string& what)
{
    // The channels are compared one by one so that a failure names the one that is off. A
    // tolerance of 0 demands equality.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
}

TEST_F(RenderTargetTest, EachFormatHoldsWhatIsDrawnIntoIt)
{
    struct Case {
        const char* name;
        GLenum format;
        std::array<float, 4> drawn;
        std::array<float, 4> held;
        // For RGBA8 this is one whole step: 0.25 is 63.75 steps, stored as 64 and read as about
        // 0.251, and 0.5 falls halfway between steps 127 and 128. In R8, 0.4 is exactly 102 steps,
        // so half a step is enough.
        float tolerance;
    };
    // 8-bit storage clamps to 0..1; the float formats keep values outside it.
    // The float values are exact in their format, so they must come back
    // exactly.
    const Case cases[] = {
        {"RGBA8", GL_RGBA8, {2.5f, -1.0f, 0.25f, 0.5f}, {1.0f, 0.0f, 0.25f, 0.5f}, 1.0f / 255.0f},
        {"RGBA16F", GL_RGBA16F, {2.5f, -1.0f, 0.25f, 300.0f}, {2.5f, -1.0f, 0.25f, 300.0f}, 0.0f},
        {"RGBA32F", GL_RGBA32F, {1.0e6f, -3.75f, 0.1f, 1.0e-5f}, {1.0e6f, -3.75f, 0.1f, 1.0e-5f}, 0.0f},
        // One channel: the read gives green and blue 0 and alpha 1.
        {"R8", GL_R8, {0.4f, 0.9f, 0.9f, 0.2f}, {0.4f, 0.0f, 0.0f, 1.0f}, 0.5f / 255.0f},
        {"R8 clamped", GL_R8, {-2.0f, 0.9f, 0.9f, 0.2f}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
        {"R32F", GL_R32F, {-3.75f, 0.9f, 0.9f, 0.2f}, {-3.75f, 0.0f, 0.0f, 1.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        RenderTarget target;
        // Width and height differ so that swapping them would show. The two texels read below, (0,
        // 0) and (4, 2), are opposite corners, so the drawing must have covered the full 5 x 3.
        ASSERT_TRUE(target.Create(5, 3, c.format)) << c.name;
        EXPECT_EQ(target.width, 5);
        EXPECT_EQ(target.height, 3);
        EXPECT_EQ(target.internalFormat, c.format);
        EXPECT_NE(target.colourTexture, 0u);
        // Create makes colour storage only; a depth renderbuffer is something a caller adds
        // afterwards.
        EXPECT_EQ(target.depthRenderbuffer, 0u);
        DrawValue(target, c.drawn);
        ExpectTexel(ReadTexel(target, 0, 0), c.held, c.tolerance, std::string(c.name) + " bottom left");
        ExpectTexel(ReadTexel(target, 4, 2), c.held, c.tolerance, std::string(c.name) + " top right");
        target.Release();
    }
}

TEST_F(RenderTargetTest, TextureInfoDescribesTheWholeTexture)
{
    // Neither 33 nor 17 is a power of two or a multiple of four, so a hardware size rounded up for
    // padding would differ from the picture size.
    ASSERT_TRUE(a_.Create(33, 17, GL_RGBA8));
    const FFGLTextureStruct info = a_.TextureInfo();
    EXPECT_EQ(info.Width, 33u);
    EXPECT_EQ(info.Height, 17u);
    EXPECT_EQ(info.HardwareWidth, 33u);
    EXPECT_EQ(info.HardwareHeight, 17u);
    EXPECT_EQ(info.Handle, a_.colourTexture);
}

// A 2 x 1 texture holding 0 and 1, sampled at several u: linear filtering
// blends the two texels, clamp to edge keeps the border from wrapping round.
TEST_F(RenderTargetTest, SamplesLinearlyAndClampsAtTheEdges)
{
    ASSERT_TRUE(a_.Create(2, 1, GL_RGBA32F));
    const float texels[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    glBindTexture(GL_TEXTURE_2D, a_.colourTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 1, GL_RGBA, GL_FLOAT, texels);
    glBindTexture(GL_TEXTURE_2D, 0);

    TestProgram program(
        "#version 410 core\n"
        "uniform sampler2D src;\n"
        "uniform vec2 at;\n"
        "out vec4 colour;\n"
        "void main() { colour = texture(src, at); }\n");
    qgtest::FloatTarget probe;
    ASSERT_TRUE(probe.Create(1, 1));

    struct Case {
        float u;
        // The sample lies at u * 2 - 0.5 in texel units, and its fraction is the weight of the
        // second texel. u = 0.375 gives 0.25, hence a blend of 0.25; u = 0 gives -0.5, where
        // clamping makes both neighbours the first texel, hence 0.
        float expected;
    };
    // Texel centres are at u = 0.25 and 0.75; a repeat wrap would give 0.5
    // at both ends, nearest filtering 0 or 1 in the middle.
    const Case cases[] = {{0.5f, 0.5f}, {0.375f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f}};
    glUseProgram(program.name);
    // The sampler value is a texture unit index, so 0 matches GL_TEXTURE0, which is activated next
    // and holds the texture for the whole loop.
    glUniform1i(glGetUniformLocation(program.name, "src"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, a_.colourTexture);
    for (const Case& c : cases) {
        {
            qgtest::FloatTarget::Bind bind(probe);
            glUniform2f(glGetUniformLocation(program.name, "at"), c.u, 0.5f);
            qgtest::DrawFullscreenQuad();
        }
        // The four channels hold the same number, so red alone is enough. The tolerance leaves
        // room for drivers that compute filter weights with few fractional bits.
        EXPECT_NEAR(probe.ReadTexel(0, 0)[0], c.expected, 1.0f / 128.0f) << "u = " << c.u;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    probe.Release();
}

TEST_F(RenderTargetTest, CreateOnAnExistingTargetFailsAndChangesNothing)
{
    ASSERT_TRUE(a_.Create(4, 4, GL_RGBA16F));
    // 1.5 and -2.0 cannot be held by RGBA8, so they would be lost if the refused call below had
    // replaced the storage.
    DrawValue(a_, {0.5f, 1.5f, -2.0f, 1.0f});
    const GLuint framebuffer = a_.framebuffer;
    const GLuint texture = a_.colourTexture;

    // Both size and format differ from the existing target, so even a partial overwrite of the
    // fields shows up in the checks that follow.
    EXPECT_FALSE(a_.Create(8, 8, GL_RGBA8));
    EXPECT_EQ(a_.width, 4);
    EXPECT_EQ(a_.height, 4);
    EXPECT_EQ(a_.internalFormat, static_cast<GLenum>(GL_RGBA16F));
    EXPECT_EQ(a_.framebuffer, framebuffer);
    EXPECT_EQ(a_.colourTexture, texture);
    ExpectTexel(ReadTexel(a_, 3, 3), {0.5f, 1.5f, -2.0f, 1.0f}, 0.001f, "content after the refused create");
}

TEST_F(RenderTargetTest, ReleaseDeletesOnceAndIsSafeTwice)
{
    ASSERT_TRUE(a_.Create(8, 8, GL_RGBA32F));
    // The names are copied first because Release sets the fields to 0, and the deletion can only
    // be checked through the old names.
    const GLuint framebuffer = a_.framebuffer;
    const GLuint texture = a_.colourTexture;
    ASSERT_TRUE(glIsFramebuffer(framebuffer));
    ASSERT_TRUE(glIsTexture(texture));

    a_.Release();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(a_.framebuffer, 0u);
    EXPECT_EQ(a_.colourTexture, 0u);
    EXPECT_EQ(a_.depthRenderbuffer, 0u);
    EXPECT_EQ(a_.width, 0);
    EXPECT_EQ(a_.height, 0);
    EXPECT_EQ(a_.internalFormat, static_cast<GLenum>(GL_RGBA32F)) << "release keeps the format";
    EXPECT_FALSE(a_.Exists());

    // A second target may now hold the freed names; a repeated release of
    // the first must not touch them.
    ASSERT_TRUE(b_.Create(8, 8, GL_RGBA8));
    // The fields of a_ are 0 by now, so this call has no names left to delete, even if b_ was
    // given the same ones.
    a_.Release();
    EXPECT_TRUE(glIsFramebuffer(b_.framebuffer));
    EXPECT_TRUE(glIsTexture(b_.colourTexture));

    ASSERT_TRUE(a_.Create(2, 2, GL_RGBA8)) << "a released target can be made again";
}

TEST_F(RenderTargetTest, ReleaseDeletesADepthRenderbufferItWasGiven)
{
    ASSERT_TRUE(a_.Create(4, 4, GL_RGBA8));
    glGenRenderbuffers(1, &a_.depthRenderbuffer);
    // glGenRenderbuffers only reserves a name; the object exists, and glIsRenderbuffer reports it,
    // once the name has been bound. The target takes ownership simply by having the name in its
    // field.
    glBindRenderbuffer(GL_RENDERBUFFER, a_.depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLuint renderbuffer = a_.depthRenderbuffer;
    ASSERT_TRUE(glIsRenderbuffer(renderbuffer));

    a_.Release();
    EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
    EXPECT_EQ(a_.depthRenderbuffer, 0u);
}

TEST_F(RenderTargetTest, SizesAndFormatsGlCannotHoldFailWithoutLeavingAnything)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);

    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        GLenum format;
    };
    // The limit depends on the driver, so the oversized cases use the first size beyond the
    // reported one. The last case has a harmless size, so only its format can be the reason for
    // refusal.
    const Case cases[] = {
        {"0 x 0", 0, 0, GL_RGBA8},
        {"0 wide", 0, 16, GL_RGBA16F},
        {"negative height", 16, -4, GL_RGBA8},
        {"wider than the texture limit", maxSize + 1, 1, GL_RGBA8},
        {"taller than the texture limit", 1, maxSize + 1, GL_RGBA32F},
        {"not a colour format of ours", 4, 4, GL_DEPTH_COMPONENT24},
    };
    for (const Case& c : cases) {
        const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
        RenderTarget target;
        EXPECT_FALSE(target.Create(c.width, c.height, c.format)) << c.name;
        EXPECT_EQ(target.framebuffer, 0u) << c.name;
        EXPECT_EQ(target.colourTexture, 0u) << c.name;
        EXPECT_EQ(target.depthRenderbuffer, 0u) << c.name;
        EXPECT_FALSE(target.Exists()) << c.name;
        // Includes the error flag: a refused size must not leave a GL error
        // for the host to find.
        const ffglhost::GlStateSnapshot after = ffglhost::GlStateSnapshot::Capture();
        EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, after), "") << c.name;
    }
}

// The host's state borrowed by Create: distinct draw and read framebuffers,
// textures on several units with a unit other than 0 active, and a bound
// pixel-unpack buffer far too small for the new texture.
TEST_F(RenderTargetTest, CreateLeavesTheHostBindingsAsTheyWere)
{
    qgtest::FloatTarget hostDraw, hostRead;
    ASSERT_TRUE(hostDraw.Create(4, 4));
    ASSERT_TRUE(hostRead.Create(4, 4));
    GLuint hostTextures[2] = {};
    glGenTextures(2, hostTextures);
    GLuint unpackBuffer = 0;
    glGenBuffers(1, &unpackBuffer);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostDraw.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, hostRead.framebuffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hostTextures[0]);
    // Unit 3 stays active while Create runs, so code that assumed unit 0, or switched back to it,
    // would change what the snapshot compares.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, hostTextures[1]);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    // With an unpack buffer bound, GL reads a null pixel pointer as offset 0 into that buffer. A
    // 64 x 64 RGBA8 texture would want 16384 bytes from these 16, and the allocation would fail
    // with a GL error.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);

    const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
    for (GLenum format : {GL_RGBA8, GL_RGBA16F, GL_RGBA32F}) {
        RenderTarget target;
        EXPECT_TRUE(target.Create(64, 64, format)) << "format " << format;
        // Released before the second snapshot, so the comparison covers Release as well as Create.
        target.Release();
    }
    const ffglhost::GlStateSnapshot after = ffglhost::GlStateSnapshot::Capture();
    EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, after), "");
    GLint unpackAfter = 0;
    // The unpack binding is also asked for directly, so this check does not depend on what the
    // snapshot records.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackAfter);
    EXPECT_EQ(static_cast<GLuint>(unpackAfter), unpackBuffer);

    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &unpackBuffer);
    // Unit 3 is still active here, so its texture is unbound first and unit 0 follows. That also
    // leaves unit 0 active for later tests.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, hostTextures);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hostDraw.Release();
    hostRead.Release();
}

// Both scope forms: inside, the target is bound for drawing and reading;
// after, the draw and read framebuffers are back, each in its own place.
TEST_F(RenderTargetTest, BindingScopeRestoresDistinctDrawAndReadFramebuffers)
{
    ASSERT_TRUE(a_.Create(4, 4, GL_RGBA8));
    qgtest::FloatTarget hostDraw, hostRead;
    ASSERT_TRUE(hostDraw.Create(2, 2));
    ASSERT_TRUE(hostRead.Create(2, 2));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostDraw.framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, hostRead.framebuffer);

    // Asks the driver itself, so the scopes are not checked by means of the plugin's own
    // FramebufferBindings.
    auto binding = [](GLenum which) {
        GLint name = 0;
        glGetIntegerv(which, &name);
        return static_cast<GLuint>(name);
    };
    // Taken once, before the loop, and handed to the second scope form as the bindings to go back
    // to. It still holds there because the first form must have restored the same pair.
    const gl::FramebufferBindings current = gl::FramebufferBindings::Current();
    EXPECT_EQ(current.draw, hostDraw.framebuffer);
    EXPECT_EQ(current.read, hostRead.framebuffer);

    for (int form = 0; form < 2; ++form) {
        const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
        {
            auto check = [&] {
                EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), a_.framebuffer) << "form " << form;
                EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), a_.framebuffer) << "form " << form;
            };
            // Each branch runs the check itself because the scope object ends with its branch; a
            // check after the if would already see the host's framebuffers.
            if (form == 0) {
                gl::FramebufferBindingScope bind(a_.Framebuffer());
                check();
            } else {
                gl::FramebufferBindingScope bind(a_.Framebuffer(), current);
                check();
            }
        }
        const ffglhost::GlStateSnapshot after = ffglhost::GlStateSnapshot::Capture();
        EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, after), "") << "form " << form;
    }

    // Nested scopes unwind one level at a time.
    {
        gl::FramebufferBindingScope outer(a_.Framebuffer());
        // Creating b_ inside the outer scope must leave a_ bound. Otherwise the inner scope would
        // record the wrong framebuffer and put that back when it ends.
        ASSERT_TRUE(b_.Create(2, 2, GL_RGBA8));
        {
            gl::FramebufferBindingScope inner(b_.Framebuffer());
            EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), b_.framebuffer);
        }
        EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), a_.framebuffer);
        EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), a_.framebuffer);
    }
    EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), hostDraw.framebuffer);
    EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), hostRead.framebuffer);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hostDraw.Release();
    hostRead.Release();
}

// A ping-pong pair: after a flip the member just written is the one read.
TEST_F(RenderTargetTest, PairFlipsSoTheMemberJustWrittenBecomesCurrent)
{
    gl::TargetPair pair;
    ASSERT_TRUE(pair.member[0].Create(2, 2, GL_RGBA16F));
    ASSERT_TRUE(pair.member[1].Create(2, 2, GL_RGBA16F));
    // Gives the first pass a known previous value: after the first flip the older member must read
    // 0, which is frame - 1.
    DrawValue(pair.Current(), {0.0f, 0.0f, 0.0f, 0.0f});
    for (int frame = 1; frame <= 3; ++frame) {
        // Frame 1 writes 1 beside the 0, and the flip makes 1 current. Frame 2 overwrites the 0
        // with 2, so after its flip the pair reads 2 and 1. Small whole numbers are exact in half
        // floats, so they can be compared for equality.
        DrawValue(pair.Next(), {static_cast<float>(frame), 0.0f, 0.0f, 1.0f});
        pair.Flip();
        EXPECT_EQ(ReadTexel(pair.Current(), 1, 1)[0], static_cast<float>(frame));
        EXPECT_EQ(ReadTexel(pair.Next(), 1, 1)[0], static_cast<float>(frame - 1));
    }
    // Three flips, an odd number, leave the pair on the other member from where it started, so a
    // Release that reset the index would be noticed.
    const int index = pair.index;
    pair.Release();
    EXPECT_FALSE(pair.member[0].Exists());
    EXPECT_FALSE(pair.member[1].Exists());
    EXPECT_EQ(pair.index, index) << "release keeps the alternation where it was";
}

} // namespace
