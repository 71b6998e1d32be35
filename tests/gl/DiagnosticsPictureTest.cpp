// The built plugin with both diagnostics on draws exactly what it draws with
// them off, and its performance log reaches the file on the real clock.
#include "support/PluginFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/StderrCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

class DiagnosticsPicture : public qgtest::PluginFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Made());
        for (const char* name : {"HOME", "OneDrive", "USERPROFILE", "PUBLIC", "FX_PERF"})
            env_.Unset(name);
        // The fixture's copy times its passes (read at load) and logs through
        // "perf_on" in its documents folder.
        env_.Set("FX_PASS_TIMES", "1");
        env_.Set("XDG_DOCUMENTS_DIR", temp_ / "on");
        std::filesystem::create_directories(temp_ / "on/QarFX");
        std::ofstream(temp_ / "on/QarFX/perf_on").put('\n');
        PluginFixture::SetUp();
    }

    qgtest::TempFolder temp_;
    qgtest::ScopedEnvironment env_;
};

TEST_F(DiagnosticsPicture, SameFramesWithDiagnosticsOnAndOff)
{
    std::string error;
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(qgtest::MakeTestPicture(64, 48), &error)) << error;
    ffglhost::HostFramebuffer onTarget, offTarget;
    ASSERT_TRUE(onTarget.Create(64, 48, &error)) << error;
    ASSERT_TRUE(offTarget.Create(64, 48, &error)) << error;

    qgtest::StderrCapture capture;
    void* on = Instantiate(64, 48, onTarget.framebuffer);
    ASSERT_NE(on, nullptr);
    // The first frame builds the copy's folder list from this environment.
    ffglhost::RgbaImage onFrame = DrawFrames(on, input, onTarget, 1, 1.0);

    // A second copy without either diagnostic: loaded without FX_PASS_TIMES,
    // its folder list built where there is no "perf_on".
    env_.Unset("FX_PASS_TIMES");
    env_.Set("XDG_DOCUMENTS_DIR", temp_ / "off");
    qgtest::PluginSession offSession;
    ASSERT_TRUE(offSession.Open(&error)) << error;
    ASSERT_TRUE(offSession.host->Initialise().Succeeded());
    const FFGLViewportStruct viewport{0, 0, 64, 48};
    odd_.Apply(offTarget.framebuffer, 64, 48);
    void* off = offSession.host->Instantiate(viewport).Pointer();
    ASSERT_NE(off, nullptr);
    ffglhost::RgbaImage offFrame;
    odd_.Apply(offTarget.framebuffer, 64, 48);
    ASSERT_TRUE(offSession.host->SetTime(off, 1.0).Succeeded());
    ASSERT_TRUE(offSession.DrawFrame(off, input, offTarget, &offFrame));
    EXPECT_EQ(qgtest::MaxChannelDifference(onFrame, offFrame), 0) << qgtest::DescribeDifferences(onFrame, offFrame, 0);

    // Frame by frame until the on copy has written its first log line (five
    // seconds of its window, on the real clock) and its first line of stage
    // times (every 30 frames), whichever comes last; on a slow driver 30
    // seconds hold fewer than 30 frames.
    const std::string log = temp_ / "on/QarFX/perf.log";
    const auto start = std::chrono::steady_clock::now();
    int frame = 1;
    for (; (!std::filesystem::exists(log) || capture.Text().find("passes ms: stab ") == std::string::npos) &&
           (std::chrono::steady_clock::now() - start < std::chrono::seconds(30) || frame <= 40);
         ++frame) {
        const double t = 1.0 + frame / 60.0;
        onFrame = DrawFrames(on, input, onTarget, 1, t);
        odd_.Apply(offTarget.framebuffer, 64, 48);
        ASSERT_TRUE(offSession.host->SetTime(off, t).Succeeded());
        ASSERT_TRUE(offSession.DrawFrame(off, input, offTarget, &offFrame));
        ASSERT_EQ(qgtest::MaxChannelDifference(onFrame, offFrame), 0)
            << "frame " << frame << ": " << qgtest::DescribeDifferences(onFrame, offFrame, 0);
    }
    capture.Stop();

    // On a busy machine the stage times can come after a second log line;
    // the first one is the one checked.
    const std::string whole = qgtest::ReadTextFile(log);
    const std::string text = whole.substr(0, whole.find('\n') + 1);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Qari Glimmet {9}64x48 {4})"
                                                  R"(scale 100%  +[0-9.]+ fps  gpu +-?[0-9.]+ ms \(max +[0-9.]+\)  )"
                                                  R"(cpu +[0-9.]+ ms \(max +[0-9.]+\)\n)")))
        << "after " << frame << " frames: '" << whole << "'";
    EXPECT_FALSE(std::filesystem::exists(temp_ / "off/QarFX/perf.log"));
    EXPECT_NE(capture.Text().find("passes ms: stab "), std::string::npos) << "the on copy printed no stage times";

    EXPECT_TRUE(host_->Deinstantiate(on).Succeeded());
    EXPECT_TRUE(offSession.host->Deinstantiate(off).Succeeded());
    EXPECT_EQ(offSession.check.Report(), "");
    offSession.host->Deinitialise();
    onTarget.Release();
    offTarget.Release();
    input.Release();
}

} // namespace
