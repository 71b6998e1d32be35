// The frame driver of ffglqs::Plugin / ffglqs::Effect on the real driver:
// SetupGl, DrawFrame with its uniforms, the base Render, teardown, and the
// host's GL state around all of it.
#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"
#include "host/GlStateSnapshot.h"
#include "platform/GlContextIdentity.h"
#include "platform/GlContextKey.h"
#include "platform/GlLoader.h"
#include "plugin/Clock.h"
#include "plugin/Effect.h"
#include "plugin/ProgramCache.h"

#include "support/AllocationCounter.h"
#include "support/FloatTarget.h"
#include "host/LiveGlObjects.h"
#include "support/OddHostState.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// Gives a parameter whatever type code a test asks for, so the hue, saturation, alpha and boolean
// parameters below can be built directly and handed to AddValueParam.
class AnyParam final : public ffglqs::Param {
public:
    AnyParam(std::string name, FFUInt32 type, float value) : Param(std::move(name), type, value) {}
};

// An effect made from a fragment body alone. The three hooks only count their calls, so a test can
// tell whether set-up reached Init, how often Clean ran and whether each frame updated once.
class BodyEffect : public ffglqs::Effect {
public:
    explicit BodyEffect(std::string body) { SetFragmentBody(std::move(body)); }

    FFResult Init() override
    {
        // Counted before the result is returned, so an Init that reports failure still shows up as
        // one call.
        ++inits;
        return initResult;
    }
    void Clean() override { ++cleans; }
    void OnUpdate() override { ++updates; }

    // What Init returns. Set it before SetupGl to make set-up fail after the program has been
    // built.
    FFResult initResult = ffgl::kSuccess;
    int inits = 0;
    int cleans = 0;
    int updates = 0;
};

// Its body compiles and its set-up is the ordinary one, so the exception first appears inside
// DrawFrame, where the driver already has its own work under way.
class ThrowingEffect final : public BodyEffect {
public:
    ThrowingEffect() : BodyEffect("void main() { fragColor = vec4(1.0); }\n") {}
    FFResult Render(const ProcessOpenGLStruct&) override { throw std::runtime_error("render failed"); }
};

const char* const kCopyBody = "void main() { fragColor = texture(inputTexture, i_uv); }\n";

// An RGBA32F texture of the hardware size whose used part holds `picture`
// and whose padding holds a colour no picture texel has.
struct PaddedInput {
    qgtest::FloatTarget storage;
    FFGLTextureStruct record{};
    // Points into this same object. A copied PaddedInput would still refer to the record of the
    // one it was copied from, so use it in place.
    FFGLTextureStruct* list[1] = {&record};

    bool Create(int width, int height, int hardwareWidth, int hardwareHeight, const std::vector<float>& picture)
    {
        if (!storage.Create(hardwareWidth, hardwareHeight)) {
            return false;
        }
        {
            // Clear acts on the bound framebuffer, hence the inner scope: the binding ends before
            // the texture is bound for the upload.
            qgtest::FloatTarget::Bind bound(storage);
            storage.Clear(-5.0f, 9.0f, -7.0f, 3.0f);
        }
        glBindTexture(GL_TEXTURE_2D, storage.texture);
        // Overwrites only the corner that starts at texel (0, 0), leaving the padding colour in
        // the rest. A 4 x 2 picture in 8 x 4 storage fills 8 of 32 texels, and any sample that
        // strays outside them picks up values such as -5 or 9.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, picture.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The used size comes first, then the allocated size. The ratio of the two is what the
        // driver needs to scale texture coordinates.
        record = {static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), static_cast<FFUInt32>(hardwareWidth),
                  static_cast<FFUInt32>(hardwareHeight), storage.texture};
        return true;
    }
    // The returned struct holds a pointer to list, so this object must outlive every frame drawn
    // with it. The last member is HostFBO, left at 0 unless a test sets it.
    ProcessOpenGLStruct Frame() { return ProcessOpenGLStruct{1, list, 0}; }
};

