// Where playback stands. Host time runs on while playing (by the wall clock,
// or by exactly one frame per drawn frame on a fixed clock) and never runs
// back; the input's frame counts from the start of the input's current pass,
// which begins again when the input loops.
#pragma once

namespace ffglpreview {

class PlaybackClock {
public:
    PlaybackClock(double fps, bool fixedStep, bool playing);

    // Once per drawn frame with the wall-clock seconds since the last one.
    void Advance(double wallSeconds);
    // One input frame forward; playback pauses.
    void Step();
    void SetPlaying(bool playing) { playing_ = playing; }
    bool Playing() const { return playing_; }
    // The input starts its next pass now.
    void RestartInput() { inputOrigin_ = seconds_; }

    // Seconds of playback so far: the plugin's host time after the start.
    double Seconds() const { return seconds_; }
    // The frame of the input's current pass shown now.
    int InputFrame() const;
    double Fps() const { return fps_; }

private:
    double fps_;
    bool fixedStep_;
    bool playing_;
    bool first_ = true;
    int fixedFrames_ = 0;
    double seconds_ = 0.0;
    double inputOrigin_ = 0.0;
};

} // namespace ffglpreview
