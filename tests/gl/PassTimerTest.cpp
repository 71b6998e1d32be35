// Per-stage GPU times: the timer on real elapsed-time queries, and the built
// plugin with FX_PASS_TIMES set when it is loaded, two instances sharing the
// process-wide sums and count.
#include "fx/PassTimer.h"
#include "host/GlContext.h"
#include "host/HostTextures.h"
#include "platform/GlLoader.h"

#include "support/PluginFixture.h"
#include "support/ScopedEnvironment.h"
#include "support/SharedGlContext.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks per-stage GPU timing at two levels. The first tests drive a timer directly: Frame marks
// the stages, draws clears between the marks and asks for a report, whose text goes to a temporary
// file and whose numbers come back through LastMeasured. The later test draws through two plugin
// instances and reads the same kind of text from stderr. Both levels turn that text into numbers
// with PassLines, which also holds the stage names and their order to this table. Stage 5, main,
// carries most of the work, so it is the one required to measure above zero.
constexpr const char* kStageNames[fx::kStageCount] = {"stab", "fields", "hist", "pre",
                                                      "state", "main", "blit", "debris"};

// The eight averages of every "passes ms:" line in text, in order.
std::vector<std::array<double, fx::kStageCount>> PassLines(const std::string& text)
{
    // A malformed line still adds an entry, so checks on the number of lines stay right while the
    // value checks fail.
    std::vector<std::array<double, fx::kStageCount>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; other output is skipped.
        if (line.rfind("passes ms:", 0) != 0)
            continue;
        std::array<double, fx::kStageCount> v{};
        char names[fx::kStageCount][8] = {};
        // Each name reads at most 7 characters, leaving room for the terminator in its 8-byte
        // buffer. A full line gives 16 conversions, a name and a number for each of the eight
        // stages; a lower count means the line broke off or a field did not parse.
        const int n = std::sscanf(line.c_str(), "passes ms: %7s %lf %7s %lf %7s %lf %7s %lf %7s %lf %7s %lf %7s %lf %7s %lf",
                                  names[0], &v[0], names[1], &v[1], names[2], &v[2], names[3], &v[3], names[4], &v[4],
                                  names[5], &v[5], names[6], &v[6], names[7], &v[7]);
        bool named = n == 2 * fx::kStageCount;
        for (int k = 0; named && k < fx::kStageCount; ++k)
            named = std::string(names[k]) == kStageNames[k];
        if (named)
            lines.push_back(v);
        else
            lines.push_back({-1, -1, -1, -1, -1, -1, -1, -1}); // malformed: fails the plausibility checks
    }
    return lines;
}

class PassTimerGl : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(platform::LoadGlEntryPoints());
        // The timer writes here instead of to stderr, so a test can read back just its own output.
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void TearDown() override
    {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &texture_);
        // GoogleTest runs TearDown even when an assertion in SetUp failed, so the file may never
        // have been opened.
        if (out_)
            std::fclose(out_);
        GlTest::TearDown();
    }

    // The eight marks with GPU work in most stages (main the most), then the
    // report; adds what the report measured to sums.
    // target: a 256 x 256 framebuffer of the current context (0: the
    // fixture's own, in the shared context).
    void Frame(fx::PassTimer& timer, std::array<double, fx::kStageCount>* sums = nullptr, GLuint target = 0)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target != 0 ? target : framebuffer_);
        glViewport(0, 0, 256, 256);
        for (int k = 0; k < fx::kStageCount; ++k) {
            timer.MarkStage(k);
            // The clears per stage come out as 0, 1, 2, 0, 1, 40, 0, 1. Stages 0, 3 and 6 get no
            // work and may measure zero, which is why the tests ask only for non-negative times
            // outside main.
            const int clears = k == 5 ? 40 : k % 3;
            for (int i = 0; i < clears; ++i) {
                glClearColor(0.1f * i, 0.2f, 0.3f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        timer.Report();
        // LastMeasured is read after Report, so the sums hold the same measurements that the
        // printed mean is checked against.
        if (sums)
            for (int k = 0; k < fx::kStageCount; ++k)
                (*sums)[k] += timer.LastMeasured()[k];
    }

    std::string Output() const
    {
        std::fflush(out_);
        std::string text;
        std::rewind(out_);
        // Reading through to the end leaves the file position there, so the timer's next line is
        // appended, and C allows writing after a read that met end of file. The int keeps EOF
        // distinct from a byte value.
        for (int c; (c = std::fgetc(out_)) != EOF;)
            text.push_back(static_cast<char>(c));
        return text;
    }

    // The name of the elapsed-time query now active in the current context, or 0 when there is
    // none.
    static GLint OpenElapsedQuery()
    {
        GLint query = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &query);
        return query;
    }

    std::FILE* out_ = nullptr;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
};

