// A picture captured at the output's size is read by the composite at the
// output pixel's own texel, unfiltered: the output is the filtered read's on
// the tiles pieces reached and on the others, for every material. Bit for
// bit on llvmpipe and zink; softpipe's filter at a texel's centre weighs in a
// neighbour by a rounding error, which may move the 8-bit output by one step.
#include "support/DebrisHarness.h"
#include "support/PictureDifference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DebrisPictureReadTest : public qgtest::DebrisLayersTest {};

TEST_F(DebrisPictureReadTest, TheUnfilteredReadAtTheOutputsSizeComposesTheFilteredPicture)
{
    // An odd size, so the last column and row of tiles are partial.
    constexpr int kW = 333, kH = 187;
    const float kOneStep = 1.0f / 255.0f + 1e-6f;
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
                const std::vector<float> a = unfiltered.Output();
                const std::vector<float> b = filtered.Output();
                const qgtest::PictureDifference d = qgtest::ComparePictures(a, b, kOneStep);
                EXPECT_EQ(d.over, 0u) << "frame " << frame << ": " << qgtest::Describe(d, a, b);
            }
        }
        EXPECT_GT(qgtest::AlivePieces(unfiltered.Layer()), 0);
    }
}

} // namespace
