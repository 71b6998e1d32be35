// The performance log's line: every column's width and the name column cut.
#include "fx/PerformanceLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The numbers have more digits than the line prints, so rounding is covered as well: 59.94 shows
// as 59.9, 1.234 as 1.23 and the scale 0.75 as 75%.
fx::PerfLogLine SampleLine(const char* name)
{
    fx::PerfLogLine line;
    line.localTime = "2026-01-02 03:04:05";
    line.name = name;
    line.width = 1920;
    line.height = 1080;
    line.renderScale = 0.75f;
    line.fps = 59.94;
    line.gpuAverage = 1.234;
    line.gpuMax = 2.5;
    line.cpuAverage = 0.5;
    line.cpuMax = 1.25;
    return line;
}

// The string is built from the returned length and not up to the terminator, so a wrong length
// fails the comparison.
std::string Format(const fx::PerfLogLine& line)
{
    char text[256];
    const std::size_t length = fx::FormatPerfLogLine(line, text, sizeof text);
    return std::string(text, length);
}

// What SampleLine prints from the width's first digit on. The padding before the width is left to
// the cases.
const std::string kRest = "1920x1080  scale  75%   59.9 fps  gpu   1.23 ms (max   2.50)  cpu  0.50 ms (max  1.25)\n";

// The 12 letters of "Qari Glimmet" get 4 spaces of padding, 2 of gap and 1 because 1920 stands in
// a column of five. A longer name is cut at 16, and a null name prints like an empty one.
TEST(PerfLogLine, NameColumnIsSixteenWide)
{
    struct Case {
        const char* name;
        std::string column; // name column, the two-space gap and the width's padding
    };
    const Case cases[] = {
        {"Qari Glimmet", "Qari Glimmet" + std::string(4 + 2 + 1, ' ')},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP   "},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOP   "},
        {"", std::string(16 + 2 + 1, ' ')},
        {nullptr, std::string(16 + 2 + 1, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(Format(SampleLine(c.name)), "2026-01-02 03:04:05  " + c.column + kRest);
    }
}

// The nine spaces are 4 of name padding, 2 of gap and 3 before 64. The average of -1 is printed as
// it is, and 5000.00 widens its column instead of being cut.
TEST(PerfLogLine, WindowWithoutGpuResultAndWideValues)
{
    fx::PerfLogLine line = SampleLine("Qari Glimmet");
    line.width = 64;
    line.height = 48;
    line.renderScale = 1.0f;
    line.fps = 0.2;
    line.gpuAverage = -1.0;
    line.gpuMax = 0.0;
    line.cpuAverage = 5000.0;
    line.cpuMax = 5000.0;
    EXPECT_EQ(Format(line), "2026-01-02 03:04:05  Qari Glimmet" + std::string(9, ' ') +
                                "64x48    scale 100%    0.2 fps  gpu  -1.00 ms (max   0.00)  cpu 5000.00 ms (max 5000.00)\n");
}

// The time alone has 19 characters, so the line cannot fit in 20. The result is 0, not the length
// of a partial line.
TEST(PerfLogLine, TooSmallBufferGivesNothing)
{
    char text[20];
    EXPECT_EQ(fx::FormatPerfLogLine(SampleLine("Qari Glimmet"), text, sizeof text), 0u);
}

} // namespace
