// The performance log on real GL timestamp queries, with the clock in the
// test's hand: the switch checked every three seconds, one line per
// five-second window, the folders from the environment pointed at a
// temporary folder.
#include "fx/PerformanceLog.h"
#include "platform/GlLoader.h"

#include "support/AllocationCounter.h"
#include "support/ScopedEnvironment.h"
#include "support/SharedGlContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qgtest::ReadTextFile;

double fakeNow = 0.0;
double FakeClock()
{
    return fakeNow;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ParsedLine {
    int width = 0, height = 0;
    double scale = 0, fps = 0, gpu = 0, gpuMax = 0, cpu = 0, cpuMax = 0;
};

bool Parse(const std::string& line, ParsedLine* out)
{
    static const std::regex pattern(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.{16})  ( *\d+)x(\d+ *) scale +(\d+)%  +([0-9.]+) fps  gpu +(-?[0-9.]+) ms )"
        R"(\(max +([0-9.]+)\)  cpu +([0-9.]+) ms \(max +([0-9.]+)\)$)");
    std::smatch m;
    if (!std::regex_match(line, m, pattern) || m[1] != "Qari Glimmet    ")
        return false;
    out->width = std::stoi(m[2]);
    out->height = std::stoi(m[3]);
    out->scale = std::stod(m[4]);
    out->fps = std::stod(m[5]);
    out->gpu = std::stod(m[6]);
    out->gpuMax = std::stod(m[7]);
    out->cpu = std::stod(m[8]);
    out->cpuMax = std::stod(m[9]);
    return true;
}

class PerformanceLogTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
        ASSERT_TRUE(temp_.Made());
        for (const char* name : {"HOME", "OneDrive", "USERPROFILE", "PUBLIC", "FX_PERF"})
            env_.Unset(name);
        env_.Set("XDG_DOCUMENTS_DIR", temp_ / "docs");
        env_.Set("OneDrive", temp_ / "one");
        first_ = temp_ / "docs/QarFX/";
        second_ = temp_ / "one/Documents/QarFX/";
        std::filesystem::create_directories(first_);
        std::filesystem::create_directories(second_);

        glGenFramebuffers(1, &framebuffer_);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void TearDown() override
    {
        log_.Release();
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
        GlTest::TearDown();
    }

    // One frame from start to start + cpuSeconds on the fake clock, with some
    // GPU work between the timestamps; finished on the GPU when `finish`.
    void Frame(double start, double cpuSeconds = 0.01, bool finish = true)
    {
        fakeNow = start;
        log_.FrameStart(switch_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fakeNow = start + cpuSeconds;
        log_.FrameEnd(switch_, 64, 48, 1.0f);
        if (finish)
            glFinish();
    }

    qgtest::TempFolder temp_;
    qgtest::ScopedEnvironment env_;
    std::string first_, second_;
    fx::PerfLogSwitch switch_{FakeClock};
    fx::PerformanceLog log_;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
};

