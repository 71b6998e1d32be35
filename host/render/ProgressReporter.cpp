/*
 * Turns frame counts and elapsed time into progress text and limits how often it is printed.
 * FrameDone decides whether a report is due: by time on a terminal, by tenths of the total in a
 * log, or by time again in a log when the total is unknown. Line then builds the text. Finish
 * belongs after the last FrameDone.
 */
#include "host/render/ProgressReporter.h"

#include <algorithm>
#include <cmath>

namespace ffglrender {

namespace {

constexpr int kBarWidth = 30;
constexpr double kRedrawSeconds = 0.1;

} // namespace

std::string FormatDuration(double seconds)
{
    // Rounding comes first, so 59.6 seconds show as "1:00"; negative values show as "0:00".
    const long total = std::max(0L, std::lround(seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

ProgressReporter::ProgressReporter(std::FILE* stream, bool terminal, int totalFrames)
    : stream_(stream)
    , terminal_(terminal)
    , total_(std::max(0, totalFrames))
{
}

std::string ProgressReporter::Line(int done, double elapsedSeconds) const
{
    const double fps = elapsedSeconds > 0.0 ? done / elapsedSeconds : 0.0;
    char text[256];
    if (total_ == 0) {
        std::snprintf(text, sizeof text, "frame %d, %.2f fps, %s elapsed", done, fps, FormatDuration(elapsedSeconds).c_str());
        return text;
    }
    // The cap keeps kBarWidth - filled from going negative when more frames arrive than expected.
    const double fraction = std::min(1.0, static_cast<double>(done) / total_);
    // 50 of 200 frames in 10 seconds are 5 fps, so the other 150 take "0:30". Without a speed
    // there is nothing to divide by.
    const std::string left = fps > 0.0 ? FormatDuration((total_ - done) / fps) : std::string("?");
    if (!terminal_) {
        std::snprintf(text, sizeof text, "frame %d/%d (%d%%), %.2f fps, %s left", done, total_,
                      static_cast<int>(fraction * 100.0), fps, left.c_str());
        return text;
    }
    // A quarter done gives 7.5, cut to 7 marks and 23 dots.
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::snprintf(text, sizeof text, "[%s] %d/%d %3d%%  %.2f fps  %s left", bar.c_str(), done, total_,
                  static_cast<int>(fraction * 100.0), fps, left.c_str());
    return text;
}

void ProgressReporter::FrameDone(int done, double elapsedSeconds)
{
    if (terminal_) {
        // The last frame skips the time limit, so the bar does not stop short of the total.
        const bool last = total_ > 0 && done >= total_;
        if (!last && lastDraw_ >= 0.0 && elapsedSeconds - lastDraw_ < kRedrawSeconds) {
            return;
        }
        lastDraw_ = elapsedSeconds;
        // Clear to the end of the line: the new text may be shorter.
        std::fprintf(stream_, "\r%s\x1b[K", Line(done, elapsedSeconds).c_str());
        std::fflush(stream_);
        drawn_ = true;
        return;
    }
    if (total_ > 0) {
        // Of 250 frames, frame 25 is the first in tenth 1, and frames 26 to 49 stay silent. Frame
        // 1 is reported in any case. The wider type keeps done * 10 from overflowing.
        const int tenth = static_cast<int>(static_cast<long long>(done) * 10 / total_);
        if (tenth <= lastTenth_ && done != 1) {
            return;
        }
        lastTenth_ = std::max(lastTenth_, tenth);
    } else if (lastDraw_ >= 0.0 && elapsedSeconds - lastDraw_ < 10.0) {
        return;
    }
    lastDraw_ = elapsedSeconds;
    std::fprintf(stream_, "%s\n", Line(done, elapsedSeconds).c_str());
    std::fflush(stream_);
}

void ProgressReporter::Finish()
{
    if (terminal_ && drawn_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
        // A second call then adds no further line end.
        drawn_ = false;
    }
}

} // namespace ffglrender
