#include "host/preview/PlaybackClock.h"

#include <cmath>

namespace ffglpreview {

namespace {

// Frame boundaries computed as i / fps must land in frame i despite rounding.
constexpr double kFrameSlack = 1e-6;

} // namespace

PlaybackClock::PlaybackClock(double fps, bool fixedStep, bool playing)
    : fps_(fps), fixedStep_(fixedStep), playing_(playing)
{
}

void PlaybackClock::Advance(double wallSeconds)
{
    // The first frame shows the start.
    if (first_) {
        first_ = false;
        return;
    }
    if (!playing_) {
        return;
    }
    if (fixedStep_) {
        ++fixedFrames_;
        seconds_ = fixedFrames_ / fps_;
    } else {
        seconds_ += wallSeconds;
    }
}

void PlaybackClock::Step()
{
    playing_ = false;
    const int next = InputFrame() + 1;
    seconds_ = inputOrigin_ + next / fps_;
    fixedFrames_ = static_cast<int>(std::lround(seconds_ * fps_));
}

int PlaybackClock::InputFrame() const
{
    return static_cast<int>(std::floor((seconds_ - inputOrigin_) * fps_ + kFrameSlack));
}

} // namespace ffglpreview
