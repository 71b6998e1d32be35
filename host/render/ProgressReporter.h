// Render progress: on a terminal one self-redrawing bar with frames done,
// frames per second and time left; otherwise (a log, a pipe, CI) a plain
// line at every tenth of the way.
#pragma once

#include <cstdio>
#include <string>

namespace ffglrender {

class ProgressReporter {
public:
    // totalFrames 0 means unknown (a video whose length ffmpeg cannot tell).
    ProgressReporter(std::FILE* stream, bool terminal, int totalFrames);

    // After each frame: frames done so far and seconds since the render began.
    void FrameDone(int done, double elapsedSeconds);

    // Ends the bar's line on a terminal.
    void Finish();

    // The text of one report, without line ending or carriage return.
    std::string Line(int done, double elapsedSeconds) const;

private:
    std::FILE* stream_;
    bool terminal_;
    int total_;
    double lastDraw_ = -1.0;
    int lastTenth_ = 0;
    bool drawn_ = false;
};

// "0:07", "12:30", "1:02:03".
std::string FormatDuration(double seconds);

} // namespace ffglrender
