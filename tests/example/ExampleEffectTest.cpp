// The example effect as a host sees it: its own library loaded through the
// host library, its description and parameter list, and its pictures on the
// real driver compared with the tint computed here, with the host's GL state
// checked around every call.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/PluginFixture.h"
#include "support/PluginSession.h"
#include "support/PremultipliedCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ffglhost::HostFramebuffer;
using ffglhost::InputTexture;
using ffglhost::RgbaImage;

// The effect's three, then the framework's fourteen: the four motion
// parameters, no Studio_3D (the effect does not ask for relief), and the ten
// every effect gets.
constexpr FFUInt32 kOwnParameters = 3;
constexpr FFUInt32 kFrameworkParameters = 14;
constexpr FFUInt32 kHue = 0;
constexpr FFUInt32 kAmount = 1;
constexpr FFUInt32 kMode = 2;

TEST(ExampleDescription, NameIdAndParameters)
{
    qgtest::PluginSession session;
    std::string error;
    ASSERT_TRUE(session.Open(&error)) << error;
    ffglhost::PluginHost& host = *session.host;

    const PluginInfoStruct* info = host.Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ffglhost::PluginIdText(*info), "QGX1");
    EXPECT_EQ(ffglhost::PluginNameText(*info), "Example Tint");
    EXPECT_EQ(info->PluginType, ffgl::kPluginTypeEffect);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);

    ASSERT_TRUE(host.Initialise().Succeeded());
    EXPECT_EQ(host.ParameterCount().Value(), kOwnParameters + kFrameworkParameters);

    const struct {
        FFUInt32 index;
        const char* name;
        FFUInt32 type;
        float defaultValue;
        float min, max; // the option's range spans its indices
    } cases[] = {
        {kHue, "Tint_Hue", ffgl::kTypeStandard, 0.6f, 0.0f, 1.0f},
        {kAmount, "Tint_Amount", ffgl::kTypeStandard, 0.5f, 0.0f, 1.0f},
        {kMode, "Tint_Mode", ffgl::kTypeOption, 0.0f, 0.0f, 1.0f},
        // The framework's parameters follow the effect's.
        {kOwnParameters, "Motion_Mode", ffgl::kTypeOption, 0.0f, 0.0f, 1.0f},
        {kOwnParameters + kFrameworkParameters - 1, "Render_Scale", ffgl::kTypeOption, 0.0f, 0.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host.ParameterNameText(c.index), c.name);
        EXPECT_EQ(host.ParameterType(c.index).Value(), c.type);
        EXPECT_FLOAT_EQ(host.ParameterDefault(c.index).Float(), c.defaultValue);
        RangeStruct range{};
        ASSERT_TRUE(host.Range(c.index, &range).Succeeded());
        EXPECT_FLOAT_EQ(range.min, c.min);
        EXPECT_FLOAT_EQ(range.max, c.max);
    }
    ASSERT_EQ(host.OptionCount(kMode).Value(), 2u);
    EXPECT_STREQ(host.OptionName(kMode, 0).Text(), "Multiply");
    EXPECT_STREQ(host.OptionName(kMode, 1).Text(), "Luma");
    EXPECT_EQ(host.FindParameter("Studio_3D"), -1);
    // Scope starts on the whole frame (mask variant 2).
    EXPECT_FLOAT_EQ(host.ParameterDefault(static_cast<FFUInt32>(host.FindParameter("Scope"))).Float(), 0.0f);
    EXPECT_TRUE(host.Deinitialise().Succeeded());
}

