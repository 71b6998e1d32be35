// The headless host library on the real driver: contexts, textures with
// padding, readback and state snapshots.
#include "host/GlContext.h"
#include "host/GlStateSnapshot.h"
#include "host/HostTextures.h"

#include "support/FloatTarget.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace {

using ffglhost::GlStateSnapshot;
using ffglhost::HeadlessGlContext;
using ffglhost::HostFramebuffer;
using ffglhost::InputTexture;
using ffglhost::RgbaImage;

// Adds nothing to GlTest; the name only groups the tests. Several bodies compare the current
// native handle with that of the shared context, so they rely on the shared context being current
// when they start and put it back when they have switched away.
class HostLibraryTest : public qgtest::GlTest {};

TEST_F(HostLibraryTest, ContextIsOpenGl41Core)
{
    // The zeros make a query that writes nothing fail the checks below. Version 4.1 becomes 4 * 10
    // + 1 = 41 and 4.6 becomes 46, so newer contexts pass, while 3.3 gives 33 and fails.
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major * 10 + minor, 41) << HeadlessGlContext::DescribeCurrent();
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT) << "not a core profile: " << profile;
    EXPECT_EQ(HeadlessGlContext::CurrentNativeHandle(), qgtest::SharedGlContext()->NativeHandle());
}

TEST_F(HostLibraryTest, TwoContextsKeepTheirOwnObjects)
{
    std::string error;
    auto second = HeadlessGlContext::Create(&error);
    ASSERT_TRUE(second) << error;
    ASSERT_NE(second->NativeHandle(), qgtest::SharedGlContext()->NativeHandle());

    // Nothing makes the shared context current again after Create, so the test also relies on
    // Create leaving it current. Had the new context taken over, the name would belong to it and
    // the check after MakeCurrent would fail.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; it becomes a texture object when first bound. Without
    // this bind glIsTexture would be false even in the context that owns the name.
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_TRUE(glIsTexture(texture));

    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_EQ(HeadlessGlContext::CurrentNativeHandle(), second->NativeHandle());
    EXPECT_FALSE(glIsTexture(texture)) << "contexts made separately must not share names";

    // The name has to be checked and deleted in the context that made it, so this switch comes
    // before both calls.
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    EXPECT_TRUE(glIsTexture(texture));
    glDeleteTextures(1, &texture);

    // Destroying a context that is not current leaves the current one alone.
    second.reset();
    EXPECT_EQ(HeadlessGlContext::CurrentNativeHandle(), qgtest::SharedGlContext()->NativeHandle());
}

TEST_F(HostLibraryTest, AContextCanBeMadeCurrentOnAnotherThread)
{
    std::string error;
    auto context = HeadlessGlContext::Create(&error);
    ASSERT_TRUE(context) << error;
    // The worker only fills these locals; the expectations run on the main thread after join,
    // which also makes reading them free of a race.
    bool current = false, identified = false;
    GLint major = 0;
    std::thread worker([&] {
        current = context->MakeCurrent();
        identified = HeadlessGlContext::CurrentNativeHandle() == context->NativeHandle();
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        // A context can be current on one thread at a time. Letting go here, before the thread
        // ends, leaves it current nowhere when the main thread destroys it.
        HeadlessGlContext::ReleaseCurrent();
    });
    worker.join();
    EXPECT_TRUE(current);
    EXPECT_TRUE(identified) << "a fresh thread must see its current context";
    EXPECT_EQ(major, 4);
    // The current context is a per-thread setting, so what the worker did must not have changed it
    // here.
    EXPECT_EQ(HeadlessGlContext::CurrentNativeHandle(), qgtest::SharedGlContext()->NativeHandle());
}

TEST_F(HostLibraryTest, ReleaseCurrentLeavesNoContext)
{
    HeadlessGlContext::ReleaseCurrent();
    EXPECT_EQ(HeadlessGlContext::CurrentNativeHandle(), nullptr);
    EXPECT_EQ(HeadlessGlContext::DescribeCurrent(), "");
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
}

