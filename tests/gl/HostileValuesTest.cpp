// Hosts may send any float: NaN, infinities, values far outside a
// parameter's range. Through the binary interface, on every output path
// (direct, scaled, input smoothing, studio relief, motion reveal, the luma
// key, debris with each material), every parameter is set to such values
// alone and all together while a keyed performer sprints. The frames are
// drawn into a float host framebuffer, so nothing is hidden by 8-bit
// storage: every output value must be finite and valid premultiplied,
// 0 <= rgb <= a <= 1 (within 1e-6, room for the bilinear upscale of the
// scaled path), and every float texture the instance keeps from frame to
// frame must stay finite, so a hostile value cannot poison later frames. The
// parameter getter must answer what was sent and the display at most 15
// printable characters.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "shaders/CommonPrelude.h"
#include "shaders/KaloGlimmet.h"
#include "shaders/MainWrapper.h"
#include "support/AssembledEffect.h"
#include "support/DemoClipFrame.h"
#include "support/FloatTarget.h"
#include "support/FloatTextureScan.h"
#include "support/PassHarness.h"
#include "support/PluginFixture.h"
#include "support/PremultipliedCheck.h"
#include "support/PreludeHarness.h"
#include "support/ReliefPackImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using ffglhost::RgbaImage;

constexpr float kTolerance = 1e-6f;

// The demo clip's performer from the start of the sprint, a clip frame per
// drawn frame: soft keyed edges, fast motion and flying debris.
RgbaImage PerformerFrame(int frame, int width, int height)
{
    return qgtest::DemoClipFrame(2.4 + frame / 30.0, width, height);
}

struct Setting {
    const char* name;
    float value;
};

struct PathConfig {
    std::string name;
    std::vector<Setting> settings;
    // The parameters taken through the hostile values alone; empty for all.
    std::vector<std::string> alone;
    // The analysis fields are 480 wide with the viewport's aspect, and their
    // passes are most of a frame's cost on the software driver: a wide strip
    // keeps them at their smallest height (16). The debris paths need a
    // taller picture for the performer to throw pieces (about 30 alive).
    int width = 240;
    int height = 8;
    // Frames drawn before the rows, so that pieces are alive and old enough
    // to collide when the hostile values arrive.
    int warmUp = 3;
};

