/*
 * Turns two host clock readings into one bounded step.
 */
#include "fx/FrameTiming.h"

namespace fx {

float FrameStep(double lastHostTime, double now)
{
    // The negated comparison also sends a NaN clock here.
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

} // namespace fx
