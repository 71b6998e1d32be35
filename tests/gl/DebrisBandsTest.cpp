// An output drawn band by band through smaller piece layers is the picture
// drawn whole, bit for bit: every band sees every piece, its rows of the
// capture, the floor shadow and the composite as one pass over the output
// would.
#include "debris/PieceLayers.h"
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PieceLayerBands, RowsPerBandSpreadTheOutputEvenlyWithinTheBudget)
{
    struct Case {
        std::int32_t w, h;
        std::int64_t budget;
        std::int32_t rows;
    };
    const Case cases[] = {
        {1920, 1080, debris::PieceLayers::kPixelBudget, 1080}, // 1080p is one band
        {1280, 720, debris::PieceLayers::kPixelBudget, 720},
        {3840, 2160, debris::PieceLayers::kPixelBudget, 540},  // 4K: four bands of 540
        {2560, 1440, debris::PieceLayers::kPixelBudget, 720},  // 810 fit: two bands
        {160, 90, 160 * 30, 30},
        {160, 90, 160 * 23, 23},                               // 23, 23, 23, 21
        {160, 90, 10, 1},                                      // narrower than a row: one row a band
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " budget " + std::to_string(c.budget));
        const std::int32_t rows = debris::PieceLayers::BandRowsFor(c.w, c.h, c.budget);
        EXPECT_EQ(rows, c.rows);
        EXPECT_LE(static_cast<std::int64_t>(rows) * c.w, std::max<std::int64_t>(c.budget, c.w));
    }
}

class DebrisBandsTest : public qgtest::DebrisLayersTest {
protected:
    // A layer whose piece layers hold at most `budget` pixels.
    qgtest::DebrisHarness& Make(std::int64_t budget)
    {
        return MakeHarness(96, 54, kWidth, kHeight, [&](debris::DebrisLayer& layer) { layer.SetLayerPixelBudget(budget); });
    }

    static constexpr int kWidth = 160, kHeight = 90;
};

TEST_F(DebrisBandsTest, BandsDrawTheSamePictureAsOneBandForEveryMaterial)
{
    qgtest::DebrisHarness& whole = Make(debris::PieceLayers::kPixelBudget);
    // Three even bands, and four with a shorter last one.
    qgtest::DebrisHarness& three = Make(kWidth * 30);
    qgtest::DebrisHarness& four = Make(kWidth * 23);
    ASSERT_EQ(whole.Layer().Layers().BandCount(), 1);
    ASSERT_EQ(three.Layer().Layers().BandCount(), 3);
    ASSERT_EQ(four.Layer().Layers().BandCount(), 4);
    for (const float material : {2.0f, 7.0f, 9.0f, 11.0f}) {
        SCOPED_TRACE("material " + std::to_string(material));
        qgtest::DebrisStep step;
        step.material = material;
        step.amount = 0.5f;
        for (qgtest::DebrisHarness* h : {&whole, &three, &four})
            h->WritePieces(std::vector<qgtest::Piece>(debris::kPieceCount));
        int alive = 0;
        for (int frame = 1; frame <= 18; ++frame) {
            for (qgtest::DebrisHarness* h : {&whole, &three, &four})
                h->Step(step);
            if (frame % 6 != 0)
                continue;
            const std::vector<float> expected = whole.Output();
            EXPECT_EQ(three.Output(), expected) << "frame " << frame;
            EXPECT_EQ(four.Output(), expected) << "frame " << frame;
            alive = qgtest::AlivePieces(whole.Layer());
        }
        EXPECT_GT(alive, 20);
    }
}

} // namespace