// Every path starts from the same base: the mask follows the picture's alpha,
// no smoothing, full render scale, no relief, reveal or debris.
std::vector<PathConfig> PathConfigs()
{
    const std::vector<Setting> base = {{"Scope", 1.0f},      {"Edge_Smooth", 0.0f}, {"Render_Scale", 1.0f},
                                       {"Motion_Mode", 0.0f}, {"Studio_3D", 0.0f},   {"Material", 0.0f}};
    auto with = [&](std::string name, std::vector<Setting> extra) {
        PathConfig config{std::move(name), base, {}, 240, 8, 3};
        config.settings.insert(config.settings.end(), extra.begin(), extra.end());
        return config;
    };
    std::vector<PathConfig> configs = {
        with("direct", {}),
        with("scaled", {{"Render_Scale", 3.0f}}),
        with("stab", {{"Edge_Smooth", 0.8f}}),
        with("relief", {{"Studio_3D", 1.0f}}),
        with("reveal", {{"Motion_Mode", 1.0f}, {"Motion", 1.0f}}),
        with("luma key", {{"Mask_Source", 1.0f}}),
    };
    // Alone on the first material: every framework parameter (the effect's
    // own settings reach the debris layer only through the captured picture,
    // which HostileSettingsTest and the rows above cover); on the others the
    // parameters the debris passes read for that material's row.
    static const char* const kMaterials[] = {"Fragment", "Solid", "Leaf Paper", "Water",     "Viscous",
                                             "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};
    for (int row = 0; row < 10; ++row) {
        PathConfig config = with(std::string("debris ") + kMaterials[row],
                                 {{"Material", static_cast<float>(row + 2)}, {"Debris", 1.0f}});
        if (row == 0) {
            config.alone = {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay", "Studio_3D",  "Debris",
                            "Collide",     "Ground", "Material",    "Edge_Smooth",  "Inertia",    "Scope",
                            "Mask_Source", "Luma_Key", "Render_Scale"};
        } else {
            config.alone = {"Debris", "Collide", "Ground", "Inertia"};
        }
        config.width = 128;
        config.height = 16;
        config.warmUp = 10;
        configs.push_back(config);
    }
    return configs;
}

struct Hostile {
    std::string label;
    float value;
};

class HostileValuesTest : public qgtest::PluginFixture {
protected:
    struct Param {
        FFUInt32 index;
        std::string name;
        bool option;
        float minimum, maximum;
        FFUInt32 defaultBits;
    };

    void SetUp() override
    {
        PluginFixture::SetUp();
        if (HasFatalFailure())
            return;
        const FFUInt32 count = host_->ParameterCount().Value();
        ASSERT_EQ(count, 22u);
        for (FFUInt32 i = 0; i < count; ++i) {
            Param p{i, host_->ParameterNameText(i), host_->ParameterType(i).Value() == ffgl::kTypeOption, 0.0f, 1.0f,
                    host_->ParameterDefault(i).Value()};
            if (p.option) {
                p.maximum = static_cast<float>(host_->OptionCount(i).Value()) - 1.0f;
            } else {
                RangeStruct range{};
                ASSERT_TRUE(host_->Range(i, &range).Succeeded()) << p.name;
                p.minimum = range.min;
                p.maximum = range.max;
            }
            params_.push_back(p);
        }
    }

    void TearDown() override
    {
        input_.Release();
        target_.Release();
        PluginFixture::TearDown();
    }

    std::vector<Hostile> HostileValues(const Param& p) const
    {
        const float inf = std::numeric_limits<float>::infinity();
        return {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                {"+Inf", inf},
                {"-Inf", -inf},
                {"-1e30", -1e30f},
                {"1e30", 1e30f},
                {"minimum " + qgtest::DescribeFloat(p.minimum), p.minimum},
                {"maximum " + qgtest::DescribeFloat(p.maximum), p.maximum}};
    }

    // The value a parameter has on this path: its setting there, or its default.
    FFUInt32 PathBits(const PathConfig& config, const Param& p) const
    {
        FFUInt32 bits = p.defaultBits;
        for (const Setting& s : config.settings) {
            if (p.name == s.name)
                bits = ffgl::FloatBits(s.value);
        }
        return bits;
    }

    void ApplyPath(void* instance, const PathConfig& config)
    {
        for (const Param& p : params_)
            host_->SetParameterBits(instance, p.index, PathBits(config, p));
    }

    // Sets the value and checks what the host reads back: a ranged parameter
    // keeps exactly what was sent; an option keeps a value that selects one of
    // its entries (anything else selects the first and reads 0); the display
    // is at most 15 printable characters.
    void SetAndCheckAnswers(void* instance, const Param& p, float value, const std::string& where)
    {
        if (!host_->SetParameter(instance, p.index, value).Succeeded())
            Fail(where + ": setting the value failed");
        const FFUInt32 sent = ffgl::FloatBits(value);
        const FFUInt32 got = host_->GetParameter(instance, p.index).Value();
        if (!p.option && got != sent)
            Fail(where + ": the getter answers " + qgtest::DescribeFloat(ffgl::FloatFromBits(got)));
        if (p.option) {
            const bool selects = value > -1.0f && value < p.maximum + 1.0f;
            const float expected = selects ? value : 0.0f;
            if (got != ffgl::FloatBits(expected))
                Fail(where + ": the option getter answers " + qgtest::DescribeFloat(ffgl::FloatFromBits(got)) + ", not " +
                     qgtest::DescribeFloat(expected));
        }
        const char* display = host_->ParameterDisplay(instance, p.index).Text();
        if (display == nullptr) {
            Fail(where + ": no display text");
            return;
        }
        const size_t length = strnlen(display, 64);
        bool printable = length > 0 && length <= 15;
        for (size_t k = 0; k < length; ++k)
            printable = printable && display[k] >= 0x20 && display[k] < 0x7f;
        if (!printable)
            Fail(where + ": display text \"" + std::string(display, length) + "\" is not 1 to 15 printable characters");
    }

    // One frame of the moving picture and its output checked; with
    // checkState also the kept state. A non-finite value in a feedback
    // target stays there, so looking at the end of each run of hostile
    // values finds it without reading every texture every frame.
    void DrawAndCheck(void* instance, const std::string& where, bool checkState = false)
    {
        ASSERT_TRUE(input_.Update(PerformerFrame(frame_, target_.width, target_.height)));
        target_.Clear(0.0f, 0.0f, 0.0f, 0.0f);
        odd_.Apply(target_.framebuffer, target_.width, target_.height);
        host_->SetTime(instance, 1.0 + frame_ / 60.0);
        ++frame_;
        if (!host_->Process(instance, &input_.record, target_.framebuffer).Succeeded()) {
            Fail(where + ": the frame failed");
            return;
        }
        CheckOutput(where);
        if (!checkState)
            return;
        const std::string state = qgtest::NonFiniteTexels(qgtest::LiveTextureNames(), before_);
        if (!state.empty())
            Fail(where + ": kept state not finite:\n" + state);
    }

    void CheckOutput(const std::string& where)
    {
        const std::string invalid = qgtest::InvalidPremultipliedPixels(target_.Read(), target_.width, kTolerance);
        if (!invalid.empty())
            Fail(where + ": " + invalid);
    }

    void Fail(const std::string& line)
    {
        if (failures_.size() < 40)
            failures_.push_back(line);
    }

    void RunPath(const PathConfig& config)
    {
        const auto start = std::chrono::steady_clock::now();
        failures_.clear();
        ASSERT_TRUE(target_.Create(config.width, config.height));
        // The picture sits in a larger texture, as hosts often hand it over.
        input_.Release();
        std::string error;
        ASSERT_TRUE(input_.Create(PerformerFrame(0, config.width, config.height), config.width + 8,
                                  config.height + 4, nullptr, &error))
            << error;
        before_ = qgtest::LiveTextureNames();
        void* instance = Instantiate(config.width, config.height, target_.framebuffer);
        ASSERT_NE(instance, nullptr);

        ApplyPath(instance, config);
        for (int f = 0; f < config.warmUp; ++f)
            DrawAndCheck(instance, config.name + ", path settings, frame " + std::to_string(f),
                         f == config.warmUp - 1);

        // Alone: one parameter at a time runs through its hostile values, a
        // frame each, then comes back to the path's value for one more frame.
        for (const Param& p : params_) {
            if (!config.alone.empty() &&
                std::find(config.alone.begin(), config.alone.end(), p.name) == config.alone.end())
                continue;
            for (const Hostile& h : HostileValues(p)) {
                const std::string where = config.name + ", " + p.name + " = " + h.label;
                SetAndCheckAnswers(instance, p, h.value, where);
                DrawAndCheck(instance, where);
            }
            host_->SetParameterBits(instance, p.index, PathBits(config, p));
            DrawAndCheck(instance, config.name + ", " + p.name + " back to the path's value", true);
        }

        // Together: every parameter at the same hostile value (NaN, the
        // infinities, -1e30, 1e30, then each at its own minimum and maximum),
        // then every parameter at a different one, rotated.
        const size_t kinds = HostileValues(params_[0]).size();
        for (size_t k = 0; k < kinds; ++k) {
            std::string label;
            for (const Param& p : params_) {
                const Hostile h = HostileValues(p)[k];
                host_->SetParameter(instance, p.index, h.value);
                label = h.label.substr(0, h.label.find(' '));
            }
            for (int f = 0; f < 2; ++f)
                DrawAndCheck(instance, config.name + ", all parameters " + label + ", frame " + std::to_string(f),
                             f == 1);
        }
        for (size_t k = 0; k < kinds; ++k) {
            for (size_t i = 0; i < params_.size(); ++i)
                host_->SetParameter(instance, params_[i].index, HostileValues(params_[i])[(i + k) % kinds].value);
            DrawAndCheck(instance, config.name + ", all parameters mixed, rotation " + std::to_string(k), true);
        }
        ApplyPath(instance, config);
        for (int f = 0; f < 2; ++f)
            DrawAndCheck(instance, config.name + ", back to the path settings, frame " + std::to_string(f), true);

        EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
        std::string all;
        for (const std::string& line : failures_)
            all += line + "\n";
        EXPECT_TRUE(failures_.empty()) << all;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ hostile  ] %s: %d frames in %.1f s\n", config.name.c_str(), frame_, seconds);
        frame_ = 0;
    }

    qgtest::FloatTarget target_;
    ffglhost::InputTexture input_;
    std::vector<Param> params_;
    std::set<GLuint> before_;
    std::vector<std::string> failures_;
    int frame_ = 0;
};

