// ffgl-preview run as a program on a private Xvfb with the real plugin: the
// saved window holds ffgl-render's frame of the same run, composited over
// the same checkerboard, and the controls; a scripted control change gives
// the picture ffgl-render draws with --set; closing leaves nothing alive.
#include "PrivateXServer.h"
#include "RenderTestSupport.h"

#include "host/render/AlphaConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using ffglrender::Picture;
using rendertest::Describe;
using rendertest::ProgramRun;
using rendertest::TempFolder;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kPanelWidth = 320; // the preview's control strip
constexpr int kFrames = 6;
constexpr int kTolerance = 2;    // of 255, in the picture area

class PreviewWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<previewtest::PrivateXServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        if (server_->Display().empty()) {
            GTEST_SKIP() << "no X server for the preview's window: " << server_->Problem();
        }
    }

    // The preview's window after kFrames frames of the demo clip.
    Picture Screenshot(std::vector<std::string> extra, ProgramRun* run)
    {
        const std::string shot = folder_ / ("preview-" + std::to_string(runs_++) + ".png");
        std::vector<std::string> args = {"--plugin", QG_PLUGIN_PATH, "--size", "640x360", "--window", "960x360",
                                         "--frames", std::to_string(kFrames), "--screenshot", shot};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::pair<std::string, std::string>> env = {{"DISPLAY", server_->Display()},
                                                                 {"-FX_PASS_TIMES", ""}};
        // Mesa unloads its software driver when the X display closes, before
        // LeakSanitizer looks at the heap, so the driver's leftover blocks
        // come without the library name its suppression needs; leaks stay
        // unchecked in this run (the preview itself counts what it leaves).
        if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
            env.emplace_back("ASAN_OPTIONS", std::string(sanitizer) + ":detect_leaks=0");
        }
        *run = rendertest::RunProgram(QG_PREVIEW_PATH, args, env);
        return run->exitCode == 0 ? rendertest::ReadTestPng(shot) : Picture{};
    }

    // ffgl-render's last frame of the same run, flattened onto the
    // checkerboard as the preview shows it.
    std::vector<std::uint8_t> RendererFrame(std::vector<std::string> extra)
    {
        const std::string out = folder_ / ("render-" + std::to_string(runs_++));
        std::vector<std::string> args = {"--plugin", QG_PLUGIN_PATH, "--size", "640x360", "--frames",
                                         std::to_string(kFrames), "--write", "png", "--out", out, "--name", "f"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProgramRun run = rendertest::RunRenderer(args);
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        char name[32];
        std::snprintf(name, sizeof name, "f-%06d.png", kFrames - 1);
        Picture frame = rendertest::ReadTestPng(out + "/f-frames/" + name);
        ffglrender::PremultiplyInPlace(&frame);
        std::vector<std::uint8_t> rgb;
        ffglrender::FlattenToRgb(frame, ffglrender::Background::Checkerboard, &rgb);
        return rgb;
    }

    // The largest difference in the picture area, and the mean one.
    static void ComparePicture(const Picture& shot, const std::vector<std::uint8_t>& rgb, int* worst, double* mean)
    {
        *worst = 0;
        double sum = 0.0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(shot.Pixel(x, y)[c] - rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3 + c]);
                    *worst = std::max(*worst, d);
                    sum += d;
                }
            }
        }
        *mean = sum / (kWidth * kHeight * 3.0);
    }

    static std::unique_ptr<previewtest::PrivateXServer> server_;
    TempFolder folder_;
    int runs_ = 0;
};

std::unique_ptr<previewtest::PrivateXServer> PreviewWindow::server_;

TEST_F(PreviewWindow, ShowsThePluginPictureAndTheControlsAndClosesClean)
{
    ProgramRun run;
    const Picture shot = Screenshot({}, &run);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    ASSERT_EQ(shot.width, kWidth + kPanelWidth);
    ASSERT_EQ(shot.height, kHeight);
    EXPECT_NE(run.out.find("closed: 0 instances alive, GL objects left: none"), std::string::npos) << Describe(run);
    EXPECT_NE(run.out.find("settings: (defaults)"), std::string::npos) << Describe(run);

    const std::vector<std::uint8_t> expected = RendererFrame({});
    int worst = 0;
    double mean = 0.0;
    ComparePicture(shot, expected, &worst, &mean);
    EXPECT_LE(worst, kTolerance) << "mean difference " << mean;

    // The picture is the effect, not the bare checkerboard.
    int effectPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            effectPixels += shot.Pixel(x, y)[0] != ffglrender::CheckerboardGrey(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(effectPixels, kWidth * kHeight / 50);

    // The controls: drawn over the whole strip, with text and widgets in it.
    int covered = 0;
    int bright = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kWidth; x < kWidth + kPanelWidth; ++x) {
            const std::uint8_t* p = shot.Pixel(x, y);
            // The window's own grey (26) shows where nothing is drawn.
            covered += std::max({std::abs(p[0] - 26), std::abs(p[1] - 26), std::abs(p[2] - 26)}) > 3 ? 1 : 0;
            bright += (p[0] > 128 || p[1] > 128 || p[2] > 128) ? 1 : 0;
        }
    }
    EXPECT_GT(covered, kPanelWidth * kHeight * 9 / 10);
    EXPECT_GT(bright, kPanelWidth * kHeight / 100);
}

TEST_F(PreviewWindow, AScriptedSliderChangeGivesThePictureOfTheRenderersSet)
{
    ProgramRun run;
    const Picture shot = Screenshot({"--set-at", "3:Dot_Size=14"}, &run);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    ASSERT_EQ(shot.width, kWidth + kPanelWidth);
    EXPECT_NE(run.out.find("settings: --set Dot_Size=14\n"), std::string::npos) << Describe(run);
    EXPECT_NE(run.out.find("closed: 0 instances alive, GL objects left: none"), std::string::npos) << Describe(run);

    int worst = 0;
    double mean = 0.0;
    ComparePicture(shot, RendererFrame({"--set", "Dot_Size=14"}), &worst, &mean);
    EXPECT_LE(worst, kTolerance) << "mean difference " << mean;

    // ... and the change shows: the default look is far from it.
    ComparePicture(shot, RendererFrame({}), &worst, &mean);
    EXPECT_GT(mean, 2.0);
}

TEST(PreviewProgram, WithoutAnXServerSaysSoAndStops)
{
    const ProgramRun run = rendertest::RunProgram(QG_PREVIEW_PATH, {"--plugin", QG_PLUGIN_PATH, "--frames", "1"},
                                                  {{"-DISPLAY", ""}, {"-WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.exitCode, 3) << Describe(run);
    EXPECT_NE(run.err.find("ffgl-preview: error: cannot open a window"), std::string::npos) << Describe(run);
}

} // namespace
