/*
 * Moves an instance's time forward by one frame, following either the host's time or a steady
 * clock. Both branches of Advance leave their time in previousTime_, from which the next call gets
 * its step. Only the demo branch limits that step.
 */
#include "plugin/Clock.h"

#include <cmath>
#include <cstdlib>

namespace ffglqs {

namespace {

constexpr double kDemoWrapSeconds = 4096.0;
// A step longer than this is a pause or a seek, not a frame.
constexpr float kDemoMaxStep = 0.25f;

} // namespace

void Clock::Advance(bool demo, double hostSeconds, std::int64_t nowNanoseconds)
{
    ++frame_;
    if (demo) {
        const float t = static_cast<float>(std::fmod(hostSeconds, kDemoWrapSeconds));
        float step = t - previousTime_;
        if (step > kDemoMaxStep) {
            step = kDemoMaxStep;
        }
        // Also catches NaN.
        if (!(step > 0.0f)) {
            // The wrap lands here too: going from 4095.5 to 0.5 gives -4095, so that frame's step
            // is 0.
            step = 0.0f;
        }
        deltaTime_ = step;
        time_ = t;
        seconds_ = hostSeconds;
        previousTime_ = t;
        return;
    }
    // Subtracting as integers first keeps the nanoseconds that a float of the raw clock would
    // lose.
    const float elapsed = static_cast<float>(nowNanoseconds - start_) / 1000000.0f / 1000.0f;
    seconds_ = static_cast<double>(nowNanoseconds - start_) * 1e-9;
    deltaTime_ = elapsed - previousTime_;
    time_ = elapsed;
    previousTime_ = elapsed;
}

bool ReadDemoClockSwitch()
{
    return std::getenv("FX_DEMO_CLOCK") != nullptr;
}

bool DemoClockEnabled()
{
    static const bool enabled = ReadDemoClockSwitch();
    return enabled;
}

} // namespace ffglqs
