// Values from the host are made safe here, on the CPU, before any pass or
// shader sees them: hosts may send any float, and a shader compiler may treat
// isnan as false and leaves min, max and clamp of NaN undefined, so the
// shaders' own guards cannot be what keeps a picture valid. A value that is
// not finite becomes its default, then it is held in its range.
#pragma once

#include "ffgl/HostFacts.h"

#include <cmath>

namespace ffglqs {

// The tempo's range in beats per minute: a pass may divide by it.
inline constexpr float kLowestTempo = 1.0f;
inline constexpr float kHighestTempo = 1000.0f;

// lo <= hi.
inline float SafeHostValue(float value, float fallback, float lo, float hi)
{
    const float v = std::isfinite(value) ? value : fallback;
    // Also holds a fallback outside the range.
    return v > lo ? (v < hi ? v : hi) : lo;
}

// Tempo in kLowestTempo..kHighestTempo (120 when not finite), bar phase in
// 0..1 (0 when not finite).
inline ffgl::Beat SafeBeat(const ffgl::Beat& beat)
{
    const ffgl::Beat fallback;
    return ffgl::Beat{SafeHostValue(beat.bpm, fallback.bpm, kLowestTempo, kHighestTempo),
                      SafeHostValue(beat.barPhase, fallback.barPhase, 0.0f, 1.0f)};
}

} // namespace ffglqs
