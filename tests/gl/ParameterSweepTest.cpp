// Every parameter at its extremes (every choice of an option) through the
// binary interface: each frame draws, the host's GL state survives every
// call, and the output stays premultiplied (no colour above its alpha),
// whichever path the settings send the frame down.
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/PluginFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ffglhost::RgbaImage;

class ParameterSweepTest : public qgtest::PluginFixture {};

// Pixels whose colour exceeds their alpha by more than rounding allows.
std::string PremultipliedViolations(const RgbaImage& image)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            if (p[0] <= p[3] + 1 && p[1] <= p[3] + 1 && p[2] <= p[3] + 1)
                continue;
            if (count++ == 0) {
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + "): (" + std::to_string(p[0]) +
                        ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels not premultiplied;" + first;
}

struct Setting {
    FFUInt32 index;
    float value;
    std::string label;
};

TEST_F(ParameterSweepTest, EveryExtremeDrawsPremultipliedAndKeepsHostState)
{
    const int width = 96, height = 54;
    std::string error;
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(qgtest::MakeTestPicture(width, height), 128, 64, nullptr, &error)) << error;
    ffglhost::HostFramebuffer target;
    ASSERT_TRUE(target.Create(width, height, &error)) << error;
    void* instance = Instantiate(width, height, target.framebuffer);
    ASSERT_NE(instance, nullptr);

    const FFUInt32 count = host_->ParameterCount().Value();
    ASSERT_GT(count, 0u);
    std::vector<Setting> settings;
    for (FFUInt32 i = 0; i < count; ++i) {
        const std::string name = host_->ParameterNameText(i);
        if (host_->ParameterType(i).Value() == ffgl::kTypeOption) {
            const FFUInt32 options = host_->OptionCount(i).Value();
            for (FFUInt32 k = 0; k < options; ++k)
                settings.push_back({i, static_cast<float>(k), name + " = option " + std::to_string(k)});
        } else {
            RangeStruct range{};
            ASSERT_TRUE(host_->Range(i, &range).Succeeded()) << name;
            settings.push_back({i, range.min, name + " = " + std::to_string(range.min)});
            settings.push_back({i, range.max, name + " = " + std::to_string(range.max)});
        }
    }

    double time = 1.0;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.label);
        const FFUInt32 defaultBits = host_->ParameterDefault(s.index).Value();
        ASSERT_TRUE(host_->SetParameter(instance, s.index, s.value).Succeeded());
        const RgbaImage out = DrawFrames(instance, input, target, 3, time);
        time += 3.0 / 60.0;
        EXPECT_EQ(PremultipliedViolations(out), "");
        ASSERT_TRUE(host_->SetParameterBits(instance, s.index, defaultBits).Succeeded());
        if (HasFailure())
            break; // one setting's story is enough to read
    }

    // Everything at once at its last setting (the maximum, the last option).
    for (const Setting& s : settings)
        host_->SetParameter(instance, s.index, s.value);
    const RgbaImage out = DrawFrames(instance, input, target, 3, time);
    EXPECT_EQ(PremultipliedViolations(out), "") << "all parameters at their last setting";

    EXPECT_TRUE(host_->Deinstantiate(instance).Succeeded());
    input.Release();
    target.Release();
}

} // namespace