// Texels run row by row with x fastest, four floats each. Red encodes the column and green the
// row, so texel (3, 2) is (0.3, 0.02, 0.5, 1) and a shifted, flipped or transposed copy cannot
// match.
std::vector<float> Gradient(int width, int height)
{
    std::vector<float> texels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texels.insert(texels.end(), {0.1f * x, 0.01f * y, 0.5f, 1.0f});
        }
    }
    return texels;
}

class PluginDriverTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because loading GL entry points generally needs a current
        // context.
        qgtest::GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
    }
};

TEST_F(PluginDriverTest, RenderDrawsTheUsedPartOfAPaddedInput)
{
    struct Case {
        int width, height, hardwareWidth, hardwareHeight;
    };
    // The cases cover half used in both directions, no padding at all, and uneven ratios: 3 of 16
    // across but 7 of 8 up, which would expose one scale being used for both axes.
    for (const Case c : {Case{4, 2, 8, 4}, Case{5, 3, 5, 3}, Case{3, 7, 16, 8}}) {
        const std::vector<float> picture = Gradient(c.width, c.height);
        PaddedInput input;
        ASSERT_TRUE(input.Create(c.width, c.height, c.hardwareWidth, c.hardwareHeight, picture));
        BodyEffect effect(kCopyBody);
        // The viewport has the picture's size, so one fragment falls on each texel.
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(c.width), static_cast<FFUInt32>(c.height)};
        ASSERT_EQ(effect.SetupGl(viewport), ffgl::kSuccess);
        qgtest::FloatTarget output;
        ASSERT_TRUE(output.Create(c.width, c.height));
        {
            qgtest::FloatTarget::Bind bound(output);
            // Every picture texel has alpha 1, so a pixel the draw missed stays at 0 and fails the
            // comparison.
            output.Clear(0, 0, 0, 0);
            const ProcessOpenGLStruct frame = input.Frame();
            ASSERT_EQ(effect.DrawFrame(frame), ffgl::kSuccess);
        }
        const std::vector<float> drawn = output.Read();
        // Must be an assertion that stops the test, since the loop below indexes both vectors by
        // the same k.
        ASSERT_EQ(drawn.size(), picture.size());
        // Fragment centres land on texel centres, so the copy is exact up to
        // interpolation rounding.
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            ASSERT_NEAR(drawn[k], picture[k], 1e-4f)
                << c.width << "x" << c.height << " in " << c.hardwareWidth << "x" << c.hardwareHeight << ", float "
                << k;
        }
        effect.ReleaseGl();
        output.Release();
        input.storage.Release();
    }
}

TEST_F(PluginDriverTest, InputCoordinatesRunOverTheUsedPartOfALargeTexture)
{
    // A full HD picture in a 2048 x 2048 texture: i_uv at each fragment centre
    // must be that centre's texel centre, (x + 0.5) / 2048.
    const int width = 1920, height = 1080, hardware = 2048;
    PaddedInput input;
    // Only one texel is uploaded and the record is then changed to claim 1920 x 1080. That is
    // enough because the shader outputs i_uv and never samples the texture.
    ASSERT_TRUE(input.Create(1, 1, hardware, hardware, {0, 0, 0, 1}));
    input.record.Width = width;
    input.record.Height = height;
    // Scaled to texels, the first column should read 0.5 and the last 1919.5.
    BodyEffect effect("void main() { fragColor = vec4(i_uv * 2048.0, 0.0, 1.0); }\n");
    ASSERT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, width, height}), ffgl::kSuccess);
    qgtest::FloatTarget output;
    ASSERT_TRUE(output.Create(width, height));
    {
        qgtest::FloatTarget::Bind bound(output);
        const ProcessOpenGLStruct frame = input.Frame();
        ASSERT_EQ(effect.DrawFrame(frame), ffgl::kSuccess);
    }
    const std::vector<float> drawn = output.Read();
    // In texels: a linear filter mixes in a neighbour only beyond this.
    const float tolerance = 1.0f / 64.0f;
    float worst = 0.0f;
    // Strides of 7 and 3 keep the check short while still spanning the picture: 155 rows by 640
    // columns, 99200 fragments.
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 3) {
            const float* texel = &drawn[4 * (static_cast<std::size_t>(y) * width + x)];
            worst = std::max(worst, std::fabs(texel[0] - (x + 0.5f)));
            worst = std::max(worst, std::fabs(texel[1] - (y + 0.5f)));
        }
    }
    EXPECT_LE(worst, tolerance) << "largest distance from the texel centre, in texels";
    effect.ReleaseGl();
    output.Release();
    input.storage.Release();
}

