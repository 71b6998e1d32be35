// Program variants: the effect program with the features this frame's
// settings leave without effect compiled out. A variant draws the same
// picture as the full program, the full program draws while a variant is
// being made, and the variant takes over once it is ready.
#include "effects/Kalo_Glimmet.h"
#include "fx/EffectVariants.h"
#include "fx/FXBase.h"

#include "support/DemoClipFrame.h"
#include "support/DirectFrame.h"
#include "support/PluginSession.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ffglhost::RgbaImage;
using Settings = std::vector<std::pair<const char*, float>>;

constexpr int kW = 96;
constexpr int kH = 54;

class EffectVariantsTest : public qgtest::GlTest {
protected:

    // Frames of the demo clip's moving figure drawn by a fresh instance.
    // Before frame f the settings schedule[f] are applied; a script, when
    // given, adds to the schedule as it goes from the program that drew the
    // frame before (kFull: the full program), and the frames end when it
    // answers false.
    using Script = std::function<bool(int frame, unsigned drawnWith, Settings* now)>;
    std::vector<RgbaImage> Draw(bool variants, std::vector<Settings>& schedule, const Script& script = nullptr,
                                std::vector<unsigned>* drawnWith = nullptr)
    {
        qgtest::DirectFrame frame;
        EXPECT_TRUE(frame.Create(kW, kH, qgtest::DemoClipFrame(0.9, kW, kH)));
        Kalo_Glimmet effect;
        EXPECT_TRUE(frame.Setup(effect));
        effect.UseProgramVariants(variants);
        std::vector<RgbaImage> out;
        unsigned last = kFull;
        for (int f = 0;; ++f) {
            if (script) {
                Settings now;
                if (f == kMaxFrames || !script(f, last, &now))
                    break;
                schedule.push_back(now);
            } else if (f == static_cast<int>(schedule.size())) {
                break;
            }
            for (const auto& [name, value] : schedule[static_cast<size_t>(f)])
                qgtest::SetParam(effect, name, value);
            EXPECT_TRUE(frame.Update(qgtest::DemoClipFrame(0.9 + f / 15.0, kW, kH)));
            EXPECT_EQ(frame.Draw(effect, 1.0 + f / 30.0), ffgl::kSuccess);
            RgbaImage picture;
            EXPECT_TRUE(frame.Read(&picture));
            out.push_back(std::move(picture));
            last = effect.LastFrame().variant;
            if (drawnWith != nullptr)
                drawnWith->push_back(last);
        }
        effect.ReleaseGl();
        frame.Release();
        return out;
    }

    // Every frame drawn with variants equals the full program's frame.
    void ExpectFullProgramsPictures(const std::vector<RgbaImage>& withVariants, std::vector<Settings>& schedule,
                                    const std::vector<unsigned>& drawnWith, const std::string& what)
    {
        const std::vector<RgbaImage> full = Draw(false, schedule);
        ASSERT_EQ(full.size(), withVariants.size());
        for (size_t f = 0; f < full.size(); ++f) {
            EXPECT_EQ(qgtest::MaxChannelDifference(withVariants[f], full[f]), 0)
                << what << "frame " << f << " (drawn with variant " << drawnWith[f]
                << "): " << qgtest::DescribeDifferences(withVariants[f], full[f], 0);
        }
    }

    // A compile in the background may take many small frames.
    static constexpr int kMaxFrames = 400;
    static constexpr unsigned kFull = fx::FrameReport::kFullProgram;
};

TEST(VariantFeatures, FollowTheSettingsByTheShadersOwnTests)
{
    Kalo_Glimmet effect;
    const fx::VariantSwitches all{true, true, true};
    // The effect's defaults: inertia on, relief, reveal and volume off, Mix 1.
    EXPECT_EQ(fx::OffFeatures(effect, all), fx::kOffRelief | fx::kOffReveal | fx::kOffVolume | fx::kOffMixInput);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float value;
        unsigned bit;
        bool off;
    } cases[] = {
        // NaN counts as the default, 1 for Inertia and 0 for Studio_3D.
        {"Inertia", 0.0f, fx::kOffInertia, true},     {"Inertia", nan, fx::kOffInertia, false},
        {"Inertia", 1e-6f, fx::kOffInertia, false},   {"Studio_3D", 0.001f, fx::kOffRelief, true},
        {"Studio_3D", 0.0011f, fx::kOffRelief, false}, {"Studio_3D", nan, fx::kOffRelief, true},
        {"Volume_3D", 0.5f, fx::kOffVolume, false},    {"Mix", 0.999f, fx::kOffMixInput, false},
        {"Mix", 7.0f, fx::kOffMixInput, true},
    };
    for (const auto& c : cases) {
        Kalo_Glimmet fresh;
        qgtest::SetParam(fresh, c.name, c.value);
        EXPECT_EQ((fx::OffFeatures(fresh, all) & c.bit) != 0, c.off) << c.name << " = " << c.value;
    }
    // Reveal needs both the mode and an amount.
    Kalo_Glimmet reveal;
    qgtest::SetParam(reveal, "Motion_Mode", 1.0f);
    EXPECT_EQ(fx::OffFeatures(reveal, all) & fx::kOffReveal, 0u);
    qgtest::SetParam(reveal, "Motion", 0.0f);
    EXPECT_NE(fx::OffFeatures(reveal, all) & fx::kOffReveal, 0u);
    // A section the program was assembled without has nothing to drop.
    EXPECT_EQ(fx::OffFeatures(effect, fx::VariantSwitches{}), fx::kOffVolume | fx::kOffMixInput);
    EXPECT_EQ(fx::VariantDefines(fx::kOffRelief | fx::kOffMixInput),
              "#define FX_OFF_INLINE_LOWPASS 1\n#define FX_OFF_RELIEF 1\n#define FX_OFF_MIX_INPUT 1\n");
}

