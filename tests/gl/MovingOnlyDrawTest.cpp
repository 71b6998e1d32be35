// With the motion reveal at full the effect is drawn on the moving pixels
// only, and the still ones get the input: the picture is the one the effect
// drawn on every pixel gives, bit for bit, whether the reveal reads at the
// input's texels or filtered, on every output path; the draw is taken only
// where it may be; and
// the host's depth state comes back as the host left it.
#include "effects/Kalo_Glimmet.h"
#include "fx/FXBase.h"
#include "host/GlStateSnapshot.h"

#include "support/DemoClipFrame.h"
#include "support/DirectFrame.h"
#include "support/PluginSession.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using ffglhost::RgbaImage;
using Settings = std::vector<std::pair<const char*, float>>;

constexpr int kW = 160;
constexpr int kH = 90;
// A background compile of the variants may take many small frames.
constexpr int kMaxFrames = 400;

struct Drawn {
    std::vector<RgbaImage> pictures;
    std::vector<bool> movingOnly;
    // The reveal history wrote the moving map, which the variants at the
    // input's size read instead of the trail.
    std::vector<bool> movingMap;
};

class MovingOnlyDrawTest : public qgtest::GlTest {
protected:
    // Frames of the demo clip's moving figure, the input `inputScale` times
    // the output's size, until the moving-only draw has drawn `wanted` frames
    // (or `frames` frames when it is off). The host leaves an odd depth
    // state, which every frame must leave alone.
    Drawn Draw(const Settings& settings, bool movingOnly, int inputScale, int wanted, int frames = 0)
    {
        return DrawFrames(settings, movingOnly ? Use::Always : Use::Never, inputScale, wanted, frames,
                          [](int f, int w, int h) { return qgtest::DemoClipFrame(0.9 + f / 15.0, w, h); });
    }

    // The moving-only draw always (where it may be taken), never, or as the
    // plugin chooses by the share of the picture that moves.
    enum class Use { Always, Never, ByShare };
    // The host runs a samples-passed query of its own around every third
    // frame with `hostCounts`.
    template <class Input>
    Drawn DrawFrames(const Settings& settings, Use use, int inputScale, int wanted, int frames, Input input,
                     bool hostCounts = false)
    {
        Drawn out;
        qgtest::DirectFrame frame;
        const int iw = kW * inputScale, ih = kH * inputScale;
        EXPECT_TRUE(frame.Create(kW, kH, input(0, iw, ih)));
        Kalo_Glimmet effect;
        EXPECT_TRUE(frame.Setup(effect));
        if (use != Use::ByShare)
            effect.UseMovingOnlyDraw(use == Use::Always);
        GLuint hostQuery = 0;
        if (hostCounts)
            glGenQueries(1, &hostQuery);
        for (const auto& [name, value] : settings)
            qgtest::SetParam(effect, name, value);
        int movingFrames = 0;
        for (int f = 0; f < kMaxFrames; ++f) {
            if (frames > 0 ? f == frames : movingFrames == wanted)
                break;
            EXPECT_TRUE(frame.Update(input(f, iw, ih)));
            glDepthFunc(GL_GREATER);
            glDepthMask(GL_FALSE);
            // The frame draws with this viewport.
            glViewport(0, 0, kW, kH);
            const ffglhost::GlStateSnapshot before = ffglhost::GlStateSnapshot::Capture();
            const bool counting = hostCounts && f % 3 == 0;
            if (counting)
                glBeginQuery(GL_SAMPLES_PASSED, hostQuery);
            EXPECT_EQ(frame.Draw(effect, 1.0 + f / 30.0), ffgl::kSuccess);
            if (counting) {
                glEndQuery(GL_SAMPLES_PASSED);
                EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << f;
            }
            EXPECT_EQ(ffglhost::GlStateSnapshot::Differences(before, ffglhost::GlStateSnapshot::Capture()), "")
                << "frame " << f;
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
            RgbaImage picture;
            EXPECT_TRUE(frame.Read(&picture));
            out.pictures.push_back(std::move(picture));
            out.movingOnly.push_back(effect.LastFrame().movingOnly);
            out.movingMap.push_back(effect.Fields().Report().movingMapWritten);
            movingFrames += effect.LastFrame().movingOnly ? 1 : 0;
        }
        effect.ReleaseGl();
        frame.Release();
        if (hostQuery != 0)
            glDeleteQueries(1, &hostQuery);
        return out;
    }
};

