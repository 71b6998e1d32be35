// The echo ring on pixels: a test effect shows echoTex0..3 side by side with
// echoAge and echoCount, fed solid pictures whose red channel names the frame.
#include "fx/FXBase.h"

#include "support/FloatFrame.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Eight columns: echoes 0..3, then echoAge, then echoCount. The comment's
// mention of inertia keeps the inertia displacement out of the picture.
const char* const kEchoText = R"GLSL(
// no inertia: the echoes are shown where they are
#define FX_RAW_OUTPUT
void main() {
    vec2 uv = i_uv / maxUV;
    int col = int(uv.x * 8.0);
    if (col < 4) fragColor = echoAt(col, uv);
    else if (col == 4) fragColor = echoAge;
    else fragColor = vec4(float(echoCount), 0.0, 0.0, 1.0);
}
)GLSL";

class EchoEffect final : public fx::FXBase {
public:
    EchoEffect(int count, bool delayParam, float defaultDelay)
    {
        if (delayParam)
            AddParam(ffglqs::ParamRange::Create("Delay", 0.0f, {0.0f, 1.0f}));
        EnableHistory(count, 0.5f, defaultDelay);
        SetupEffect(kEchoText, false, 0, 2);
    }

    // The textures on units 9..12 while the effect's quad is drawn.
    void OnBeforeDraw() override
    {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (int i = 0; i < 4; ++i) {
            glActiveTexture(GL_TEXTURE9 + i);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundEchoes[i]);
        }
        glActiveTexture(static_cast<GLenum>(active));
    }

    GLint boundEchoes[4] = {};
};

const int kW = 64, kH = 16;
// Picture k has the red value 20 k.
unsigned char Red(int k) { return static_cast<unsigned char>(20 * k); }

class EchoRingTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(frame.Create(kW, kH, qgtest::RedPicture(kW, kH, Red(0))));
    }
    void TearDown() override
    {
        frame.Release();
        qgtest::GlTest::TearDown();
    }

    // Draws picture k at host time t.
    void DrawPicture(fx::FXBase& effect, int k, double t)
    {
        ASSERT_TRUE(frame.Update(qgtest::RedPicture(kW, kH, Red(k))));
        ASSERT_EQ(frame.Draw(effect, t), ffgl::kSuccess);
    }
    // The red value of echo i as the effect saw it, in 0..255.
    float EchoRed(int i) const { return frame.Texel(i * 8 + 4, kH / 2)[0] * 255.0f; }
    float Age(int i) const { return frame.Texel(4 * 8 + 4, kH / 2)[i]; }

    qgtest::FloatFrame frame;
};

TEST_F(EchoRingTest, NewestFirstOldestRepeatedAndAPauseRefillsEverySlot)
{
    EchoEffect effect(3, false, 0.1f);
    ASSERT_TRUE(frame.Setup(effect));

    struct Step {
        int picture;
        double t;
        int echoes[4]; // the picture each echo shows
        double ages[4];
    };
    const Step steps[] = {
        {1, 1.0, {1, 1, 1, 1}, {0, 0, 0, 0}},          // first frame: forced
        {2, 1.2, {2, 1, 1, 1}, {0, 0.2, 0.2, 0.2}},    // slot 0
        {3, 1.4, {3, 2, 1, 1}, {0, 0.2, 0.4, 0.4}},    // slot 1
        {4, 1.6, {4, 3, 2, 2}, {0, 0.2, 0.4, 0.4}},    // slot 2, slot 0 is now the oldest
        {5, 1.65, {4, 3, 2, 2}, {0.05, 0.25, 0.45, 0.45}}, // within the delay: no capture
        {6, 3.65, {6, 6, 6, 6}, {0, 0, 0, 0}},         // a 2 s pause: forced
    };
    for (const Step& s : steps) {
        DrawPicture(effect, s.picture, s.t);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(EchoRed(i), Red(s.echoes[i]), 0.01) << "echo " << i << " at t " << s.t;
            EXPECT_NEAR(Age(i), s.ages[i], 1e-5) << "age " << i << " at t " << s.t;
        }
        EXPECT_EQ(frame.Texel(5 * 8 + 4, kH / 2)[0], 3.0f) << "echoCount";
    }
    EXPECT_EQ(effect.Echo().LastDecision(), fx::EchoCapture::Forced);
    EXPECT_EQ(effect.Echo().RingIndex(), 0);
    // After that forced capture echo 0..3 are slots 2, 1, 0, 0.
    const int slots[4] = {2, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<GLuint>(effect.boundEchoes[i]), effect.Echo().Slot(slots[i]).colourTexture)
            << "unit " << 9 + i;
    // Half the viewport, and only the slots in use.
    EXPECT_EQ(effect.Echo().Size().width, kW / 2);
    EXPECT_EQ(effect.Echo().Size().height, 8);
    EXPECT_TRUE(effect.Echo().Slot(2).Exists());
    EXPECT_FALSE(effect.Echo().Slot(3).Exists());
    effect.ReleaseGl();
}

TEST_F(EchoRingTest, CaptureIntervalFromTheDelayParameterOrTheDefault)
{
    const struct {
        const char* name;
        bool delayParam;
        float defaultDelay;
        bool captured[7]; // at 60 frames per second
    } cases[] = {
        // Delay 0 is raised to 0.02 s: every second frame.
        {"Delay 0", true, 0.1f, {true, false, true, false, true, false, true}},
        // Without a Delay parameter the default is taken as it is.
        {"default 0.01", false, 0.01f, {true, true, true, true, true, true, true}},
        {"default 0.04", false, 0.04f, {true, false, false, true, false, false, true}},
    };
    for (const auto& c : cases) {
        EchoEffect effect(2, c.delayParam, c.defaultDelay);
        ASSERT_TRUE(frame.Setup(effect));
        int newest = 0;
        for (int i = 0; i < 7; ++i) {
            DrawPicture(effect, i + 1, 1.0 + i / 60.0);
            if (c.captured[i])
                newest = i + 1;
            EXPECT_NEAR(EchoRed(0), Red(newest), 0.01) << c.name << ", frame " << i;
            EXPECT_NEAR(Age(0), (i + 1 - newest) / 60.0, 1e-5) << c.name << ", frame " << i;
        }
        effect.ReleaseGl();
    }
}

TEST_F(EchoRingTest, CleanThenInitForcesTheFirstCapture)
{
    EchoEffect effect(3, false, 0.1f);
    ASSERT_TRUE(frame.Setup(effect));
    DrawPicture(effect, 1, 1.0);
    DrawPicture(effect, 2, 1.2);
    DrawPicture(effect, 3, 1.4);
    EXPECT_NEAR(EchoRed(2), Red(1), 0.01);

    effect.Clean();
    EXPECT_EQ(effect.Echo().Size().width, 0);
    EXPECT_EQ(effect.Echo().LastCaptureTime(), -1.0);
    ASSERT_EQ(effect.Init(), ffgl::kSuccess);
    // Only 0.05 s later, yet every slot takes the new picture.
    DrawPicture(effect, 4, 1.45);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(EchoRed(i), Red(4), 0.01) << "echo " << i;
        EXPECT_EQ(Age(i), 0.0f) << "age " << i;
    }
    effect.ReleaseGl();
}

} // namespace