TEST_F(EffectVariantsTest, EveryVariantDrawsTheFullProgramsPicture)
{
    const Settings cases[] = {
        {},
        {{"Inertia", 0.0f}},
        {{"Scope", 1.0f}, {"Studio_3D", 1.0f}},
        {{"Scope", 1.0f}, {"Studio_3D", 1.0f}, {"Volume_3D", 0.7f}, {"Mix", 0.6f}},
        {{"Motion_Mode", 1.0f}, {"Motion", 0.8f}, {"Inertia", 2.0f}},
        {{"Render_Scale", 3.0f}, {"Volume_3D", 1.0f}},
        {{"Scope", 1.0f}, {"Studio_3D", 1.0f}, {"Volume_3D", 1.0f}, {"Mix", 0.5f}, {"Motion_Mode", 1.0f}},
        // The reveal below the input's size reads it filtered.
        {{"Motion_Mode", 1.0f}, {"Edge_Smooth", 0.0f}, {"Render_Scale", 2.0f}},
    };
    for (const Settings& settings : cases) {
        std::string what;
        for (const auto& [name, value] : settings)
            what += std::string(name) + "=" + std::to_string(value) + " ";
        // Until the variant has drawn three frames.
        int variantFrames = 0;
        std::vector<Settings> schedule;
        std::vector<unsigned> drawnWith;
        const std::vector<RgbaImage> pictures = Draw(
            true, schedule,
            [&](int f, unsigned last, Settings* now) {
                if (f == 0)
                    *now = settings;
                variantFrames += last != kFull ? 1 : 0;
                return variantFrames < 3;
            },
            &drawnWith);
        EXPECT_NE(drawnWith.back(), kFull) << what << "never drew with a variant";
        ExpectFullProgramsPictures(pictures, schedule, drawnWith, what);
    }
}

TEST_F(EffectVariantsTest, ASwitchDrawsWithTheFullProgramUntilItsVariantIsReady)
{
    // Studio_3D on at frame 3, off again two frames after its variant took
    // over: every frame is the full program's picture. The frames are drawn
    // at the input's size.
    const unsigned defaults =
        fx::kOffRelief | fx::kOffReveal | fx::kOffVolume | fx::kOffMixInput | fx::kAtInputSize;
    const unsigned relief = defaults & ~fx::kOffRelief;
    int reliefFrames = 0;
    int offAt = -1;
    std::vector<Settings> schedule;
    std::vector<unsigned> drawnWith;
    const std::vector<RgbaImage> pictures = Draw(
        true, schedule,
        [&](int f, unsigned last, Settings* now) {
            if (f == 0)
                *now = {{"Scope", 1.0f}};
            if (f == 3)
                *now = {{"Studio_3D", 1.0f}};
            reliefFrames += last == relief ? 1 : 0;
            if (offAt < 0 && reliefFrames == 2) {
                offAt = f;
                *now = {{"Studio_3D", 0.0f}};
            }
            return offAt < 0 || f < offAt + 3;
        },
        &drawnWith);
    ASSERT_GT(offAt, 0) << "the relief variant never took over";
    EXPECT_EQ(drawnWith[0], defaults) << "the default variant is made with the instance";
    EXPECT_EQ(drawnWith[3], kFull) << "the frame of the switch draws with the full program";
    EXPECT_EQ(drawnWith[static_cast<size_t>(offAt)], defaults) << "back to the variant already made";
    ExpectFullProgramsPictures(pictures, schedule, drawnWith, "");
}

} // namespace
