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
    float DeltaTime() const { return deltaTime_; }
    std::int32_t Frame() const { return frame_; }

private:
    std::int64_t start_;
    float time_ = 0.0f;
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
