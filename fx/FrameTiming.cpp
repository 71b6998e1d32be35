/*
 * Turns two host clock readings into a bounded step in seconds, which the retention functions use
 * as an exponent so fading keeps its pace across frame rates.
 */
#include "fx/FrameTiming.h"

#include <algorithm>
#include <cmath>

namespace fx {

float FrameStep(double lastHostTime, double now)
{
    // The negated comparison also sends a NaN time to the default.
    if (lastHostTime < 0.0 || !(lastHostTime < now)) {
        return kDefaultFrameStep;
    }
    const double d = now - lastHostTime;
    if (d < 1.0 / 240.0) {
        return 0.004166667f;
    }
    if (d > 1.0 / 15.0) {
        return 0.06666667f;
    }
    return static_cast<float>(d);
}

float Retention(float perFrameAt60, float frameStep)
{
    // At 1/30 s the exponent is 2, so 0.9 becomes 0.81.
    return static_cast<float>(std::pow(static_cast<double>(perFrameAt60), static_cast<double>(60.0f * frameStep)));
}

float DecayPerFrame(float decaySetting, float frameStep)
{
    // NaN fails the comparison, and std::min would pass it through.
    const float d = decaySetting > 0.0f ? std::min(decaySetting, 0.999f) : 0.0f;
    return Retention(d, frameStep);
}

} // namespace fx
