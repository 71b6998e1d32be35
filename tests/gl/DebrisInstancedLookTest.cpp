// The instanced pieces and their composite against the per-pixel program
// that loops over all 96 pieces for every output pixel: the same picture
// within 2/255 on at least 99.9 % of the pixels, for every material, over
// frames with many pieces alive in front of and behind a half-transparent
// picture, scaled from the capture to a larger output.
#include "debris/MaterialTable.h"
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class DebrisInstancedLookTest : public qgtest::PassTest {
protected:
    void TearDown() override
    {
        debris_.Release();
        qgtest::PassTest::TearDown();
    }
    qgtest::DebrisHarness debris_;
};

TEST_F(DebrisInstancedLookTest, SameLookAsThePerPixelLoopForEveryMaterial)
{
    const int ow = 160, oh = 90;
    ASSERT_TRUE(debris_.Create(96, 54, 48, 27, ow, oh));
    debris_.SetSwarmFixture();
    for (int row = 0; row < debris::kMaterialCount; ++row) {
        SCOPED_TRACE("material row " + std::to_string(row));
        debris_.WritePieces(std::vector<qgtest::Piece>(debris::kPieceCount));
        qgtest::DebrisStep step;
        step.material = static_cast<float>(row + 2);
        step.amount = 0.4f;
        long long compared = 0, close = 0;
        float worst = 0.0f;
        for (int frame = 1; frame <= 24; ++frame) {
            debris_.Step(step);
            if (frame % 6 != 0)
                continue;
            const std::vector<float> instanced = debris_.Output();
            const std::vector<float> perPixel = debris_.PerPixelOutput(step);
            ASSERT_EQ(instanced.size(), perPixel.size());
            for (std::size_t i = 0; i < instanced.size(); i += 4) {
                float diff = 0.0f;
                for (int c = 0; c < 4; ++c)
                    diff = std::max(diff, std::fabs(instanced[i + c] - perPixel[i + c]));
                worst = std::max(worst, diff);
                ++compared;
                close += diff <= 2.0f / 255.0f ? 1 : 0;
            }
        }
        int alive = 0;
        for (qgtest::Piece p : debris_.Pieces())
            alive += p.Alive() ? 1 : 0;
        EXPECT_GT(alive, 20);
        EXPECT_GE(static_cast<double>(close), 0.999 * static_cast<double>(compared)) << "worst " << worst * 255.0f;
    }
}

} // namespace
