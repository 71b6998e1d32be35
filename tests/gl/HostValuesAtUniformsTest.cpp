// What the host sends reaches the shaders finite and in range, so that no
// picture depends on a shader's isnan (which a compiler may take as false)
// or on clamp of NaN (undefined): the effect program's uniforms are read back
// after frames in which every parameter, the tempo, the bar phase and the
// host time were hostile.
#include "effects/Kalo_Glimmet.h"

#include "support/DirectFrame.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class HostValuesAtUniformsTest : public qgtest::GlTest {
protected:
    void TearDown() override
    {
        frame_.Release();
        qgtest::GlTest::TearDown();
    }

    qgtest::DirectFrame frame_;
};

float Uniform(ffglqs::ShaderProgram& program, const char* name, bool* used)
{
    const GLint location = program.Location(name);
    *used = location >= 0;
    float value = 0.0f;
    if (*used)
        glGetUniformfv(program.Name(), location, &value);
    return value;
}

TEST_F(HostValuesAtUniformsTest, EveryHostValueArrivesFiniteAndInItsRange)
{
    ASSERT_TRUE(frame_.Create(96, 32, qgtest::MakeTestPicture(96, 32)));
    Kalo_Glimmet effect;
    const Kalo_Glimmet defaults;
    ASSERT_TRUE(frame_.Setup(effect));
    ASSERT_EQ(frame_.Draw(effect, 1.0), ffgl::kSuccess);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* label;
        float value;
    } hostile[] = {{"NaN", nan}, {"+Inf", inf}, {"-Inf", -inf}, {"1e30", 1e30f}, {"-1e30", -1e30f}};
    int checked = 0;
    for (const auto& h : hostile) {
        const std::size_t count = effect.Params().size();
        for (std::size_t i = 0; i < count; ++i)
            effect.SetParameterValue(static_cast<FFUInt32>(i), h.value);
        effect.SetBeat(h.value, h.value);
        ASSERT_EQ(frame_.Draw(effect, static_cast<double>(h.value)), ffgl::kSuccess) << h.label;

        ffglqs::ShaderProgram& program = effect.EffectProgram();
        for (std::size_t i = 0; i < count; ++i) {
            const auto& param = effect.Params()[i];
            const bool option = param->GetType() == ffgl::kTypeOption;
            float lo = 0.0f, hi = 0.0f;
            if (option) {
                hi = static_cast<float>(static_cast<const ffglqs::ParamOption&>(*param).GetOptions().size() - 1);
            } else {
                const auto range = static_cast<const ffglqs::ParamRange&>(*param).GetRange();
                lo = range.min;
                hi = range.max;
            }
            // An option sent a value that selects none stores 0.
            float expected = option ? 0.0f : defaults.Params()[i]->GetValue();
            if (!option && std::isfinite(h.value))
                expected = h.value > 0.0f ? hi : lo;
            bool used = false;
            const float value = Uniform(program, param->GetName().c_str(), &used);
            if (!used)
                continue;
            ++checked;
            EXPECT_EQ(value, expected) << param->GetName() << " sent " << h.label;
        }
        // The dot effect's program need not read "time"; the clock behind it must stay finite either way.
        bool used = false;
        const float time = Uniform(program, "time", &used);
        EXPECT_TRUE(!used || std::isfinite(time)) << "time after host time " << h.label;
        EXPECT_TRUE(std::isfinite(effect.FrameClock().Time()) && std::isfinite(effect.FrameClock().Seconds()))
            << "clock after host time " << h.label;
        EXPECT_TRUE(std::isfinite(effect.FrameClock().DeltaTime())) << h.label;
        EXPECT_TRUE(std::isfinite(effect.HostTime())) << h.label;
        const ffgl::Beat beat = effect.FrameBeat();
        EXPECT_TRUE(beat.bpm >= 1.0f && beat.bpm <= 1000.0f) << "tempo " << h.label << ": " << beat.bpm;
        EXPECT_TRUE(beat.barPhase >= 0.0f && beat.barPhase <= 1.0f) << "phase " << h.label << ": " << beat.barPhase;
        EXPECT_TRUE(std::isfinite(effect.Bars().bars)) << h.label;
    }
    EXPECT_GT(checked, 5 * 7) << "the effect program reads its own seven parameters at least";
    effect.ReleaseGl();
}

} // namespace