TEST_F(HostileValuesTest, DirectScaledSmoothedReliefRevealAndLumaKeyStayFiniteAndPremultiplied)
{
    const std::vector<PathConfig> configs = PathConfigs();
    for (size_t i = 0; i < 6; ++i) {
        RunPath(configs[i]);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(HostileValuesTest, DebrisWithEveryMaterialStaysFiniteAndPremultiplied)
{
    const std::vector<PathConfig> configs = PathConfigs();
    for (size_t i = 6; i < configs.size(); ++i) {
        RunPath(configs[i]);
        if (HasFatalFailure())
            return;
    }
}

// The dot-screen program as the plugin assembles it, every wrapper section
// compiled: a setting the host sends as NaN, an infinity or +-1e30 draws
// exactly what the nearer end of its range draws (NaN counts as the
// minimum), rather than a blank or undefined picture.
class HostileSettingsTest : public qgtest::PassTest {
protected:
    static constexpr int kW = 48, kH = 24;

    struct Settings {
        // 13-pixel cells do not put every pixel on a cell centre here.
        float values[10] = {13.0f, 0.3f, 0.5f, 0.7f, 0.4f, 0.6f, 0.8f, 1.0f, 0.7f, 1.0f};
    };
    static constexpr const char* kNames[10] = {"Dot_Size", "Gap",       "Glow",   "Hue",    "Tint",
                                               "Volume_3D", "Mix", "Inertia", "Motion", "Studio_3D"};
    static constexpr float kLow[10] = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kHigh[10] = {40.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f};

    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (HasFatalFailure())
            return;
        const fx::AssemblyInputs inputs{{true, true, true}, shaders::kCommonPrelude, shaders::kKaloGlimmetShader,
                                        shaders::kMainWrapper};
        ASSERT_TRUE(program_.Compile(qgtest::AssembledEffectFragment(inputs, qgtest::kDotScreenParameterNames)));
        // A soft-edged picture of varied colour; a body whose wide blur
        // slopes across the rim's contour; a displacement the inertia
        // section passes on; half-faded motion.
        std::vector<float> picture, field;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const float a = std::clamp(1.5f - std::fabs(x - kW * 0.5f) / (kW * 0.25f), 0.0f, 1.0f);
                picture.insert(picture.end(), {a * (x % 7) / 6.0f, a * (y % 5) / 4.0f, a * 0.5f, a});
            }
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const float b = 0.2f + 0.75f * (x + 0.5f) / 16.0f;
                field.insert(field.end(), {1.0f, b, b, 0.3f + 0.05f * y});
            }
        }
        input_.image.Create(kW, kH, picture);
        field_.image.Create(16, 8, field);
        phys_.image.Create(8, 8, qgtest::CpuImage(8, 8, 0.2f, -0.1f, 0.01f, -0.004f).rgba);
        reveal_.image.Create(8, 8, qgtest::CpuImage(8, 8, 0.3f, 0.0f, 0.0f, 1.0f).rgba);
        target_.image.Create(kW, kH);
        ASSERT_TRUE(pack_.Make(field_.image));
    }

    void TearDown() override
    {
        program_.Release();
        pack_.Release();
        qgtest::PassTest::TearDown();
    }

    std::vector<float> Draw(const Settings& s)
    {
        const float* v = s.values;
        program_.Draw(target_.image,
                      {{"inputTexture", &input_.image}, {"maskField", &field_.image}, {"physField", &phys_.image},
                       {"revealField", &reveal_.image}, pack_.Slopes(), pack_.Volume(),
                       pack_.RimTaps()},
                      {{"maxUV", 1.0f, 1.0f}, {"fieldTexel", 1.0f / 16, 1.0f / 8}, {"time", 1.25f},
                       {"Motion_Mode", 1.0f}, {"fxInertiaPre", 0.0f}, {kNames[0], v[0]}, {kNames[1], v[1]},
                       {kNames[2], v[2]}, {kNames[3], v[3]}, {kNames[4], v[4]}, {kNames[5], v[5]},
                       {kNames[6], v[6]}, {kNames[7], v[7]}, {kNames[8], v[8]}, {kNames[9], v[9]}});
        return target_.image.Read();
    }

    qgtest::PreludeProgram program_;
    qgtest::OwnedImage input_, field_, phys_, reveal_, target_;
    qgtest::ReliefPackImages pack_;
};