// The tint as the effect states it, on straight colour: Multiply gives
// colour x tint, Luma gives luma x tint, mixed in by the amount; coverage
// is kept. Computed from the 8-bit input the plugin was given.
RgbaImage ExpectedTint(const RgbaImage& input, double hue, double amount, int mode)
{
    std::array<double, 3> tint{};
    for (int k = 0; k < 3; ++k) {
        const double shifted = hue + std::array<double, 3>{0.0, 2.0 / 3.0, 1.0 / 3.0}[k];
        const double p = std::abs((shifted - std::floor(shifted)) * 6.0 - 3.0);
        tint[k] = std::clamp(p - 1.0, 0.0, 1.0);
    }
    RgbaImage out = input;
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const std::uint8_t* in = input.At(x, y);
            const double a = in[3] / 255.0;
            std::array<double, 3> s{};
            for (int k = 0; k < 3; ++k)
                s[k] = a > 1e-4 ? in[k] / 255.0 / a : 0.0;
            const double luma = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
            for (int k = 0; k < 3; ++k) {
                const double tinted = (mode == 1 ? luma : s[k]) * tint[k];
                const double c = std::clamp(s[k] + (tinted - s[k]) * amount, 0.0, 1.0);
                out.At(x, y)[k] = static_cast<std::uint8_t>(std::lround(c * a * 255.0));
            }
        }
    }
    return out;
}

class ExampleTintPicture : public qgtest::PluginFixture {};

TEST_F(ExampleTintPicture, TintsAsSetAndStaysValidPremultiplied)
{
    constexpr int kWidth = 48;
    constexpr int kHeight = 32;
    // 8-bit in and out, and straight colour divided by alpha 100/255 on the
    // translucent squares: one step of rounding either way.
    constexpr int kTolerance = 1;
    std::string error;
    const RgbaImage picture = qgtest::MakeTestPicture(kWidth, kHeight);
    InputTexture input;
    ASSERT_TRUE(input.Create(picture, &error)) << error;
    HostFramebuffer target;
    ASSERT_TRUE(target.Create(kWidth, kHeight, &error)) << error;
    void* instance = Instantiate(kWidth, kHeight, target.framebuffer);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(host_->DisplayNameText(instance, kHue), "Tint Hue");
    EXPECT_EQ(host_->DisplayNameText(instance, kAmount), "Tint Amount");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float hue, amount, mode; // as the host sends them
        double expectHue, expectAmount;
        int expectMode;
    } cases[] = {
        {"defaults", 0.6f, 0.5f, 0.0f, 0.6, 0.5, 0},
        {"amount 0 leaves the picture as it came", 0.25f, 0.0f, 0.0f, 0.25, 0.0, 0},
        {"full red multiply keeps red alone", 0.0f, 1.0f, 0.0f, 0.0, 1.0, 0},
        {"half green multiply", 1.0f / 3.0f, 0.5f, 0.0f, 1.0 / 3.0, 0.5, 0},
        {"luma in blue", 2.0f / 3.0f, 1.0f, 1.0f, 2.0 / 3.0, 1.0, 1},
        // An option value selects by its whole part, as the host's index.
        {"1.7 selects Luma", 2.0f / 3.0f, 1.0f, 1.7f, 2.0 / 3.0, 1.0, 1},
        {"0.7 selects Multiply", 2.0f / 3.0f, 1.0f, 0.7f, 2.0 / 3.0, 1.0, 0},
        {"amount beyond its range is held at 1", 0.0f, 5.0f, 0.0f, 0.0, 1.0, 0},
        {"NaN amount counts as its default", 0.0f, nan, 1.0f, 0.0, 0.5, 1},
    };
    double time = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(host_->SetParameter(instance, kHue, c.hue).Succeeded());
        ASSERT_TRUE(host_->SetParameter(instance, kAmount, c.amount).Succeeded());
        ASSERT_TRUE(host_->SetParameter(instance, kMode, c.mode).Succeeded());
        const RgbaImage out = DrawFrames(instance, input, target, 2, time);
        time += 1.0;
        const RgbaImage expected = ExpectedTint(picture, c.expectHue, c.expectAmount, c.expectMode);
        EXPECT_LE(qgtest::MaxChannelDifference(out, expected), kTolerance)
            << qgtest::DescribeDifferences(out, expected, kTolerance);

        std::vector<float> rgba(out.pixels.size());
        std::transform(out.pixels.begin(), out.pixels.end(), rgba.begin(), [](std::uint8_t v) { return v / 255.0f; });
        EXPECT_EQ(qgtest::InvalidPremultipliedPixels(rgba, kWidth, 0.0f), "");
    }

    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    target.Release();
    input.Release();
}

} // namespace
