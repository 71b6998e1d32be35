// The host's input texture is the host's: its filter, wrap, mipmap and
// swizzle settings must not shape the picture, the plugin must leave them as
// they were, and a name of another texture target must fail the frame
// cleanly rather than draw a wrong picture and leave a GL error behind.
#include "effects/Kalo_Glimmet.h"

#include "support/DemoClipFrame.h"
#include "support/DirectFrame.h"
#include "support/FailureLog.h"
#include "support/PluginSession.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ffglhost::RgbaImage;

// Larger than the 480-texel analysis fields, so their passes minify the input
// (and a mipmap filter would reach the lower levels), padded by one texel as
// hosts do.
constexpr int kW = 640, kH = 360;

struct Setting {
    const char* name;
    float value;
};

// The whole frame; and the person with smoothing, relief and the motion
// reveal at full, which draws the effect on the moving pixels and composites
// the still ones straight from the input.
const std::vector<Setting> kFullFrame = {};
const std::vector<Setting> kPersonWithFeatures = {{"Scope", 1.0f},     {"Edge_Smooth", 0.8f}, {"Studio_3D", 1.0f},
                                                  {"Motion_Mode", 1.0f}, {"Motion", 1.0f}};

// The parameters of a texture a host may have set, read back through the
// host's own binding.
struct TextureState {
    GLint values[10] = {};
    bool operator==(const TextureState& other) const
    {
        return std::equal(std::begin(values), std::end(values), std::begin(other.values));
    }
};

TextureState ReadState(GLuint texture)
{
    static const GLenum kNames[10] = {GL_TEXTURE_MIN_FILTER,  GL_TEXTURE_MAG_FILTER,  GL_TEXTURE_WRAP_S,
                                      GL_TEXTURE_WRAP_T,      GL_TEXTURE_SWIZZLE_R,   GL_TEXTURE_SWIZZLE_B,
                                      GL_TEXTURE_BASE_LEVEL,  GL_TEXTURE_MAX_LEVEL,   GL_TEXTURE_MIN_LOD,
                                      GL_TEXTURE_MAX_LOD};
    TextureState state;
    glBindTexture(GL_TEXTURE_2D, texture);
    for (int i = 0; i < 10; ++i)
        glGetTexParameteriv(GL_TEXTURE_2D, kNames[i], &state.values[i]);
    glBindTexture(GL_TEXTURE_2D, 0);
    return state;
}

class HostInputTextureTest : public qgtest::GlTest {
protected:
    void TearDown() override
    {
        frame_.Release();
        qgtest::GlTest::TearDown();
    }

    // A fresh instance with the settings, three frames of the performer
    // through `record` (the frame's input) after `prepare` has set the host
    // texture up; the last picture.
    // The performer of the demo clip, padded by one texel as hosts do; or a
    // picture whose opposite edges differ, filling its texture, at half the
    // output's size: the effect then reads between the edge texels, where a
    // wrapping read reaches the other edge.
    static RgbaImage Picture(bool performer, int f)
    {
        return performer ? qgtest::DemoClipFrame(2.4 + f / 30.0, kW, kH) : qgtest::MakeTestPicture(kW / 2, kH / 2);
    }

