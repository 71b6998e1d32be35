// A picture captured at the output's size is read by the composite at the
// output pixel's own texel, unfiltered: the output is the filtered read's,
// bit for bit, on the tiles pieces reached and on the others, for every
// material.
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DebrisPictureReadTest : public qgtest::DebrisLayersTest {};

TEST_F(DebrisPictureReadTest, TheUnfilteredReadAtTheOutputsSizeComposesTheFilteredPicture)
{
    // An odd size, so the last column and row of tiles are partial.
    constexpr int kW = 333, kH = 187;
    qgtest::DebrisHarness& unfiltered = MakeHarness(kW, kH, kW, kH, [](debris::DebrisLayer&) {});
    qgtest::DebrisHarness& filtered =
        MakeHarness(kW, kH, kW, kH, [](debris::DebrisLayer& layer) { layer.ReadPictureFiltered(true); });
    for (int material = 2; material <= 11; ++material) {
        SCOPED_TRACE("material " + std::to_string(material));
        qgtest::DebrisStep step;
        step.material = static_cast<float>(material);
        for (int frame = 1; frame <= 12; ++frame) {
            for (qgtest::DebrisHarness* h : {&unfiltered, &filtered})
                h->Step(step);
            if (frame % 4 == 0) {
                EXPECT_EQ(unfiltered.Output(), filtered.Output()) << "frame " << frame;
            }
        }
        EXPECT_GT(qgtest::AlivePieces(unfiltered.Layer()), 0);
    }
}

} // namespace