TEST_F(PluginDriverTest, DefaultUniformsFollowTheClockViewportAndBeat)
{
    // Two pixels carry eight values. Their centres lie at x = 0.5 and 1.5, so the test against 1.0
    // sends the first group to pixel 0 and the second to pixel 1.
    BodyEffect effect(R"(
void main()
{
    if (gl_FragCoord.x < 1.0) fragColor = vec4(float(frame), resolution, bpm);
    else fragColor = vec4(time, deltaTime, phase, texture(inputTexture, i_uv).a);
}
)");
    // Deliberately unlike the 2 x 1 target, so the resolution uniform can only match if it comes
    // from the viewport the effect was given.
    ASSERT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 320, 200}), ffgl::kSuccess);
    PaddedInput input;
    ASSERT_TRUE(input.Create(1, 1, 1, 1, {0, 0, 0, 1}));
    qgtest::FloatTarget output;
    ASSERT_TRUE(output.Create(2, 1));

    const bool demo = ffglqs::DemoClockEnabled();
    // With the demo clock the uniform follows these times, except that 4096.25 is expected back as
    // 0.25: the time wraps before it reaches the shader.
    const double hostTimes[] = {10.0, 10.5, 4096.25};
    float previousTime = 0.0f;
    for (int n = 0; n < 3; ++n) {
        effect.SetHostTime(hostTimes[n]);
        // These beats and phases (96, 97, 98 and 0, 0.25, 0.5) are exact in a float, which is why
        // they can be compared with EXPECT_EQ.
        effect.SetBeat(96.0f + n, 0.25f * n);
        // Changes the size between frames without a new SetupGl; the very next frame must already
        // report 64 x 48.
        if (n == 2) {
            effect.SetViewport(FFGLViewportStruct{0, 0, 64, 48});
        }
        {
            qgtest::FloatTarget::Bind bound(output);
            const ProcessOpenGLStruct frame = input.Frame();
            ASSERT_EQ(effect.DrawFrame(frame), ffgl::kSuccess);
        }
        const std::vector<float> a = output.ReadTexel(0, 0);
        const std::vector<float> b = output.ReadTexel(1, 0);
        EXPECT_EQ(a[0], n + 1.0f) << "frame counts from 1";
        EXPECT_EQ(a[1], n == 2 ? 64.0f : 320.0f);
        EXPECT_EQ(a[2], n == 2 ? 48.0f : 200.0f);
        EXPECT_EQ(a[3], 96.0f + n);
        EXPECT_EQ(b[2], 0.25f * n);
        EXPECT_EQ(b[0], effect.FrameClock().Time());
        EXPECT_EQ(b[1], effect.FrameClock().DeltaTime());
        if (demo) {
            const float expected[] = {10.0f, 10.5f, 0.25f};
            EXPECT_FLOAT_EQ(b[0], expected[n]);
        } else {
            // Without the demo clock the values are not predictable, so only their relation is
            // checked: time does not run backwards and the delta is the step since the last frame.
            // On the first pass previousTime is 0, so the delta must equal the time itself.
            EXPECT_GE(b[0], previousTime);
            EXPECT_NEAR(b[1], b[0] - previousTime, 1e-6f);
        }
        previousTime = b[0];
    }
    EXPECT_EQ(effect.updates, 3);
    effect.ReleaseGl();
    output.Release();
    input.storage.Release();
}

