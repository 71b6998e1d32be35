// The demo clip rendered through the plugin still looks like the recorded
// reference pictures in tests/render/reference: 320x180, 5 frames per
// second, the whole eight-second loop, five frames kept of each setting. At
// its defaults, and with every framework feature on (person scope keyed by
// luma, edge smoothing, motion reveal, inertia 2, relief and volume).
//
// Work that only rearranges arithmetic may move a pixel by rounding, and
// rounding in the physics can move a dot edge or flip a dot cell where the
// displacement crosses a boundary. So: over all kept frames of a setting at
// least 99.95 % of pixels within 2/255 in every premultiplied channel, and
// in every single frame at least 99.8 %, so a difference that grows over
// the clip shows before it is visible. A NaN reaching the output guard would
// blank a pixel and count as a difference.
//
// The references were recorded on llvmpipe, and zink, which draws through
// lavapipe's rasteriser, meets them. softpipe filters and rounds otherwise,
// and where the picture feeds back (the physics under the dots, the motion
// reveal's history) a rounding step flips whole dot cells and reveal
// decisions a few frames later: against llvmpipe's pictures it keeps 99.15 %
// of pixels within 2/255 at the defaults and 96.5 % with every feature. It
// has pictures of its own in reference/softpipe, judged by the same bars.
//
// After a change meant to alter the look, record new references with
// QG_RECORD_REFERENCES=1 (the test then writes them and skips), once on
// llvmpipe and once with GALLIUM_DRIVER=softpipe.
#include "RenderTestSupport.h"

#include "host/render/PngIo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using rendertest::ProgramRun;
using rendertest::TempFolder;

struct Setting {
    const char* name;
    std::vector<std::string> values;
};

const Setting kSettings[] = {
    {"defaults", {}},
    {"features",
     {"Scope=1", "Mask_Source=1", "Edge_Smooth=0.8", "Motion_Mode=1", "Inertia=2", "Studio_3D=1", "Volume_3D=1"}},
};

constexpr int kFrames = 40;
const int kKeptFrames[] = {7, 15, 23, 31, 39};
constexpr int kTolerance = 2;
constexpr double kClipShare = 0.9995;
constexpr double kFrameShare = 0.998;

std::string ReferenceFolder()
{
    const char* driver = std::getenv("GALLIUM_DRIVER");
    return std::string(QG_RENDER_REFERENCE_DIR) + (driver && std::string(driver) == "softpipe" ? "/softpipe" : "");
}

std::string ReferencePath(const Setting& setting, int frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "/%s-%02d.png", setting.name, frame);
    return ReferenceFolder() + name;
}

// The largest difference of a pixel's premultiplied channels, 0..255; the
// files hold straight colour, which magnifies rounding where alpha is low.
int PixelDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    int most = std::abs(a[3] - b[3]);
    for (int c = 0; c < 3; ++c) {
        const int pa = (a[c] * a[3] + 127) / 255;
        const int pb = (b[c] * b[3] + 127) / 255;
        most = std::max(most, std::abs(pa - pb));
    }
    return most;
}

class ReferencePicturesTest : public ::testing::TestWithParam<Setting> {};

TEST_P(ReferencePicturesTest, TheDemoClipMatchesTheRecordedFrames)
{
    const Setting& setting = GetParam();
    TempFolder folder;
    std::vector<std::string> args = {"--plugin", QG_PLUGIN_PATH, "--input", "demo", "--size", "320x180", "--fps", "5",
                                     "--frames", std::to_string(kFrames), "--write", "png", "--name", "f",
                                     "--out", folder.Path()};
    for (const std::string& value : setting.values) {
        args.insert(args.end(), {"--set", value});
    }
    const ProgramRun run = rendertest::RunRenderer(args);
    ASSERT_EQ(run.exitCode, 0) << rendertest::Describe(run);

    const bool record = std::getenv("QG_RECORD_REFERENCES") != nullptr;
    long within = 0;
    long total = 0;
    std::string table;
    for (const int frame : kKeptFrames) {
        char name[32];
        std::snprintf(name, sizeof name, "/f-frames/f-%06d.png", frame);
        const ffglrender::Picture rendered = rendertest::ReadTestPng(folder.Path() + name);
        if (record) {
            std::filesystem::create_directories(ReferenceFolder());
            rendertest::WriteTestPng(ReferencePath(setting, frame), rendered);
            continue;
        }
        const ffglrender::Picture reference = rendertest::ReadTestPng(ReferencePath(setting, frame));
        ASSERT_EQ(rendered.width, reference.width) << "frame " << frame;
        ASSERT_EQ(rendered.height, reference.height) << "frame " << frame;
        const long pixels = static_cast<long>(rendered.width) * rendered.height;
        long frameWithin = 0;
        int most = 0;
        for (long i = 0; i < pixels; ++i) {
            const int d = PixelDifference(&rendered.pixels[static_cast<size_t>(i) * 4],
                                          &reference.pixels[static_cast<size_t>(i) * 4]);
            frameWithin += d <= kTolerance ? 1 : 0;
            most = std::max(most, d);
        }
        const double share = static_cast<double>(frameWithin) / static_cast<double>(pixels);
        table += "frame " + std::to_string(frame) + ": " + std::to_string(pixels - frameWithin) +
                 " pixels beyond 2/255, largest difference " + std::to_string(most) + "\n";
        EXPECT_GE(share, kFrameShare) << setting.name << ", frame " << frame;
        within += frameWithin;
        total += pixels;
    }
    if (record) {
        GTEST_SKIP() << "recorded the references of " << setting.name;
    }
    ASSERT_GT(total, 0);
    EXPECT_GE(static_cast<double>(within) / static_cast<double>(total), kClipShare) << setting.name << "\n" << table;
    std::printf("%s against the references:\n%s", setting.name, table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Settings, ReferencePicturesTest, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

} // namespace