TEST_F(HostileSettingsTest, NonFiniteAndHugeSettingsDrawAsTheEndOfTheirRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* label;
        float value;
        bool high;
    } hostile[] = {{"NaN", std::numeric_limits<float>::quiet_NaN(), false},
                   {"-Inf", -inf, false},
                   {"-1e30", -1e30f, false},
                   {"+Inf", inf, true},
                   {"1e30", 1e30f, true}};
    for (int k = 0; k < 10; ++k) {
        Settings low, high;
        low.values[k] = kLow[k];
        high.values[k] = kHigh[k];
        const std::vector<float> ends[2] = {Draw(low), Draw(high)};
        ASSERT_EQ(ends[0].size(), static_cast<size_t>(kW * kH * 4));
        EXPECT_NE(ends[0], Draw(Settings{})) << kNames[k] << " should change the picture here";
        for (const auto& h : hostile) {
            Settings settings;
            settings.values[k] = h.value;
            const std::vector<float> out = Draw(settings);
            const std::vector<float>& expected = ends[h.high ? 1 : 0];
            ASSERT_EQ(out.size(), expected.size());
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                if (out[i] != expected[i] && differ++ == 0)
                    first = i;
            }
            EXPECT_EQ(differ, 0u) << kNames[k] << " = " << h.label << " should draw as " << kNames[k] << " = "
                                  << (h.high ? kHigh[k] : kLow[k]) << "; first difference at value " << first
                                  << ": " << out[first] << " vs " << expected[first];
        }
    }
}

} // namespace