TEST_F(PluginDriverTest, ParameterUniformsGroupColoursAndConvertHue)
{
    // Casting the fragment centres 0.5, 1.5 and 2.5 to int gives columns 0, 1 and 2. Tint is
    // declared by three parameters and Glow by four, yet the body reads each as one vector named
    // after the first of its group.
    BodyEffect effect(R"(
void main()
{
    int column = int(gl_FragCoord.x);
    if (column == 0) fragColor = vec4(Tint, Level);
    else if (column == 1) fragColor = Glow;
    else fragColor = vec4(Flag ? 1.0 : 0.0, Choice, 0.0, 1.0);
}
)");
    // The order of these calls fixes the indices 0 to 9 that SetParameterValue uses below. Adding
    // or moving a parameter means changing the values array as well.
    effect.AddParam(ParamRange::Create("Level", 9.0f, {3.0f, 40.0f}));
    effect.AddValueParam(std::make_shared<AnyParam>("Tint", ffgl::kTypeRed, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Tint_G", ffgl::kTypeGreen, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Tint_B", ffgl::kTypeBlue, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Glow", ffgl::kTypeHue, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Glow_S", ffgl::kTypeSaturation, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Glow_B", ffgl::kTypeBrightness, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Glow_A", ffgl::kTypeAlpha, 0.0f));
    effect.AddValueParam(std::make_shared<AnyParam>("Flag", ffgl::kTypeBoolean, 0.0f));
    // All three options hold 0, so a uniform of 1.7 can only be the number that was sent, not the
    // value of a chosen option.
    effect.AddOptionParam(ParamOption::Create("Choice", {{"A", 0.0f}, {"B", 0.0f}, {"C", 0.0f}}, 0));
    ASSERT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 3, 1}), ffgl::kSuccess);
    PaddedInput input;
    ASSERT_TRUE(input.Create(1, 1, 1, 1, {0, 0, 0, 1}));
    qgtest::FloatTarget output;
    ASSERT_TRUE(output.Create(3, 1));

    // The first four fields are sent to Glow, and r, g, b are what it should become; alpha passes
    // through unchanged. flagSent is the raw number sent and flag the result in the shader, where
    // 0.3 and -2 both count as true.
    struct Case {
        float hue, saturation, brightness, alpha;
        float r, g, b;
        float flag, flagSent;
        float choice;
    };
    // Hue is a fraction of a full turn. 1/12 lies halfway from red to yellow, giving (1, 0.5, 0);
    // 5/6 is magenta, which at saturation 0.5 is mixed halfway to white, giving (1, 0.5, 1). With
    // saturation 0 the hue drops out and brightness 0.8 gives plain grey.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {1.0f / 3.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.7f},
        {2.0f / 3.0f, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.5f, 1.0f, 0.3f, 2.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, -2.0f, 0.0f}, // a full turn is red
        {1.0f / 12.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 0.0f, 0.8f, 0.75f, 0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 0.0f},
        {5.0f / 6.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // Listed in parameter order. Level is sent as 12.5 in the units of its 3 to 40 range and
        // must arrive as 12.5, not as a 0 to 1 fraction.
        const float values[] = {12.5f, 0.2f, 0.4f, 0.6f, c.hue, c.saturation, c.brightness, c.alpha, c.flagSent,
                                c.choice};
        for (FFUInt32 i = 0; i < 10; ++i) {
            ASSERT_EQ(effect.SetParameterValue(i, values[i]), ffgl::kSuccess);
        }
        {
            qgtest::FloatTarget::Bind bound(output);
            const ProcessOpenGLStruct frame = input.Frame();
            ASSERT_EQ(effect.DrawFrame(frame), ffgl::kSuccess);
        }
        const std::vector<float> rgbLevel = output.ReadTexel(0, 0);
        const std::vector<float> glow = output.ReadTexel(1, 0);
        const std::vector<float> flags = output.ReadTexel(2, 0);
        const float expectedRgbLevel[] = {0.2f, 0.4f, 0.6f, 12.5f};
        const float expectedGlow[] = {c.r, c.g, c.b, c.alpha};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(rgbLevel[k], expectedRgbLevel[k], 1e-6f) << "vec3 group, channel " << k;
            EXPECT_NEAR(glow[k], expectedGlow[k], 1e-5f) << "hue " << c.hue << " channel " << k;
        }
        EXPECT_EQ(flags[0], c.flag) << "bool sent " << c.flagSent;
        EXPECT_FLOAT_EQ(flags[1], c.choice) << "an option's uniform is its value as sent";
    }
    effect.ReleaseGl();
    output.Release();
    input.storage.Release();
}

