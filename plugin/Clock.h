// The clock of one instance: frame count, time and the step since the last
// frame, from the wall clock or, under FX_DEMO_CLOCK, from the host's time.
#pragma once

#include <cstdint>

namespace ffglqs {

class Clock {
public:
    // startNanoseconds: the steady clock when the instance was constructed.
    explicit Clock(std::int64_t startNanoseconds) : start_(startNanoseconds) {}

    // One frame. demo: follow hostSeconds (wrapped at 4096 s) instead of the
    // wall clock read as nowNanoseconds.
    void Advance(bool demo, double hostSeconds, std::int64_t nowNanoseconds);

    float Time() const { return time_; }
    // The same clock in double seconds, unwrapped (the host's time itself on
    // the demo clock), for phases that must run on smoothly for hours.
    double Seconds() const { return seconds_; }
    float DeltaTime() const { return deltaTime_; }
    std::int32_t Frame() const { return frame_; }

private:
    std::int64_t start_;
    float time_ = 0.0f;
    double seconds_ = 0.0;
    float deltaTime_ = 0.0f;
    float previousTime_ = 0.0f;
    std::int32_t frame_ = 0;
};

// Whether FX_DEMO_CLOCK exists in the environment now (an empty value counts).
bool ReadDemoClockSwitch();

// The switch as read at the first call in this process; later changes to the
// environment are not seen.
bool DemoClockEnabled();

} // namespace ffglqs