TEST_F(MovingOnlyDrawTest, DrawsThePictureOfTheWholeDraw)
{
    struct Case {
        const char* what;
        Settings settings;
        int inputScale;
        bool movingMap;
    };
    const Case cases[] = {
        {"motion reveal", {{"Motion_Mode", 1.0f}}, 1, true},
        {"every feature",
         {{"Scope", 1.0f},
          {"Mask_Source", 1.0f},
          {"Motion_Mode", 1.0f},
          {"Inertia", 2.0f},
          {"Studio_3D", 1.0f},
          {"Volume_3D", 1.0f}},
         1,
         true},
        // Not at the input's size: the reveal and the input are read filtered.
        {"every feature, input twice the output's size",
         {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}, {"Mix", 0.6f}},
         2,
         false},
        // Composited into the scaled picture, and into the debris capture.
        {"scaled", {{"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}, {"Render_Scale", 3.0f}}, 1, false},
        {"debris", {{"Motion_Mode", 1.0f}, {"Scope", 1.0f}, {"Material", 9.0f}, {"Debris", 1.0f}}, 1, true},
    };
    for (const Case& c : cases) {
        const Drawn moving = Draw(c.settings, true, c.inputScale, 6);
        ASSERT_TRUE(moving.movingOnly.back()) << c.what << ": the moving-only draw never ran";
        EXPECT_EQ(moving.movingMap.back(), c.movingMap) << c.what;
        const Drawn whole = Draw(c.settings, false, c.inputScale, 0, static_cast<int>(moving.pictures.size()));
        ASSERT_EQ(whole.pictures.size(), moving.pictures.size());
        for (size_t f = 0; f < whole.pictures.size(); ++f) {
            EXPECT_FALSE(whole.movingOnly[f]);
            EXPECT_EQ(qgtest::MaxChannelDifference(moving.pictures[f], whole.pictures[f]), 0)
                << c.what << ", frame " << f << (moving.movingOnly[f] ? " (moving only)" : "") << ": "
                << qgtest::DescribeDifferences(moving.pictures[f], whole.pictures[f], 0);
        }
    }
}

TEST_F(MovingOnlyDrawTest, IsTakenOnlyWhereTheStillPixelsShowTheInputAlone)
{
    // Each frame of these draws the effect on every pixel: the effect's
    // colour weighs something everywhere, or the reveal is off.
    const Settings cases[] = {
        {{"Motion_Mode", 1.0f}, {"Motion", 0.99f}},
        {{"Motion_Mode", 0.0f}, {"Studio_3D", 1.0f}},
        {{"Motion_Mode", 1.0f}, {"Motion", 0.0f}},
    };
    for (const Settings& settings : cases) {
        const Drawn drawn = Draw(settings, true, 1, 0, 40);
        for (size_t f = 0; f < drawn.movingOnly.size(); ++f) {
            EXPECT_FALSE(drawn.movingOnly[f]) << settings[0].first << "/" << settings[1].first << ", frame " << f;
            EXPECT_FALSE(drawn.movingMap[f]) << settings[0].first << "/" << settings[1].first << ", frame " << f
                                             << ": a moving map nothing reads";
        }
    }
}

// A grey whose level jumps every frame: every pixel of it moves.
ffglhost::RgbaImage Flashing(int f, int w, int h)
{
    ffglhost::RgbaImage image;
    image.width = w;
    image.height = h;
    const std::uint8_t level = f % 2 == 0 ? 40 : 210;
    image.pixels.assign(static_cast<size_t>(w) * h * 4, level);
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 255;
    return image;
}

// Where most of the picture moves, the effect drawn on every pixel costs
// less than the mark and the composite around it: the plugin draws it so,
// takes the moving-only draw one frame in MovingShare::kRecountFrames to
// count again, and gives the same pictures as the moving-only draw on
// every frame. Where little moves it stays with the moving-only draw. A
// host counting samples around the frame gets no error, and the plugin
// does not count in its place.
// Its own suite: the slow software driver runs MovingOnlyDrawTest, which
// already shows that both draws give one picture there.
class MovingShareDrawTest : public MovingOnlyDrawTest {};

TEST_F(MovingShareDrawTest, IsLeftWhereMostOfThePictureMoves)
{
    const Settings settings = {{"Motion_Mode", 1.0f}};
    constexpr int kFrames = 3 + 2 * fx::MovingShare::kRecountFrames;
    const Drawn always = DrawFrames(settings, Use::Always, 1, 0, kFrames, Flashing);
    ASSERT_TRUE(always.movingOnly.back()) << "the moving-only draw never ran";
    for (const bool hostCounts : {false, true}) {
        const Drawn chosen = DrawFrames(settings, Use::ByShare, 1, 0, kFrames, Flashing, hostCounts);
        ASSERT_EQ(chosen.pictures.size(), always.pictures.size());
        int movingOnlyFrames = 0;
        for (size_t f = 0; f < chosen.pictures.size(); ++f) {
            EXPECT_EQ(qgtest::MaxChannelDifference(chosen.pictures[f], always.pictures[f]), 0)
                << "frame " << f << (chosen.movingOnly[f] ? " (moving only)" : "") << ": "
                << qgtest::DescribeDifferences(chosen.pictures[f], always.pictures[f], 0);
            movingOnlyFrames += chosen.movingOnly[f] ? 1 : 0;
        }
        // The first frames count; then one in kRecountFrames, and, when the
        // host counts (every third frame), again after a frame it held.
        EXPECT_GE(movingOnlyFrames, 1) << "host counts: " << hostCounts;
        EXPECT_LE(movingOnlyFrames, 3 + 2 + (hostCounts ? kFrames / 3 : 0)) << "host counts: " << hostCounts;
        EXPECT_FALSE(chosen.movingOnly[static_cast<size_t>(kFrames - 2)] &&
                     chosen.movingOnly[static_cast<size_t>(kFrames - 1)])
            << "host counts: " << hostCounts;
    }

    // The demo clip's figure moves on a minority of the picture.
    const Drawn figure = DrawFrames(settings, Use::ByShare, 1, 0, 20,
                                    [](int f, int w, int h) { return qgtest::DemoClipFrame(0.9 + f / 15.0, w, h); });
    int movingOnlyFrames = 0;
    for (size_t f = 5; f < figure.movingOnly.size(); ++f)
        movingOnlyFrames += figure.movingOnly[f] ? 1 : 0;
    EXPECT_EQ(movingOnlyFrames, static_cast<int>(figure.movingOnly.size()) - 5);
}

} // namespace