TEST_F(PluginDriverTest, EveryCallLeavesTheHostsGlStateAsItWas)
{
    qgtest::FloatTarget hostTarget;
    ASSERT_TRUE(hostTarget.Create(8, 4));
    qgtest::OddHostState odd;
    ASSERT_TRUE(odd.Create());
    PaddedInput input;
    ASSERT_TRUE(input.Create(8, 4, 16, 8, Gradient(8, 4)));
    // Applied after the textures and targets exist, since creating them changes bindings. The
    // snapshot on the next line is then the one baseline for every comparison in this test.
    odd.Apply(hostTarget.framebuffer, 8, 4);
    const ffglhost::GlStateSnapshot host = ffglhost::GlStateSnapshot::Capture();

    using ffglhost::GlStateSnapshot;
    BodyEffect effect(kCopyBody);
    EXPECT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 8, 4}), ffgl::kSuccess);
    EXPECT_EQ(GlStateSnapshot::Differences(host, GlStateSnapshot::Capture()), "") << "after SetupGl";

    ProcessOpenGLStruct frame = input.Frame();
    // Names the framebuffer the host already has bound, so the frame draws into it and must leave
    // it bound.
    frame.HostFBO = hostTarget.framebuffer;
    EXPECT_EQ(effect.DrawFrame(frame), ffgl::kSuccess);
    EXPECT_EQ(GlStateSnapshot::Differences(host, GlStateSnapshot::Capture()), "") << "after a frame";

    // A frame with no inputs leaves DrawFrame early with a failure, and that path has to put the
    // state back too.
    ProcessOpenGLStruct empty{0, nullptr, hostTarget.framebuffer};
    EXPECT_EQ(effect.DrawFrame(empty), ffgl::kFailure);
    EXPECT_EQ(GlStateSnapshot::Differences(host, GlStateSnapshot::Capture()), "") << "after a failed frame";

    EXPECT_EQ(effect.ReleaseGl(), ffgl::kSuccess);
    EXPECT_EQ(GlStateSnapshot::Differences(host, GlStateSnapshot::Capture()), "") << "after ReleaseGl";

    ThrowingEffect throwing;
    ASSERT_EQ(throwing.SetupGl(FFGLViewportStruct{0, 0, 8, 4}), ffgl::kSuccess);
    // Here the state can only be restored while the exception unwinds, so restoring code placed
    // after the Render call would not be reached.
    EXPECT_THROW(throwing.DrawFrame(frame), std::runtime_error);
    EXPECT_EQ(GlStateSnapshot::Differences(host, GlStateSnapshot::Capture()), "") << "after a throwing frame";
    throwing.ReleaseGl();

    // The odd state goes first, so that the objects released next are no longer the ones it has in
    // use.
    qgtest::OddHostState::Reset();
    odd.Release();
    input.storage.Release();
    hostTarget.Release();
}