TEST_F(PerformanceLogTest, FxPerfWritesOneLinePerFiveSecondsToTheFirstCandidate)
{
    env_.Set("FX_PERF", "1");
    // Frames every half second, 10 ms of CPU each: the frame that ends at or
    // after five seconds closes the window.
    for (int i = 0; i <= 9; ++i)
        Frame(100.0 + 0.5 * i);
    EXPECT_TRUE(log_.Active());
    EXPECT_EQ(ReadTextFile(first_ + "perf.log"), "") << "written before five seconds";
    // Each frame's result was read by the next frame.
    EXPECT_EQ(log_.GpuSamples(), 9);
    Frame(104.995);

    const std::vector<std::string> lines = Lines(ReadTextFile(first_ + "perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    ParsedLine line;
    ASSERT_TRUE(Parse(lines[0], &line)) << lines[0];
    EXPECT_EQ(line.width, 64);
    EXPECT_EQ(line.height, 48);
    EXPECT_EQ(line.scale, 100.0);
    EXPECT_NEAR(line.fps, 11 / 5.005, 0.05);
    EXPECT_NEAR(line.cpu, 10.0, 0.006);
    EXPECT_NEAR(line.cpuMax, 10.0, 0.006);
    // A clear takes microseconds: the mean may print as 0.00, but not as the
    // -1.00 of a window without results.
    EXPECT_GE(line.gpu, 0.0);
    EXPECT_GE(line.gpuMax, line.gpu);
    EXPECT_FALSE(std::filesystem::exists(second_ + "perf.log"));

    // A fresh window: the next line comes five seconds after the first.
    EXPECT_EQ(log_.Frames(), 0);
    Frame(109.9);
    EXPECT_EQ(Lines(ReadTextFile(first_ + "perf.log")).size(), 1u);
    Frame(110.0);
    EXPECT_EQ(Lines(ReadTextFile(first_ + "perf.log")).size(), 2u);
}

TEST_F(PerformanceLogTest, WindowWithoutGpuResultShowsMinusOne)
{
    env_.Set("FX_PERF", "1");
    // One frame whose end timestamp can only be read at the next frame.
    Frame(100.0, 5.0);
    const std::vector<std::string> lines = Lines(ReadTextFile(first_ + "perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)"), std::string::npos)
        << lines[0];
    ParsedLine line;
    ASSERT_TRUE(Parse(lines[0], &line)) << lines[0];
    EXPECT_NEAR(line.fps, 0.2, 0.001);

    // Its result arrives in the next window.
    Frame(106.0);
    EXPECT_EQ(log_.GpuSamples(), 1);
    EXPECT_GT(log_.GpuSum(), 0.0);
}

TEST_F(PerformanceLogTest, PerfOnInSecondCandidateSwitchesOnWithinThreeSecondsAndOffAgain)
{
    Frame(100.0);
    EXPECT_FALSE(log_.Active());
    std::ofstream(second_ + "perf_on").put('\n');
    Frame(102.9);
    EXPECT_FALSE(log_.Active()) << "looked again before three seconds";
    Frame(103.0);
    EXPECT_TRUE(log_.Active());
    EXPECT_EQ(log_.Folder(), second_);

    for (double t = 103.5; t < 108.0; t += 0.5)
        Frame(t);
    Frame(108.0);
    EXPECT_EQ(Lines(ReadTextFile(second_ + "perf.log")).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(first_ + "perf.log"));

    std::filesystem::remove(second_ + "perf_on");
    Frame(108.5);
    EXPECT_TRUE(log_.Active());
    Frame(109.0);
    EXPECT_FALSE(log_.Active());
    for (double t = 109.5; t < 120.0; t += 0.5)
        Frame(t);
    EXPECT_EQ(Lines(ReadTextFile(second_ + "perf.log")).size(), 1u) << "written while off";

    // On again: a fresh window whose line counts only its own frames.
    std::ofstream(second_ + "perf_on").put('\n');
    Frame(121.0);
    EXPECT_TRUE(log_.Active());
    EXPECT_EQ(log_.Frames(), 1);
    Frame(126.0);
    const std::vector<std::string> lines = Lines(ReadTextFile(second_ + "perf.log"));
    ASSERT_EQ(lines.size(), 2u);
    ParsedLine line;
    ASSERT_TRUE(Parse(lines[1], &line)) << lines[1];
    EXPECT_NEAR(line.fps, 2 / 5.01, 0.001);
}

TEST_F(PerformanceLogTest, MissingFolderLosesTheLineAndRestartsTheWindow)
{
    env_.Set("FX_PERF", "1");
    std::filesystem::remove_all(temp_ / "docs");
    for (double t = 100.0; t < 105.0; t += 0.25)
        Frame(t, 0.02);
    Frame(105.0, 0.02);
    EXPECT_FALSE(std::filesystem::exists(first_ + "perf.log"));
    EXPECT_EQ(log_.Frames(), 0) << "the window did not restart";

    // The folder appears: the next line has the averages of its own window.
    std::filesystem::create_directories(first_);
    for (double t = 106.0; t < 110.0; t += 1.0)
        Frame(t, 0.004);
    Frame(110.02, 0.004);
    const std::vector<std::string> lines = Lines(ReadTextFile(first_ + "perf.log"));
    ASSERT_EQ(lines.size(), 1u);
    ParsedLine line;
    ASSERT_TRUE(Parse(lines[0], &line)) << lines[0];
    EXPECT_NEAR(line.cpu, 4.0, 0.006);
    EXPECT_NEAR(line.fps, 5 / 5.004, 0.001);
}

TEST_F(PerformanceLogTest, EmptyCandidateListWritesToTheCurrentDirectory)
{
    env_.Unset("XDG_DOCUMENTS_DIR");
    env_.Unset("OneDrive");
    env_.Set("FX_PERF", "1");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(temp_.Path().c_str()), 0);
    Frame(100.0);
    Frame(105.0);
    EXPECT_EQ(chdir(previous), 0);
    EXPECT_EQ(log_.Folder(), "");
    EXPECT_EQ(Lines(ReadTextFile(temp_ / "perf.log")).size(), 1u);
}

TEST_F(PerformanceLogTest, RingNeverWaitsAndReleaseForgetsTheQueries)
{
    env_.Set("FX_PERF", "1");
    // Unfinished frames: results are read only when available, so at most
    // the four ring slots wait; a frame finds its slot still pending only
    // when the GPU is four frames behind.
    for (int i = 0; i < 12; ++i)
        Frame(100.0 + 0.01 * i, 0.001, false);
    glFinish();
    Frame(100.5);
    // The first four frames always find a free slot; the last frame's result
    // is read only by the next one.
    EXPECT_GE(log_.GpuSamples(), 4);
    EXPECT_LE(log_.GpuSamples(), 12);

    log_.Release();
    for (int slot = 0; slot < fx::kPerfRingSlots; ++slot)
        EXPECT_FALSE(log_.Pending(slot));
    EXPECT_EQ(log_.Slot(), 0);
    // Made again by the next frame, which is timed again.
    const int samples = log_.GpuSamples();
    Frame(100.6);
    Frame(100.7);
    EXPECT_EQ(log_.GpuSamples(), samples + 1);
}

TEST_F(PerformanceLogTest, FramesAllocateNothingOnceTheFoldersAreKnown)
{
    // Warm: the folder list and the paths are made by the first checks.
    Frame(100.0);
    std::ofstream(second_ + "perf_on").put('\n');
    Frame(103.0);
    Frame(108.0);
    ASSERT_TRUE(log_.Active());

    // Frames across switch checks and a line written, then off and on again
    // (the test's own file handling is not counted).
    const std::string entry = second_ + "perf_on";
    const auto allocationsOver = [this](double from, double to) {
        const std::int64_t before = qgtest::AllocationCount();
        for (double t = from; t < to; t += 0.5)
            Frame(t);
        return qgtest::AllocationCount() - before;
    };
    EXPECT_EQ(allocationsOver(108.5, 114.0), 0) << "logging";
    std::filesystem::remove(entry);
    EXPECT_EQ(allocationsOver(114.0, 118.0), 0) << "switched off";
    EXPECT_FALSE(log_.Active());
    std::ofstream(entry).put('\n');
    EXPECT_EQ(allocationsOver(118.0, 126.0), 0) << "switched on again";
    EXPECT_TRUE(log_.Active());
    EXPECT_EQ(Lines(ReadTextFile(second_ + "perf.log")).size(), 3u);
}

} // namespace
