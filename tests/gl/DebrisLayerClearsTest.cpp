// A frame clears the piece layers and the floor shadow strip only on the
// tiles its pieces reach, band by band: whatever their other texels hold
// (a bright colour written into every texel before each frame here, in
// place of an earlier frame's or band's pieces or a new target's contents)
// never reaches the output, which is bit for bit the output drawn from
// layers cleared whole. Bands whose edges cut through tiles, and shapes that
// draw colour only, light only and both.
#include "debris/PieceLayers.h"
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class DebrisLayerClearsTest : public qgtest::DebrisLayersTest {
protected:
    static int UnmarkedTiles(const debris::PieceLayers& layers)
    {
        const gl::RenderTarget& tiles = layers.ReachedTiles();
        const std::vector<float> marks =
            qgtest::ReadFramebufferFloats(tiles.framebuffer, tiles.width, tiles.height);
        int unmarked = 0;
        for (int t = 0; t < tiles.width * tiles.height; ++t)
            unmarked += marks[static_cast<std::size_t>(t) * 4] <= 0.5f ? 1 : 0;
        return unmarked;
    }

    static constexpr int kWidth = 640, kHeight = 360;
};

TEST_F(DebrisLayerClearsTest, TexelsOutsideTheReachedTilesNeverShow)
{
    struct Case {
        const char* name;
        std::int64_t budget;
        int bands;
    };
    // Bands of 90 rows end inside a row of 32-pixel tiles.
    const Case cases[] = {{"one band", debris::PieceLayers::kPixelBudget, 1}, {"four bands", kWidth * 90, 4}};
    const std::array<float, 4> stale = {0.9f, 0.6f, 0.3f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&] {
            return &MakeHarness(192, 108, kWidth, kHeight,
                                [&](debris::DebrisLayer& layer) { layer.SetLayerPixelBudget(c.budget); });
        };
        qgtest::DebrisHarness& cleared = *make();
        qgtest::DebrisHarness& filled = *make();
        ASSERT_EQ(filled.Layer().Layers().BandCount(), c.bands);
        bool someUnmarked = false;
        // Shard (colour only), Gas Fire (colour and light), Sparks (light only).
        for (const float material : {3.0f, 7.0f, 9.0f}) {
            SCOPED_TRACE("material " + std::to_string(material));
            qgtest::DebrisStep step;
            step.material = material;
            for (qgtest::DebrisHarness* h : {&cleared, &filled})
                h->WritePieces(std::vector<qgtest::Piece>(debris::kPieceCount));
            int alive = 0;
            for (int frame = 1; frame <= 12; ++frame) {
                cleared.FillPieceLayers({0.0f, 0.0f, 0.0f, 0.0f});
                filled.FillPieceLayers(stale);
                for (qgtest::DebrisHarness* h : {&cleared, &filled})
                    h->Step(step);
                EXPECT_EQ(filled.Output(), cleared.Output()) << "frame " << frame;
                someUnmarked = someUnmarked || UnmarkedTiles(filled.Layer().Layers()) > 0;
                alive = qgtest::AlivePieces(filled.Layer());
            }
            EXPECT_GT(alive, 20);
        }
        // Else every texel was cleared and nothing was shown.
        EXPECT_TRUE(someUnmarked);
    }
}

} // namespace