// Draws the input texture's full hardware area into a framebuffer of the
// hardware size and returns what lands there.
RgbaImage CopyThroughFramebuffer(const InputTexture& input)
{
    HostFramebuffer target;
    std::string error;
    // The fatal ASSERT macros need a function returning void, so this helper uses EXPECT and
    // carries on after a failure.
    EXPECT_TRUE(target.Create(static_cast<int>(input.record.HardwareWidth),
                              static_cast<int>(input.record.HardwareHeight), &error))
        << error;
    // A blit reads from a framebuffer, not from a texture, so the input is attached to a temporary
    // one. Deleting that framebuffer later does not delete the texture.
    GLuint readFramebuffer = 0;
    glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    // Source and destination rectangles are equal, so each texel is copied one to one, without
    // scaling or filtering, and can be compared byte for byte.
    glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binding GL_FRAMEBUFFER resets both the read and the draw binding set above.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readFramebuffer);
    RgbaImage out;
    EXPECT_TRUE(target.ReadRgba8(&out));
    target.Release();
    return out;
}

TEST_F(HostLibraryTest, PaddedInputHoldsPictureBottomLeftAndPaddingElsewhere)
{
    // A picture whose every pixel is distinct, inside a larger texture.
    RgbaImage picture;
    picture.width = 24;
    picture.height = 10;
    picture.pixels.resize(24 * 10 * 4);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = picture.At(x, y);
            // With x up to 23 and y up to 9 the largest values are 230 and 180, so neither product
            // wraps in a byte. Red gives the column and green the row, which exposes any shifted,
            // swapped or flipped copy.
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 20);
            p[2] = 7;
            p[3] = 255;
        }
    }
    // Blue tells padding from picture: pixel (20, 0) also has red 200 and green 0, but its blue is
    // 7.
    const std::uint8_t padding[4] = {200, 0, 200, 255};
    InputTexture input;
    std::string error;
    ASSERT_TRUE(input.Create(picture, 32, 16, padding, &error)) << error;
    EXPECT_EQ(input.record.Width, 24u);
    EXPECT_EQ(input.record.Height, 10u);
    EXPECT_EQ(input.record.HardwareWidth, 32u);
    EXPECT_EQ(input.record.HardwareHeight, 16u);
    EXPECT_EQ(input.record.Handle, input.name);

    const RgbaImage copy = CopyThroughFramebuffer(input);
    ASSERT_EQ(copy.width, 32);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Row 0 is the bottom row in GL, so (23, 9) is the picture's last texel, while (24, 9)
            // and (23, 10) are already padding. Mismatches are counted so that a bad copy gives
            // one message instead of up to 512.
            const std::uint8_t* expected = (x < 24 && y < 10) ? picture.At(x, y) : padding;
            if (std::memcmp(copy.At(x, y), expected, 4) != 0)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "texels differing from picture or padding";

    input.Release();
    EXPECT_EQ(input.name, 0u);
    input.Release(); // twice is harmless
}

TEST_F(HostLibraryTest, InputTextureRejectsBadSizes)
{
    const std::uint8_t grey[4] = {9, 9, 9, 255};
    RgbaImage picture = ffglhost::MakeSolidImage(8, 8, grey);
    InputTexture input;
    std::string error;
    // The texture would be 4 texels wide for a picture of 8, and the padded size may not be
    // smaller than the picture.
    EXPECT_FALSE(input.Create(picture, 4, 8, grey, &error));
    EXPECT_FALSE(error.empty());
    // Leaves 255 bytes where 8 * 8 * 4 = 256 are needed; an upload trusting the stated size would
    // read past the end of the buffer.
    picture.pixels.pop_back();
    EXPECT_FALSE(input.Create(picture, &error));
    EXPECT_EQ(input.name, 0u);
}