TEST_F(PassTimerGl, EveryThirtiethReportPrintsTheMeanOfItsThirtyMeasurements)
{
    fx::PassTimer timer(true, out_);
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE("line " + std::to_string(line + 1));
        // Reset for each line: the second must average calls 31 to 60 alone, not all sixty.
        std::array<double, fx::kStageCount> sums{};
        for (int call = 1; call <= 30; ++call) {
            Frame(timer, &sums);
            EXPECT_EQ(OpenElapsedQuery(), 0) << "a query left open after the report";
            // One call before the line is due, the file holds 0 lines in the first round and 1 in
            // the second.
            if (call == 29) {
                EXPECT_EQ(PassLines(Output()).size(), static_cast<size_t>(line)) << "printed before the 30th call";
            }
        }
        const auto lines = PassLines(Output());
        ASSERT_EQ(lines.size(), static_cast<size_t>(line + 1));
        // Rounding to three decimals moves a mean by at most 0.0005, as 1.2344 prints as 1.234;
        // the extra 1e-9 absorbs floating-point error.
        for (int k = 0; k < fx::kStageCount; ++k) {
            // Printed with three decimals.
            EXPECT_NEAR(lines.back()[k], sums[k] / 30.0, 0.0005 + 1e-9) << kStageNames[k];
            EXPECT_GE(lines.back()[k], 0.0) << kStageNames[k];
        }
        EXPECT_GT(sums[5], 0.0) << "main";
    }
    // The count runs on across printed lines instead of restarting at 30.
    EXPECT_EQ(timer.ReportCount(), 60);
    timer.ReleaseQueries();
}

TEST_F(PassTimerGl, HostElapsedQueryAroundTheFrameIsLeftRunning)
{
    fx::PassTimer timer(true, out_);
    Frame(timer);
    GLuint hostQuery = 0;
    glGenQueries(1, &hostQuery);
    // GL allows one active elapsed-time query per context, so a timer that began its own inside
    // this one would raise an error, and one that ended it would leave no current query. The
    // checks after the frame look for both.
    glBeginQuery(GL_TIME_ELAPSED, hostQuery);
    Frame(timer);
    EXPECT_EQ(OpenElapsedQuery(), static_cast<GLint>(hostQuery));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glEndQuery(GL_TIME_ELAPSED);
    GLuint64 hostTime = 0;
    // Asking for the result waits until the GPU has finished, so no polling is needed.
    glGetQueryObjectui64v(hostQuery, GL_QUERY_RESULT, &hostTime);
    EXPECT_GT(hostTime, 0u) << "the host's query did not cover the frame";
    glDeleteQueries(1, &hostQuery);
    // The frame inside the host's query is not counted; the next one is.
    EXPECT_EQ(timer.ReportCount(), 1);
    Frame(timer);
    EXPECT_EQ(timer.ReportCount(), 2);
    timer.ReleaseQueries();
}

// A host with two contexts draws in both: each context's stages are timed
// with queries made in that context, and neither sees a GL error.
TEST_F(PassTimerGl, EachContextTimesItsStagesWithQueriesOfItsOwn)
{
    fx::PassTimer timer(true, out_);
    std::string error;
    auto other = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(other) << error;
    ffglhost::HostFramebuffer otherTarget;
    for (int round = 0; round < 3; ++round) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(side == 0 ? "the shared context" : "the other context") + ", round " +
                         std::to_string(round));
            if (side == 0) {
                ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
                Frame(timer);
            } else {
                ASSERT_TRUE(other->MakeCurrent());
                // Framebuffer objects are not shared between contexts, so the target is made once,
                // while the other context is current, and reused in later rounds.
                if (round == 0) {
                    ASSERT_TRUE(otherTarget.Create(256, 256, &error)) << error;
                }
                Frame(timer, nullptr, otherTarget.framebuffer);
            }
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(OpenElapsedQuery(), 0);
            for (int k = 0; k < fx::kStageCount; ++k)
                EXPECT_GE(timer.LastMeasured()[k], 0.0) << kStageNames[k];
            EXPECT_GT(timer.LastMeasured()[5], 0.0) << "main";
        }
    }
    EXPECT_EQ(timer.ReportCount(), 6);
    // The last frame was drawn in the other context, which is still current, so this release and
    // that of the target run there. The second release below runs with the shared context current.
    timer.ReleaseQueries();
    otherTarget.Release();
    ASSERT_TRUE(qgtest::MakeSharedGlContextCurrent());
    other.reset();
    timer.ReleaseQueries();
}

