// The framework's features act on the picture: motion reveal, inertia
// displacement, person scope, luma key, edge smoothing and 3D relief, each
// checked on the pixels of short frame sequences.
#include "effects/Kalo_Glimmet.h"
#include "fx/FXBase.h"

#include "support/DirectFrame.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ffglhost::RgbaImage;

// Shows its input at the wrapper's (possibly displaced) coordinate.
class CopyEffect final : public fx::FXBase {
public:
    CopyEffect() { SetupEffect("void main() { fragColor = texture(inputTexture, i_uv); }\n", true, 0, 0); }
};

struct Setting {
    const char* name;
    float value;
};

void Apply(ffglqs::Plugin& effect, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings) {
        bool found = false;
        for (std::size_t i = 0; i < effect.Params().size(); ++i) {
            if (effect.Params()[i]->GetName() == s.name) {
                effect.SetParameterValue(static_cast<FFUInt32>(i), s.value);
                found = true;
            }
        }
        EXPECT_TRUE(found) << s.name;
    }
}

// Pixels where any channel differs by more than `tolerance`, inside a box.
int DifferingPixels(const RgbaImage& a, const RgbaImage& b, int tolerance, int x0 = 0, int y0 = 0, int x1 = -1,
                    int y1 = -1)
{
    if (x1 < 0)
        x1 = a.width;
    if (y1 < 0)
        y1 = a.height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::abs(a.At(x, y)[c] - b.At(x, y)[c]) > tolerance) {
                    ++n;
                    break;
                }
    return n;
}

const unsigned char kGrey[4] = {90, 110, 130, 255};
const unsigned char kClear[4] = {0, 0, 0, 0};
const unsigned char kWhite[4] = {255, 255, 255, 255};
const int kW = 96, kH = 54;

class FrameworkFeaturesTest : public qgtest::GlTest {
protected:

    // Draws `pictures` in order at 60 frames per second into a fresh
    // instance; `seen(i, output)` looks at each frame.
    template <class Effect>
    void Run(const std::vector<Setting>& settings, const std::vector<RgbaImage>& pictures,
             const std::function<void(std::size_t, const RgbaImage&)>& seen)
    {
        qgtest::DirectFrame frame;
        ASSERT_TRUE(frame.Create(kW, kH, pictures.front()));
        Effect effect;
        ASSERT_TRUE(frame.Setup(effect));
        Apply(effect, settings);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            ASSERT_TRUE(frame.Update(pictures[i]));
            ASSERT_EQ(frame.Draw(effect, 1.0 + static_cast<double>(i) / 60.0), ffgl::kSuccess);
            RgbaImage out;
            ASSERT_TRUE(frame.Read(&out));
            seen(i, out);
        }
        effect.ReleaseGl();
        frame.Release();
    }
    template <class Effect>
    RgbaImage Last(const std::vector<Setting>& settings, const std::vector<RgbaImage>& pictures)
    {
        RgbaImage last;
        Run<Effect>(settings, pictures, [&](std::size_t, const RgbaImage& out) { last = out; });
        return last;
    }
};

// A white square of side 12 on grey, its left edge at x.
RgbaImage Figure(int x, const unsigned char background[4] = kGrey)
{
    return qgtest::SquareOn(kW, kH, background, kWhite, x, 20, 12);
}

TEST_F(FrameworkFeaturesTest, MotionRevealShowsTheEffectOnlyWhereThePictureMoves)
{
    const std::vector<Setting> reveal = {{"Motion_Mode", 1.0f}, {"Motion", 1.0f}};
    const RgbaImage still = qgtest::MakeTestPicture(kW, kH);
    Run<Kalo_Glimmet>(reveal, std::vector<RgbaImage>(6, still), [&](std::size_t i, const RgbaImage& out) {
        EXPECT_LE(qgtest::MaxChannelDifference(out, still), 2) << "a still picture comes back unchanged, frame " << i;
    });

    // Still for four frames, then the square moves 4 pixels a frame.
    std::vector<RgbaImage> moving;
    for (int i = 0; i < 4; ++i)
        moving.push_back(Figure(10));
    for (int i = 1; i <= 5; ++i)
        moving.push_back(Figure(10 + 4 * i));
    const RgbaImage out = Last<Kalo_Glimmet>(reveal, moving);
    const RgbaImage& now = moving.back();
    EXPECT_GT(DifferingPixels(out, now, 8, 10, 20, 42, 32), 40) << "the dots show along the square's path";
    EXPECT_EQ(DifferingPixels(out, now, 2, 60, 0, kW, kH), 0) << "nothing moved on the right";
    EXPECT_EQ(DifferingPixels(out, now, 2, 0, 40, kW, kH), 0) << "nothing moved at the top";
}

