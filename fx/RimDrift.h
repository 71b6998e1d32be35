// The slow drift of the relief rim's lumps: its noise moves 0.1 lattice
// cells per second. Each of the noise's five octaves is shifted by its own
// offset, computed here in double and wrapped into the lattice's period, so
// the drift is as smooth at hour 24 as at second 1 and never jumps when a
// clock wraps. Pure arithmetic, no GL.
#pragma once

namespace fx {

inline constexpr int kRimDriftOctaves = 5;
// The noise lattice repeats every this many cells in x and y.
inline constexpr double kNoisePeriod = 2048.0;

struct RimDrift {
    float offsets[2 * kRimDriftOctaves] = {}; // x y per octave, in cells
};

// The offsets at `seconds` on the instance's clock (not finite counts as 0).
RimDrift RimDriftAt(double seconds);

} // namespace fx
