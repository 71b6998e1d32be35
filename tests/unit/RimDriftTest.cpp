// The relief rim's drift offsets at show times and at host times no show
// reaches: always inside the noise lattice's period, and as fine a step per
// frame at hour 24 as at second 1.
#include "fx/RimDrift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RimDrift, EveryOffsetStaysInsideTheLatticePeriod)
{
    const double times[] = {0.0, 4096.0, 86400.0, -86400.0, 1e300, -1e300,
                            std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double t : times) {
        const fx::RimDrift d = fx::RimDriftAt(t);
        for (float offset : d.offsets) {
            EXPECT_TRUE(std::isfinite(offset)) << "at " << t << " s";
            EXPECT_LE(std::fabs(offset), fx::kNoisePeriod / 2.0) << "at " << t << " s";
        }
    }
}

// The first octave moves 0.1 cells a second, straight up: 1/600 of a cell
// per frame at 60 frames per second, at any hour (a float second at hour 24
// would step in 7.8 ms, half a frame).
TEST(RimDrift, MovesByTheSameStepEveryFrameAtAnyHour)
{
    for (double start : {1.0, 4095.99, 28800.0, 86400.0}) {
        for (int frame = 0; frame < 120; ++frame) {
            const fx::RimDrift a = fx::RimDriftAt(start + frame / 60.0);
            const fx::RimDrift b = fx::RimDriftAt(start + (frame + 1) / 60.0);
            double step = b.offsets[1] - a.offsets[1];
            // Across the wrap the offset falls by one period.
            step -= fx::kNoisePeriod * std::round(step / fx::kNoisePeriod);
            ASSERT_NEAR(step, 0.1 / 60.0, 2e-4) << "from " << start << " s, frame " << frame;
            ASSERT_EQ(b.offsets[0] - a.offsets[0], 0.0f);
        }
    }
}

} // namespace
