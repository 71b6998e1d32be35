// Per-frame counters of the pipeline: the frame step of the time-based
// smoothing, the warm-up of the temporal passes and the host's bar count.
// Pure arithmetic, no GL.
#pragma once

#include <cstdint>

namespace fx {

inline constexpr float kDefaultFrameStep = 1.0f / 60.0f;

// Seconds between frames from the host clock, clamped to 1/240..1/15 s; 1/60
// when there is no earlier frame (last < 0) or the clock does not advance.
float FrameStep(double lastHostTime, double now);

// A retention factor chosen for 60 frames per second, applied over one
// frame step: f^(60 x step), the power in double.
float Retention(float perFrameAt60, float frameStep);

// Motion_Decay as the share of a motion history kept over one frame step;
// 1.0 would keep a trace for ever, and NaN counts as 0.
float DecayPerFrame(float decaySetting, float frameStep);

// A pass blends with its history only once the history holds real frames:
// after a restart its `warm` uniform is 0 for two runs, then 1.
struct WarmUp {
    std::int32_t count = 0;

    void Restart() { count = 2; }
    float Warm() const { return count < 1 ? 1.0f : 0.0f; }
    // After the pass has drawn.
    void Step()
    {
        if (count > 0) {
            --count;
        }
    }
};

// Counts the wraps of the host's bar phase so effects get a clock that keeps
// rising across bars: beatClock = bars + phase.
struct BarCounter {
    float bars = 0.0f;
    float previousPhase = 0.0f;

    // A fall of more than half a bar is a wrap; small steps back are jitter.
    float Advance(float phase)
    {
        if (previousPhase - 0.5f > phase) {
            bars += 1.0f;
        }
        previousPhase = phase;
        return bars + phase;
    }
};

} // namespace fx
