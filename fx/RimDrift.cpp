#include "fx/RimDrift.h"

#include <cmath>

namespace fx {
namespace {

constexpr double kCellsPerSecond = 0.1;
// Each octave of the noise turns the one before by 0.5 rad and scales it by 2.03.
constexpr double kOctaveTurn = 0.5;
constexpr double kOctaveScale = 2.03;

// Into -period/2 .. period/2: the same noise, cells of small magnitude.
// fmod is exact for any finite value, so even a host time far out of any
// show's range gives an offset inside the period.
double WrapCells(double x)
{
    double r = std::fmod(x + 0.5 * kNoisePeriod, kNoisePeriod);
    if (r < 0.0) {
        r += kNoisePeriod;
    }
    return r - 0.5 * kNoisePeriod;
}

} // namespace

RimDrift RimDriftAt(double seconds)
{
    const double t = std::isfinite(seconds) ? seconds : 0.0;
    const double c = std::cos(kOctaveTurn);
    const double s = std::sin(kOctaveTurn);
    double x = 0.0;
    double y = kCellsPerSecond * t;
    RimDrift drift;
    for (int k = 0; k < kRimDriftOctaves; ++k) {
        drift.offsets[2 * k] = static_cast<float>(WrapCells(x));
        drift.offsets[2 * k + 1] = static_cast<float>(WrapCells(y));
        const double nx = (c * x - s * y) * kOctaveScale;
        y = (s * x + c * y) * kOctaveScale;
        x = nx;
    }
    return drift;
}

} // namespace fx
