// The same clip with the same settings, rendered by three fresh ffgl-render
// processes, gives the same frames bit for bit, on every output path; the
// third run starts every render target as NaN or an invalid colour
// (FX_POISON_TARGETS), so a pass reading a target before its first write
// shows as a difference. The renderer drives the plugin's clock by host time.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using rendertest::ProgramRun;
using rendertest::TempFolder;

struct PathCase {
    const char* name;
    std::vector<std::string> settings;
};

const PathCase kPaths[] = {
    {"Direct", {}},
    {"Scaled", {"Render_Scale=50%"}},
    {"Stab", {"Scope=Person"}},
    {"Reveal", {"Motion_Mode=Motion", "Motion=1"}},
    {"Relief", {"Scope=Person", "Studio_3D=1"}},
    {"ReliefScaledInertia", {"Scope=Person", "Studio_3D=1", "Render_Scale=50%", "Inertia=2"}},
    {"LumaKey", {"Scope=Person", "Mask_Source=Luma Key", "Studio_3D=0.6"}},
    {"Debris", {"Scope=Person", "Material=Sparks", "Debris=1"}},
};

constexpr int kFrames = 4;

// A still figure: a soft-edged disc over transparency, so the mask has a rim.
void WriteStill(const std::string& path)
{
    rendertest::WriteTestPng(path, rendertest::MakePicture(96, 54, [](int x, int y) {
        const float d = std::hypot(static_cast<float>(x - 48), static_cast<float>(y - 27)) / 20.0f;
        const float a = std::fmin(std::fmax(1.5f - d, 0.0f), 1.0f);
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(200 - x), static_cast<std::uint8_t>(60 + y * 2),
                                           static_cast<std::uint8_t>(90), static_cast<std::uint8_t>(a * 255.0f)};
    }));
}

std::vector<ffglrender::Picture> Render(const std::string& input, const PathCase& path, const std::string& out,
                                        bool poisonTargets)
{
    std::vector<std::string> args = {"--plugin", QG_PLUGIN_PATH, "--input", input, "--size", "96x54",
                                     "--frames", std::to_string(kFrames), "--write", "png", "--name", "f",
                                     "--out", out};
    for (const std::string& setting : path.settings) {
        args.insert(args.end(), {"--set", setting});
    }
    const ProgramRun run =
        rendertest::RunRenderer(args, {{poisonTargets ? "FX_POISON_TARGETS" : "-FX_POISON_TARGETS", "1"}});
    std::vector<ffglrender::Picture> frames;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int f = 0; f < kFrames && run.exitCode == 0; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-frames/f-%06d.png", f);
        frames.push_back(rendertest::ReadTestPng(out + name));
    }
    return frames;
}

class RenderDeterminismTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(RenderDeterminismTest, ThreeProcessesGiveTheSameFrames)
{
    TempFolder folder;
    WriteStill(folder / "still.png");
    for (const std::string& input : {std::string("demo"), folder / "still.png"}) {
        const std::vector<ffglrender::Picture> first = Render(input, GetParam(), folder / "a", false);
        const std::vector<ffglrender::Picture> second = Render(input, GetParam(), folder / "b", false);
        const std::vector<ffglrender::Picture> poisoned = Render(input, GetParam(), folder / "c", true);
        ASSERT_EQ(first.size(), static_cast<size_t>(kFrames)) << input;
        ASSERT_EQ(second.size(), first.size()) << input;
        ASSERT_EQ(poisoned.size(), first.size()) << input;
        for (int f = 0; f < kFrames; ++f) {
            EXPECT_TRUE(first[f].pixels == second[f].pixels) << input << ", second run, frame " << f;
            EXPECT_TRUE(first[f].pixels == poisoned[f].pixels) << input << ", poisoned run, frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RenderDeterminismTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