TEST_F(HostLibraryTest, FramebufferClearReadsBackAsBytesAndFloats)
{
    HostFramebuffer target;
    std::string error;
    ASSERT_TRUE(target.Create(5, 3, &error)) << error;
    // Taken after Create, so the comparison covers just the clear and the two readbacks.
    const GlStateSnapshot before = GlStateSnapshot::Capture();
    target.Clear(1.0f, 0.5f, 0.0f, 1.0f);
    RgbaImage bytes;
    ffglhost::FloatImage floats;
    ASSERT_TRUE(target.ReadRgba8(&bytes));
    ASSERT_TRUE(target.ReadFloat(&floats));
    EXPECT_EQ(GlStateSnapshot::Differences(before, GlStateSnapshot::Capture()), "");
    EXPECT_EQ(bytes.At(4, 2)[0], 255);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128. Read as floats these are about 0.498
    // and 0.502, hence the tolerance of one byte step in both checks.
    EXPECT_NEAR(bytes.At(4, 2)[1], 128, 1);
    EXPECT_EQ(bytes.At(4, 2)[2], 0);
    EXPECT_NEAR(floats.At(0, 0)[1], 0.5f, 1.0f / 255);
    EXPECT_FLOAT_EQ(floats.At(2, 1)[3], 1.0f);
    target.Release();
    target.Release();
    EXPECT_EQ(target.framebuffer, 0u);
}

TEST_F(HostLibraryTest, FloatTargetKeepsValuesOutsideZeroToOne)
{
    qgtest::FloatTarget target;
    ASSERT_TRUE(target.Create(4, 2));
    // An 8-bit target would clamp the first three values to 0..1, and a 16-bit float target could
    // not hold 1e5, as its largest finite value is 65504.
    target.Clear(-2.5f, 3.25f, 1e5f, 0.125f);
    const std::vector<float> texel = target.ReadTexel(3, 1);
    EXPECT_FLOAT_EQ(texel[0], -2.5f);
    EXPECT_FLOAT_EQ(texel[1], 3.25f);
    EXPECT_FLOAT_EQ(texel[2], 1e5f);
    EXPECT_FLOAT_EQ(texel[3], 0.125f);
    EXPECT_EQ(target.Read().size(), 4u * 2u * 4u);
    target.Release();
}

TEST_F(HostLibraryTest, FullscreenQuadCoversTheTargetWithUv)
{
    // Position is read from attribute 0 and uv from attribute 1, so DrawFullscreenQuad has to feed
    // these two locations.
    const char* vertex = "#version 410 core\n"
                         "layout(location = 0) in vec4 vPosition;\n"
                         "layout(location = 1) in vec2 vUV;\n"
                         "out vec2 uv;\n"
                         "void main() { uv = vUV; gl_Position = vPosition; }\n";
    const char* fragment = "#version 410 core\n"
                           "in vec2 uv;\n"
                           "out vec4 color;\n"
                           "void main() { color = vec4(uv, 2.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // A shader still attached is only marked for deletion; it goes away with the program at
        // the end of the test.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    // Compile status is not queried separately, because a shader that failed to compile makes the
    // link fail too.
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);

    qgtest::FloatTarget target;
    ASSERT_TRUE(target.Create(8, 4));
    {
        qgtest::FloatTarget::Bind bind(target);
        glUseProgram(program);
        qgtest::DrawFullscreenQuad();
        glUseProgram(0);
    }
    // Texel centres: uv = (x + 0.5) / width.
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {7, 3}, {3, 1}}) {
        const std::vector<float> texel = target.ReadTexel(x, y);
        EXPECT_NEAR(texel[0], (x + 0.5f) / 8, 1e-5f) << x << "," << y;
        EXPECT_NEAR(texel[1], (y + 0.5f) / 4, 1e-5f) << x << "," << y;
        EXPECT_FLOAT_EQ(texel[2], 2.0f);
    }
    target.Release();
    glDeleteProgram(program);
}

