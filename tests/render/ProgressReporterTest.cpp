/*
 * Checks the text shown about a running render: progress output, clock times and the timing
 * summary. The reporter writes to a temporary stream, which Captured reads back after Finish.
 * Elapsed seconds are passed in with each FrameDone, so rates and remaining times are exact and no
 * test has to wait.
 */
#include "host/render/FrameTimings.h"
#include "host/render/ProgressReporter.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Returns everything written to the stream so far. Flushing and rewinding must come first, since C
// requires a repositioning between writing and reading the same stream. The caller still has to
// close it.
std::string Captured(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

TEST(ProgressReporter, PlainOutputIsAFewLinesWithRateAndTimeLeft)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ffglrender::ProgressReporter progress(f, false, 200);
    for (int done = 1; done <= 200; ++done) {
        // Half a second per frame: frame 100 is reached at 50 s, which is 2 fps, and the 100
        // frames left take another 50 s.
        progress.FrameDone(done, done * 0.5);
    }
    progress.Finish();
    const std::string text = Captured(f);
    std::fclose(f);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // A tenth of the run is 20 frames, so lines come at frame 1 and at 20, 40 and so on up to 200:
    // 1 + 10 = 11.
    EXPECT_EQ(rendertest::CountLinesContaining(text, "frame "), 11) << text; // the first frame and every tenth
    EXPECT_NE(text.find("frame 100/200 (50%), 2.00 fps, 0:50 left"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 200/200 (100%)"), std::string::npos) << text;
}

TEST(ProgressReporter, TerminalBarRedrawsOneLine)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ffglrender::ProgressReporter progress(f, true, 40);
    for (int done = 1; done <= 40; ++done) {
        progress.FrameDone(done, done * 0.01); // faster than the redraw interval
    }
    progress.Finish();
    const std::string text = Captured(f);
    std::fclose(f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line, ended at the finish";
    EXPECT_LT(std::count(text.begin(), text.end(), '\r'), 10) << "redraws are rate-limited";
    // The full bar must appear although the whole run lasts 0.4 s, so the last state may not be
    // lost to the rate limit. 40 frames in 0.4 s are 100 fps.
    EXPECT_NE(text.find("[##############################] 40/40 100%  100.00 fps  0:00 left"), std::string::npos) << text;
}

TEST(ProgressReporter, UnknownLengthShowsFramesAndElapsed)
{
    // A total of 0 means the length is unknown, so percentage and time left give way to the
    // elapsed time.
    ffglrender::ProgressReporter progress(stderr, false, 0);
    EXPECT_EQ(progress.Line(30, 15.0), "frame 30, 2.00 fps, 0:15 elapsed");
}

TEST(ProgressReporter, DurationsReadAsClockTimes)
{
    EXPECT_EQ(ffglrender::FormatDuration(0.4), "0:00");
    EXPECT_EQ(ffglrender::FormatDuration(7), "0:07");
    EXPECT_EQ(ffglrender::FormatDuration(750), "12:30");
    // 3600 + 2 * 60 + 3. Minutes are padded to two digits only when hours precede them.
    EXPECT_EQ(ffglrender::FormatDuration(3723), "1:02:03");
    EXPECT_EQ(ffglrender::FormatDuration(-3), "0:00");
}

TEST(FrameTimings, MeanMedianAndMax)
{
    ffglrender::FrameTimings timings;
    EXPECT_EQ(timings.Summary(), "no frames");
    // Unsorted on purpose: the median has to order them as 1, 5, 30, while the mean is 36 / 3.
    for (double ms : {5.0, 1.0, 30.0}) {
        timings.Add(ms);
    }
    EXPECT_DOUBLE_EQ(timings.Mean(), 12.0);
    EXPECT_DOUBLE_EQ(timings.Median(), 5.0);
    EXPECT_DOUBLE_EQ(timings.Max(), 30.0);
    // Added after the median was already asked for, so the result must follow new values. With
    // four values it is the mean of the middle two, (5 + 7) / 2.
    timings.Add(7.0);
    EXPECT_DOUBLE_EQ(timings.Median(), 6.0);
    EXPECT_EQ(timings.Summary(), "mean 10.75 ms, median 6.00 ms, max 30.00 ms");
}

} // namespace