TEST_F(PluginDriverTest, AWarmFrameThroughTheHostCallAllocatesNothing)
{
    BodyEffect effect("void main() { fragColor = texture(inputTexture, i_uv) * Level; }\n");
    // This name is too long for a string's inline buffer and the shader has no such uniform.
    // Building a temporary string from it in any frame would show up in the allocation count.
    effect.AddParam(ParamRange::Create("Level_Of_A_Long_Parameter_Name_Beyond_Small_Strings", 1.0f, {0.0f, 2.0f}));
    effect.AddParam(ParamRange::Create("Level", 1.0f, {0.0f, 2.0f}));
    ASSERT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 4, 4}), ffgl::kSuccess);
    // As code 18 registers it: with the context it was made in, which every
    // frame checks.
    const platform::GlContextIdentity context = platform::HoldGlContextMark(platform::CurrentGlContextKey());
    // Must come before the first plugMain call, which passes the effect's address as the instance.
    ffgl::RegisterInstance(&effect, context);
    PaddedInput input;
    ASSERT_TRUE(input.Create(4, 4, 8, 8, Gradient(4, 4)));
    qgtest::FloatTarget output;
    ASSERT_TRUE(output.Create(4, 4));
    ProcessOpenGLStruct frame = input.Frame();
    {
        qgtest::FloatTarget::Bind bound(output);
        // The first frame may fill the location cache.
        ASSERT_EQ(plugMain(ffgl::kProcessOpenGL, ffgl::MixedFromPointer(&frame), &effect).UIntValue, ffgl::kSuccess);
        // Read after the first frame, so only warm frames count. The window covers both setting
        // the parameter and drawing.
        const std::int64_t before = qgtest::AllocationCount();
        for (int n = 0; n < 5; ++n) {
            // Index 1 is Level. The host call carries a float as its bit pattern in an unsigned
            // integer; n from 0 to 4 sends 0.5, 0.75, 1, 1.25 and 1.5.
            SetParameterStruct set{1, ffgl::MixedFromUInt(ffgl::FloatBits(0.5f + 0.25f * n))};
            plugMain(ffgl::kSetParameter, ffgl::MixedFromPointer(&set), &effect);
            ASSERT_EQ(plugMain(ffgl::kProcessOpenGL, ffgl::MixedFromPointer(&frame), &effect).UIntValue,
                      ffgl::kSuccess);
        }
        EXPECT_EQ(qgtest::AllocationCount() - before, 0);
    }
    // Texel (2, 0) has red 0.2, and the last Level was 1.5, so 0.3 is expected.
    EXPECT_NEAR(output.ReadTexel(2, 0)[0], 0.2f * 1.5f, 1e-4f) << "the last Level reached the program";
    // The registry was given the address of a local object, so the entry has to go before the
    // effect does.
    ffgl::ForgetInstance(&effect);
    platform::ReleaseGlContextMark(context);
    effect.ReleaseGl();
    output.Release();
    input.storage.Release();
}

TEST_F(PluginDriverTest, FramesWithoutAUsableInputFail)
{
    BodyEffect effect(kCopyBody);
    ASSERT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 4, 4}), ffgl::kSuccess);
    // Claims a used size of 4 x 4 inside an allocation of 0 x 0.
    FFGLTextureStruct zeroSize{4, 4, 0, 0, 0};
    FFGLTextureStruct* zeroList[1] = {&zeroSize};
    FFGLTextureStruct* nullList[1] = {nullptr};
    // Many pictures in one name; the base's draw reads the input through the
    // same copy as the framework's and turns it away without a GL error.
    GLuint volume = 0;
    glGenTextures(1, &volume);
    glBindTexture(GL_TEXTURE_3D, volume);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_3D, 0);
    // The record looks ordinary, 4 x 4 used of 4 x 4. Only the kind of texture behind the name is
    // wrong, so checking the sizes alone would let it through.
    FFGLTextureStruct volumeInput{4, 4, 4, 4, volume};
    FFGLTextureStruct* volumeList[1] = {&volumeInput};
    const ProcessOpenGLStruct frames[] = {
        {0, nullptr, 0},
        {1, nullptr, 0},
        {1, nullList, 0},
        {1, zeroList, 0}, // an empty allocation would divide by zero in maxUV
        {1, volumeList, 0},
    };
    for (const ProcessOpenGLStruct& frame : frames) {
        EXPECT_EQ(effect.DrawFrame(frame), ffgl::kFailure);
        // Reading the error also clears it, so an error raised by one frame is not blamed on the
        // next.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    effect.ReleaseGl();
    glDeleteTextures(1, &volume);
}