// An opaque figure on a transparent background, the person scope keyed by
// alpha: the figure rushes right and stops; the spring displacement then
// lags the picture behind it.
TEST_F(FrameworkFeaturesTest, InertiaDisplacesTheSamplingOnlyWhenOn)
{
    std::vector<RgbaImage> pictures;
    for (int i = 0; i < 3; ++i)
        pictures.push_back(Figure(8, kClear));
    for (int i = 1; i <= 8; ++i)
        pictures.push_back(Figure(8 + 7 * i, kClear));
    for (int i = 0; i < 4; ++i)
        pictures.push_back(pictures.back());
    const std::vector<Setting> person = {{"Scope", 1.0f}, {"Edge_Smooth", 0.0f}, {"Mask_Source", 0.0f}};

    std::vector<Setting> off = person;
    off.push_back({"Inertia", 0.0f});
    Run<CopyEffect>(off, pictures, [&](std::size_t i, const RgbaImage& out) {
        EXPECT_EQ(qgtest::MaxChannelDifference(out, pictures[i]), 0) << "Inertia 0 draws undisplaced, frame " << i;
    });

    std::vector<Setting> strong = person;
    strong.push_back({"Inertia", 2.0f});
    int displaced = 0;
    Run<CopyEffect>(strong, pictures, [&](std::size_t i, const RgbaImage& out) {
        displaced = std::max(displaced, DifferingPixels(out, pictures[i], 8));
    });
    EXPECT_GT(displaced, 10) << "Inertia 2 moves the picture against the figure's motion";
}

// Each feature switched on against the same input gives another picture
// than with it off.
TEST_F(FrameworkFeaturesTest, EachFeatureChangesThePicture)
{
    // Opaque throughout, a bright figure on a dark ground: the luma key sees
    // the figure, the alpha sees the whole frame.
    const RgbaImage figure =
        qgtest::SquareOn(kW, kH, std::vector<unsigned char>{20, 25, 30, 255}.data(), kWhite, 30, 12, 30);
    // A keyed figure whose alpha steps by 0.2: edge smoothing eases the step
    // (a jump of 0.45 or more would be taken at once).
    const RgbaImage faint =
        qgtest::SquareOn(kW, kH, kClear, std::vector<unsigned char>{128, 128, 128, 128}.data(), 30, 12, 30);
    const RgbaImage solid =
        qgtest::SquareOn(kW, kH, kClear, std::vector<unsigned char>{180, 180, 180, 180}.data(), 30, 12, 30);
    const std::vector<RgbaImage> steady(4, figure);
    std::vector<RgbaImage> appearing(4, faint);
    appearing.push_back(solid);

    const struct {
        const char* what;
        bool copy;
        const std::vector<RgbaImage>* pictures;
        std::vector<Setting> off, on;
    } cases[] = {
        {"3D relief", false, &steady, {{"Studio_3D", 0.0f}}, {{"Studio_3D", 1.0f}}},
        {"person scope", false, &steady, {{"Volume_3D", 1.0f}, {"Mask_Source", 1.0f}},
         {{"Volume_3D", 1.0f}, {"Mask_Source", 1.0f}, {"Scope", 1.0f}}},
        {"luma key", false, &steady, {{"Volume_3D", 1.0f}, {"Scope", 1.0f}},
         {{"Volume_3D", 1.0f}, {"Scope", 1.0f}, {"Mask_Source", 1.0f}}},
        {"edge smoothing", true, &appearing, {{"Scope", 1.0f}, {"Edge_Smooth", 0.0f}, {"Inertia", 0.0f}},
         {{"Scope", 1.0f}, {"Edge_Smooth", 1.0f}, {"Inertia", 0.0f}}},
    };
    for (const auto& c : cases) {
        const RgbaImage off = c.copy ? Last<CopyEffect>(c.off, *c.pictures) : Last<Kalo_Glimmet>(c.off, *c.pictures);
        const RgbaImage on = c.copy ? Last<CopyEffect>(c.on, *c.pictures) : Last<Kalo_Glimmet>(c.on, *c.pictures);
        EXPECT_GT(DifferingPixels(off, on, 4), 20) << c.what;
    }
}

} // namespace