    RgbaImage Draw(bool performer, const std::vector<Setting>& settings, const std::function<void(GLuint)>& prepare)
    {
        RgbaImage out;
        const int padding = performer ? 1 : 0;
        EXPECT_TRUE(frame_.Create(kW, kH, Picture(performer, 0), kW + padding, kH + padding));
        const GLuint texture = frame_.Input().name;
        prepare(texture);
        const TextureState before = ReadState(texture);
        Kalo_Glimmet effect;
        for (const Setting& s : settings)
            qgtest::SetParam(effect, s.name, s.value);
        EXPECT_TRUE(frame_.Setup(effect));
        for (int f = 0; f < 3; ++f) {
            EXPECT_TRUE(frame_.Update(Picture(performer, f)));
            frame_.Clear(0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ(frame_.Draw(effect, 1.0 + f / 60.0), ffgl::kSuccess);
        }
        EXPECT_TRUE(frame_.Read(&out));
        effect.ReleaseGl();
        EXPECT_TRUE(ReadState(texture) == before) << "the plugin changed the host texture's parameters";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        frame_.Release();
        return out;
    }

    qgtest::DirectFrame frame_;
};

void Parameter(GLuint texture, GLenum name, GLint value)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, name, value);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Levels 1 and down of another, loud picture, and a filter that blends them
// in wherever the input is read smaller than it is.
void MipmapChain(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    int w = kW + 1, h = kH + 1;
    for (int level = 1; w > 1 || h > 1; ++level) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        const std::vector<std::uint8_t> loud(static_cast<size_t>(w) * h * 4, 200);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, loud.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Every host setting draws the picture a plain input (linear, clamp to edge,
// one level) draws, within one 8-bit step, on both settings.
TEST_F(HostInputTextureTest, TheHostsFilterWrapSwizzleAndMipmapsDoNotShapeThePicture)
{
    const struct {
        const char* what;
        std::function<void(GLuint)> prepare;
    } cases[] = {
        {"nearest filtering",
         [](GLuint t) {
             Parameter(t, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
             Parameter(t, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
         }},
        {"repeat",
         [](GLuint t) {
             Parameter(t, GL_TEXTURE_WRAP_S, GL_REPEAT);
             Parameter(t, GL_TEXTURE_WRAP_T, GL_REPEAT);
         }},
        {"red and blue swizzled",
         [](GLuint t) {
             Parameter(t, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
             Parameter(t, GL_TEXTURE_SWIZZLE_B, GL_RED);
         }},
        {"a mipmap chain with a mipmap filter", MipmapChain},
    };
    for (const bool performer : {true, false}) {
        for (const auto* settings : {&kFullFrame, &kPersonWithFeatures}) {
            const std::string name = std::string(performer ? "performer, " : "test picture, ") +
                                     (settings == &kFullFrame ? "full frame" : "person with features");
            const RgbaImage plain = Draw(performer, *settings, [](GLuint) {});
            for (const auto& c : cases) {
                const RgbaImage out = Draw(performer, *settings, c.prepare);
                ASSERT_EQ(out.pixels.size(), plain.pixels.size());
                EXPECT_LE(qgtest::MaxChannelDifference(out, plain), 1)
                    << name << ", " << c.what << ": " << qgtest::DescribeDifferences(out, plain, 1);
            }
        }
    }
}

// A texture name a host may hand over that is not one 2D picture (as some
// hosts hand a rectangle texture).
struct OtherTexture {
    GLenum target;
    GLenum binding;
    // What the failure report says.
    const char* says = "";
    GLenum format = GL_RGBA8;
    bool storage = true;
    GLuint name = 0;

    void Create()
    {
        GLint previous = 0;
        glGetIntegerv(binding, &previous);
        glGenTextures(1, &name);
        glBindTexture(target, name);
        const std::vector<std::uint8_t> grey(static_cast<size_t>(64) * 64 * 6 * 4, 128);
        const GLenum layout = format == GL_RGBA8UI ? GL_RGBA_INTEGER : GL_RGBA;
        if (!storage) {
        } else if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY) {
            glTexImage3D(target, 0, format, 64, 64, 4, 0, layout, GL_UNSIGNED_BYTE, grey.data());
        } else if (target == GL_TEXTURE_CUBE_MAP) {
            for (GLenum face = 0; face < 6; ++face)
                glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, format, 64, 64, 0, layout, GL_UNSIGNED_BYTE,
                             grey.data());
        } else if (target == GL_TEXTURE_2D_MULTISAMPLE) {
            glTexImage2DMultisample(target, 2, format, 64, 64, GL_TRUE);
        } else {
            glTexImage2D(target, 0, format, 64, 64, 0, layout, GL_UNSIGNED_BYTE, grey.data());
        }
        if (target != GL_TEXTURE_2D_MULTISAMPLE)
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, format == GL_RGBA8UI ? GL_NEAREST : GL_LINEAR);
        glBindTexture(target, static_cast<GLuint>(previous));
    }
    void Release()
    {
        glDeleteTextures(1, &name);
        name = 0;
    }
};

FFResult DrawWith(Kalo_Glimmet& effect, const qgtest::DirectFrame& frame, GLuint texture)
{
    FFGLTextureStruct record{64, 64, 64, 64, texture};
    FFGLTextureStruct* records[1] = {&record};
    const ProcessOpenGLStruct process{1u, records, frame.Target().framebuffer};
    glBindFramebuffer(GL_FRAMEBUFFER, frame.Target().framebuffer);
    glViewport(0, 0, 64, 64);
    const FFResult result = effect.DrawFrame(process);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
}

// Frames enough for the smoothed fields to settle on a still picture; the last.
RgbaImage Settled(Kalo_Glimmet& effect, const qgtest::DirectFrame& frame, GLuint texture)
{
    RgbaImage out;
    for (int f = 0; f < 4; ++f) {
        frame.Clear(0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(DrawWith(effect, frame, texture), ffgl::kSuccess);
    }
    EXPECT_TRUE(frame.Read(&out));
    return out;
}

// A 3D, cube-map, array, multisample or integer texture, or one without
// storage, fails the frame with one report and no GL error, and an error the
// host left pending is still the one pending after the call; a 2D input draws
// again afterwards. A rectangle texture holds one picture and is drawn as the
// same picture in a 2D texture is.
TEST_F(HostInputTextureTest, AnInputThatIsNotOnePictureFailsTheFrameCleanly)
{
    const unsigned char grey[4] = {128, 128, 128, 128};
    ASSERT_TRUE(frame_.Create(64, 64, ffglhost::MakeSolidImage(64, 64, grey)));
    Kalo_Glimmet effect;
    ASSERT_TRUE(frame_.Setup(effect));
    const RgbaImage fromPlane = Settled(effect, frame_, frame_.Input().name);

    OtherTexture unreadable[] = {
        {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, "3D, cube-map or array"},
        {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, "3D, cube-map or array"},
        {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, "3D, cube-map or array"},
        {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE, "multisample"},
        {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "integers", GL_RGBA8UI},
        {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "no storage", GL_RGBA8, false},
    };
    GLint samples = 0;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &samples);
    for (OtherTexture& other : unreadable) {
        // softpipe has no multisample textures.
        if (other.target == GL_TEXTURE_2D_MULTISAMPLE && samples < 2)
            continue;
        other.Create();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::size_t before = qgtest::FailureReports().size();
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(DrawWith(effect, frame_, other.name), ffgl::kFailure) << std::hex << other.target;
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << std::hex << other.target;
        }
        EXPECT_EQ(qgtest::FailureReports().size(), before + 1) << std::hex << other.target;
        EXPECT_EQ(qgtest::CountReportsContaining("cannot be read as a picture", before), 1);
        EXPECT_EQ(qgtest::CountReportsContaining(other.says, before), 1) << other.says;
        // The host's own error, made before the call.
        glBindVertexArray(0xffffff);
        EXPECT_EQ(DrawWith(effect, frame_, other.name), ffgl::kFailure);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "the host's error is gone";
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        other.Release();
    }

    OtherTexture rectangle{GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE};
    rectangle.Create();
    glBindVertexArray(0xffffff);
    EXPECT_EQ(DrawWith(effect, frame_, rectangle.name), ffgl::kSuccess);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "the host's error is gone";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const RgbaImage fromRectangle = Settled(effect, frame_, rectangle.name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(qgtest::MaxChannelDifference(fromRectangle, fromPlane), 0)
        << qgtest::DescribeDifferences(fromRectangle, fromPlane, 0);
    rectangle.Release();

    const RgbaImage again = Settled(effect, frame_, frame_.Input().name);
    EXPECT_EQ(qgtest::MaxChannelDifference(again, fromPlane), 0) << qgtest::DescribeDifferences(again, fromPlane, 0);
    effect.ReleaseGl();
}

} // namespace