TEST_F(PluginDriverTest, InstancesShareTheirEffectProgram)
{
    // Both baselines are taken before any effect exists, so the closing checks cover everything
    // this test creates.
    const ffglhost::LiveGlObjects before = ffglhost::LiveGlObjects::Count();
    const std::size_t entries = ffglqs::ProgramCache::EntryCount();
    // Held by pointer so that the first instance can be destroyed while the second goes on
    // drawing.
    auto first = std::make_unique<BodyEffect>(kCopyBody);
    auto second = std::make_unique<BodyEffect>(kCopyBody);
    ASSERT_EQ(first->SetupGl(FFGLViewportStruct{0, 0, 4, 4}), ffgl::kSuccess);
    ASSERT_EQ(second->SetupGl(FFGLViewportStruct{0, 0, 4, 4}), ffgl::kSuccess);
    EXPECT_EQ(first->EffectProgram().Name(), second->EffectProgram().Name());
    // Two instances with the same body add one entry between them.
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries + 1);
    EXPECT_EQ(first->inits, 1);

    const GLuint program = first->EffectProgram().Name();
    first->ReleaseGl();
    EXPECT_EQ(first->cleans, 1);
    // The second instance still uses the program, so releasing the first must not delete it.
    EXPECT_TRUE(glIsProgram(program));
    first->ReleaseGl(); // twice is harmless
    first.reset();

    PaddedInput input;
    ASSERT_TRUE(input.Create(4, 4, 4, 4, Gradient(4, 4)));
    qgtest::FloatTarget output;
    ASSERT_TRUE(output.Create(4, 4));
    {
        qgtest::FloatTarget::Bind bound(output);
        const ProcessOpenGLStruct frame = input.Frame();
        EXPECT_EQ(second->DrawFrame(frame), ffgl::kSuccess);
    }
    EXPECT_NEAR(output.ReadTexel(3, 2)[0], 0.3f, 1e-4f);
    second->ReleaseGl();
    // The last user is gone. GL puts off deleting a program that is still current, so this also
    // requires that the draw did not leave it in use.
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries);
    // The test's own target and texture are released before the final count, otherwise they would
    // be reported as left behind.
    output.Release();
    input.storage.Release();
    EXPECT_EQ(ffglhost::LiveGlObjects::Change(before, ffglhost::LiveGlObjects::Count()), "");
}

TEST_F(PluginDriverTest, FailedSetupReleasesEverything)
{
    struct Case {
        const char* label;
        const char* body;
        FFResult init;
        int inits;
    };
    // The bad body fails to compile, so Init is never reached and inits stays 0. In the second
    // case the program builds and Init itself refuses.
    const Case cases[] = {
        {"effect program", "void main() { fragColor = vec4(undefinedName); }\n", ffgl::kSuccess, 0},
        {"Init", kCopyBody, ffgl::kFailure, 1},
    };
    for (const Case& c : cases) {
        const ffglhost::LiveGlObjects before = ffglhost::LiveGlObjects::Count();
        const std::size_t entries = ffglqs::ProgramCache::EntryCount();
        BodyEffect effect(c.body);
        effect.initResult = c.init;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(effect.SetupGl(FFGLViewportStruct{0, 0, 4, 4}), ffgl::kFailure) << c.label;
        const std::string report = ::testing::internal::GetCapturedStdout();
        // Holds in both directions: a compile failure must print something, while a refusal by
        // Init must print nothing.
        EXPECT_EQ(report.empty(), c.init == ffgl::kFailure) << c.label << ": " << report;
        EXPECT_EQ(effect.inits, c.inits) << c.label;
        // In the first case Clean runs although Init never did, so an effect's Clean has to cope
        // with nothing having been initialised.
        EXPECT_EQ(effect.cleans, 1) << c.label << ": ReleaseGl runs after a failed set-up";
        EXPECT_EQ(effect.EffectProgram().Name(), 0u) << c.label;
        EXPECT_EQ(effect.Quad().vertexArray, 0u) << c.label;
        EXPECT_EQ(effect.Quad().buffer, 0u) << c.label;
        // In the second case the program had already been built, so the failure must also take its
        // cache entry back out.
        EXPECT_EQ(ffglqs::ProgramCache::EntryCount(), entries) << c.label;
        EXPECT_EQ(ffglhost::LiveGlObjects::Change(before, ffglhost::LiveGlObjects::Count()), "") << c.label;
    }
}

} // namespace