TEST_F(PassTimerGl, OffTouchesNothing)
{
    const auto liveQueries = [] {
        int live = 0;
        // A name counts only once it has become a query object. The total is compared with an
        // earlier one instead of zero, because the shared context may already hold queries.
        for (GLuint name = 1; name < 1024; ++name)
            live += glIsQuery(name) ? 1 : 0;
        return live;
    };
    const int before = liveQueries();
    fx::PassTimer timer(false, out_);
    // Thirty calls would print a line if the timer were on.
    for (int call = 0; call < 30; ++call)
        Frame(timer);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(timer.ReportCount(), 0);
    EXPECT_EQ(liveQueries(), before);
}

// FX_PASS_TIMES as the loaded plugin sees it (value nullptr: unset), and
// whether it switches the timer on: "0" and an empty value are off.
struct PassTimesSwitch {
    const char* value;
    bool on;
    const char* name;
};

class PassTimesThroughPlugin : public qgtest::PluginFixture, public ::testing::WithParamInterface<PassTimesSwitch> {
protected:
    void SetUp() override
    {
        // The switch is read when the library is loaded.
        if (GetParam().value)
            env_.Set("FX_PASS_TIMES", GetParam().value);
        else
            env_.Unset("FX_PASS_TIMES");
        // Must follow the environment change; otherwise the plugin would see whatever value the
        // test process started with.
        PluginFixture::SetUp();
    }

    qgtest::ScopedEnvironment env_;
};

TEST_P(PassTimesThroughPlugin, TwoInstancesShareTheThirtyCallCount)
{
    const bool on = GetParam().on;
    std::string error;
    ffglhost::InputTexture input;
    ASSERT_TRUE(input.Create(qgtest::MakeTestPicture(64, 48), &error)) << error;
    ffglhost::HostFramebuffer targets[2];
    void* instances[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(targets[i].Create(64, 48, &error)) << error;
        instances[i] = Instantiate(64, 48, targets[i].framebuffer);
        ASSERT_NE(instances[i], nullptr);
    }

    // Starts after both instances exist, so output from creating them is not captured.
    qgtest::StderrCapture capture;
    ASSERT_TRUE(capture.Capturing());
    size_t expectedLines = 0;
    for (int call = 1; call <= 60; ++call) {
        // The instances alternate, so after call 30 each has drawn only 15 frames. A line at that
        // point shows that the count is shared; separate counts would print nothing until near
        // call 60.
        const int i = call % 2;
        DrawFrames(instances[i], input, targets[i], 1, 1.0 + call / 120.0);
        if (call == 29 || call == 30 || call == 59 || call == 60) {
            // Whole-number division gives 0, 1, 1 and 2 lines after calls 29, 30, 59 and 60.
            expectedLines = on ? static_cast<size_t>(call / 30) : 0;
            ASSERT_EQ(PassLines(capture.Text()).size(), expectedLines) << "after call " << call;
        }
    }
    capture.Stop();
    // With the switch off there are no lines and the loop checks nothing; the counts above cover
    // that case.
    for (const auto& line : PassLines(capture.Text())) {
        for (int k = 0; k < fx::kStageCount; ++k)
            EXPECT_GE(line[k], 0.0) << kStageNames[k];
        EXPECT_GT(line[5], 0.0) << "main";
    }

    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(host_->Deinstantiate(instances[i]).Succeeded());
        targets[i].Release();
    }
    input.Release();
}

// The last field becomes the test name's suffix, which GoogleTest requires to be unique and free
// of characters such as spaces, so the raw values could not serve.
INSTANTIATE_TEST_SUITE_P(FxPassTimes, PassTimesThroughPlugin,
                         ::testing::Values(PassTimesSwitch{"1", true, "One"}, PassTimesSwitch{"0", false, "Zero"},
                                           PassTimesSwitch{"", false, "Empty"}, PassTimesSwitch{nullptr, false, "Unset"}),
                         [](const ::testing::TestParamInfo<PassTimesSwitch>& info) { return std::string(info.param.name); });

} // namespace