// Each row changes one piece of state; the snapshot must name it.
TEST_F(HostLibraryTest, SnapshotNamesEveryChangedState)
{
    struct Case {
        const char* expectedText;
        void (*change)();
        void (*undo)();
    };
    // Static so that the lambdas below can use the names without capturing them; only lambdas
    // without captures convert to the plain function pointers in Case.
    static GLuint texture = 0, buffer = 0, query = 0;
    glGenTextures(1, &texture);
    glGenBuffers(1, &buffer);
    glGenQueries(1, &query);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Each text is matched as a part of the report; those ending in "0 -> " leave out the object
    // name, which the driver chooses. The blend row passes GL_ONE for the alpha source so that
    // just one factor changes, from GL_ONE (1) to GL_SRC_ALPHA (770). The error row has nothing to
    // undo: the closing comparison holds because the capture after the change has already taken
    // the error.
    const Case cases[] = {
        {"active texture unit: 0 -> 3", [] { glActiveTexture(GL_TEXTURE3); }, [] { glActiveTexture(GL_TEXTURE0); }},
        {"2D texture on unit 5: 0 -> ",
         [] { glActiveTexture(GL_TEXTURE5); glBindTexture(GL_TEXTURE_2D, texture); glActiveTexture(GL_TEXTURE0); },
         [] { glActiveTexture(GL_TEXTURE5); glBindTexture(GL_TEXTURE_2D, 0); glActiveTexture(GL_TEXTURE0); }},
        {"viewport: (0, 0, 0, 0) -> (1, 2, 3, 4)", [] { glViewport(1, 2, 3, 4); }, [] { glViewport(0, 0, 0, 0); }},
        {"blend enabled: 0 -> 1", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }},
        {"scissor test enabled: 0 -> 1", [] { glEnable(GL_SCISSOR_TEST); }, [] { glDisable(GL_SCISSOR_TEST); }},
        {"rasterizer discard enabled: 0 -> 1", [] { glEnable(GL_RASTERIZER_DISCARD); },
         [] { glDisable(GL_RASTERIZER_DISCARD); }},
        {"blend source rgb: 1 -> 770", [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ZERO, GL_ONE, GL_ZERO); },
         [] { glBlendFunc(GL_ONE, GL_ZERO); }},
        {"colour write mask: (1, 1, 1, 1) -> (1, 0, 1, 1)", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
        {"unpack alignment: 4 -> 1", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 1); },
         [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 4); }},
        {"clear colour: (0.000000, 0.000000, 0.000000, 0.000000) -> (0.250000, 0.000000, 0.000000, 0.000000)",
         [] { glClearColor(0.25f, 0.0f, 0.0f, 0.0f); }, [] { glClearColor(0.0f, 0.0f, 0.0f, 0.0f); }},
        {"program point size enabled: 0 -> 1", [] { glEnable(GL_PROGRAM_POINT_SIZE); },
         [] { glDisable(GL_PROGRAM_POINT_SIZE); }},
        {"transform feedback buffer: 0 -> ", [] { glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer); },
         [] { glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0); }},
        {"active time elapsed query: 0 -> ", [] { glBeginQuery(GL_TIME_ELAPSED, query); },
         [] { glEndQuery(GL_TIME_ELAPSED); }},
        {"GL error 0x0500 raised", [] { glEnable(0x1234); }, [] {}},
    };
    // A known starting point; the context's own initial viewport is 0 x 0.
    glViewport(0, 0, 0, 0);
    for (const Case& c : cases) {
        const GlStateSnapshot before = GlStateSnapshot::Capture();
        c.change();
        const GlStateSnapshot after = GlStateSnapshot::Capture();
        c.undo();
        const std::string differences = GlStateSnapshot::Differences(before, after);
        EXPECT_NE(differences.find(c.expectedText), std::string::npos)
            << "expected \"" << c.expectedText << "\" in:\n" << differences;
        // The report has one line per difference, so a single newline means that nothing else
        // changed.
        EXPECT_EQ(std::count(differences.begin(), differences.end(), '\n'), 1)
            << "only one difference expected:\n" << differences;
        // A fresh capture shows that the undo worked, so each row starts from the same state and
        // cannot disturb the next.
        EXPECT_EQ(GlStateSnapshot::Differences(before, GlStateSnapshot::Capture()), "") << "undo of " << c.expectedText;
    }
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    glDeleteQueries(1, &query);
}

TEST_F(HostLibraryTest, CaptureKeepsTheActiveUnit)
{
    // Unit 3 rather than the default 0, so that a capture which visits the units and finishes on
    // unit 0 would be noticed.
    glActiveTexture(GL_TEXTURE3);
    const GlStateSnapshot snapshot = GlStateSnapshot::Capture();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(snapshot.activeTexture, GL_TEXTURE3);
    glActiveTexture(GL_TEXTURE0);
}

} // namespace
