// A piece drawn on its narrow quad (its reach along its path, its shape's
// width across it) leaves every piece layer as the whole square of its reach
// leaves it, within rounding, for every material: no pixel where it covers
// more than a thousandth falls outside. And every layer or floor shadow texel a
// piece drew lies in a tile the reached map marks, so the output composited
// only on those tiles is the output composited everywhere.
#include "debris/DebrisLayer.h"
#include "debris/MaterialTable.h"
#include "debris/PieceLayers.h"
#include "support/DebrisHarness.h"
#include "support/PictureDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class DebrisQuadsTest : public qgtest::DebrisLayersTest {
protected:
    qgtest::DebrisHarness& Make(bool wholeReach)
    {
        return MakeHarness(192, 108, kWidth, kHeight, [&](debris::DebrisLayer& layer) { layer.DrawOnWholeReach(wholeReach); });
    }

    static std::vector<float> Read(const gl::RenderTarget& target)
    {
        return qgtest::ReadFramebufferFloats(target.framebuffer, target.width, target.height);
    }

    // Texels with anything drawn whose tile is not marked, in the floor
    // shadow strip and in the layers the material's shape draws (the others
    // keep what an earlier material left), and the share of tiles marked.
    static int UnmarkedDrawnTexels(const debris::PieceLayers& layers, float material, double* markedShare)
    {
        const debris::ShapeLayers drawn =
            debris::LayersOfShape(debris::kMaterials[debris::MaterialRowIndex(material, 0)].mShape);
        const bool written[debris::kPieceLayerCount] = {drawn.colour, drawn.light, drawn.colour, drawn.light};
        const gl::RenderTarget& tiles = layers.ReachedTiles();
        const std::vector<float> marks = Read(tiles);
        int marked = 0;
        for (int t = 0; t < tiles.width * tiles.height; ++t)
            marked += marks[static_cast<std::size_t>(t) * 4] > 0.5f ? 1 : 0;
        *markedShare = static_cast<double>(marked) / (tiles.width * tiles.height);
        int unmarked = 0;
        // The four piece layers and the floor shadow strip, all from output
        // row 0 up.
        for (int k = 0; k <= debris::kPieceLayerCount; ++k) {
            if (k < debris::kPieceLayerCount && !written[k])
                continue;
            const gl::RenderTarget& layer = k < debris::kPieceLayerCount
                                                ? layers.Layer(static_cast<debris::PieceLayer>(k))
                                                : layers.ShadowStrip();
            const std::vector<float> texels = Read(layer);
            for (int y = 0; y < layer.height; ++y) {
                for (int x = 0; x < layer.width; ++x) {
                    const float* t = qgtest::TexelOf(texels, layer.width, x, y);
                    const bool drawn = t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f || t[3] != 0.0f;
                    const int tile = y / debris::PieceLayers::kTileSize * tiles.width +
                                     x / debris::PieceLayers::kTileSize;
                    unmarked += drawn && marks[static_cast<std::size_t>(tile) * 4] <= 0.5f ? 1 : 0;
                }
            }
        }
        return unmarked;
    }

    // The two layers' pieces, layers and output after one more frame.
    void ExpectSameAfterStep(qgtest::DebrisHarness& narrow, qgtest::DebrisHarness& whole,
                             const qgtest::DebrisStep& step, int frame)
    {
        for (qgtest::DebrisHarness* h : {&narrow, &whole})
            h->Step(step);
        const debris::PieceLayers& layers = narrow.Layer().Layers();
        for (int k = 0; k < debris::kPieceLayerCount; ++k) {
            const auto layer = static_cast<debris::PieceLayer>(k);
            const std::vector<float> a = Read(layers.Layer(layer));
            const std::vector<float> b = Read(whole.Layer().Layers().Layer(layer));
            const qgtest::PictureDifference d = qgtest::ComparePictures(a, b, kLayerTolerance, kLayerRelative);
            EXPECT_EQ(d.over, 0u) << "layer " << k << ", frame " << frame << ": " << qgtest::Describe(d, a, b);
        }
        const std::vector<float> a = narrow.Output();
        const std::vector<float> b = whole.Output();
        const qgtest::PictureDifference d = qgtest::ComparePictures(a, b, kOutputTolerance);
        EXPECT_EQ(d.over, 0u) << "frame " << frame << ": " << qgtest::Describe(d, a, b);
        double markedShare = 0.0;
        EXPECT_EQ(UnmarkedDrawnTexels(layers, step.material, &markedShare), 0) << "frame " << frame;
        someTilesUnmarked_ = someTilesUnmarked_ || markedShare < 1.0;
    }

    static constexpr int kWidth = 640, kHeight = 360;
    // The same pixel rasterised from another quad gets its interpolated
    // inputs rounded another way: bit for bit on llvmpipe and zink, within
    // two half-float steps of the layers' values (2^-9 of the value) and one
    // step of the 8-bit output on softpipe. A quad 5 % too narrow leaves
    // nothing where a large piece covered 7e-4 and more.
    static constexpr float kLayerTolerance = 1e-4f;
    static constexpr float kLayerRelative = 1.0f / 512.0f;
    static constexpr float kOutputTolerance = 1.0f / 255.0f + 1e-6f;
    bool someTilesUnmarked_ = false;
};

TEST_F(DebrisQuadsTest, SwarmsOfEveryMaterialDrawTheSameOnNarrowQuads)
{
    qgtest::DebrisHarness& narrow = Make(false);
    qgtest::DebrisHarness& whole = Make(true);
    for (int material = 2; material <= 11; ++material) {
        SCOPED_TRACE("material " + std::to_string(material));
        qgtest::DebrisStep step;
        step.material = static_cast<float>(material);
        for (qgtest::DebrisHarness* h : {&narrow, &whole})
            h->WritePieces(std::vector<qgtest::Piece>(debris::kPieceCount));
        int alive = 0;
        // Long enough for the shortest lives to reach their end-of-life blur.
        for (int frame = 1; frame <= 40; ++frame) {
            if (frame % 8 != 0) {
                for (qgtest::DebrisHarness* h : {&narrow, &whole})
                    h->Step(step);
                continue;
            }
            ExpectSameAfterStep(narrow, whole, step, frame);
            alive = qgtest::AlivePieces(narrow.Layer());
        }
        EXPECT_GT(alive, 20);
    }
    // Else the composite never left a tile to the picture alone.
    EXPECT_TRUE(someTilesUnmarked_);
}

// Pieces a few dozen pixels across, at rest and fast, face-on and edge-on,
// in front and behind, from a fresh life to their last frames: a quad a
// fraction of a size too narrow cuts into them, where the swarm's pieces of
// a few pixels hide in the quads' two pixels of margin.
TEST_F(DebrisQuadsTest, LargePiecesOfEveryMaterialDrawTheSameOnNarrowQuads)
{
    qgtest::DebrisHarness& narrow = Make(false);
    qgtest::DebrisHarness& whole = Make(true);
    std::vector<qgtest::Piece> pieces;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        qgtest::Piece p = qgtest::RestingPiece(0.08f + 0.84f * static_cast<float>(i % 12) / 11.0f,
                                               0.15f + 0.7f * static_cast<float>(i / 12) / 7.0f,
                                               0.03f + 0.01f * static_cast<float>(i % 9));
        const float speed = static_cast<float>(i % 4) * 0.5f;
        p.vx() = speed * std::cos(static_cast<float>(i) * 0.9f);
        p.vy() = speed * std::sin(static_cast<float>(i) * 0.9f);
        p.life() = 0.04f + 0.96f * static_cast<float>((i * 37) % debris::kPieceCount) / debris::kPieceCount;
        p.angle() = static_cast<float>(i) * 0.61f;
        p.tilt() = static_cast<float>(i) * 0.37f;
        p.phase() = static_cast<float>(i) * 0.13f;
        p.z() = static_cast<float>(i % 5) * 0.4f - 0.8f;
        pieces.push_back(p);
    }
    for (int material = 2; material <= 11; ++material) {
        SCOPED_TRACE("material " + std::to_string(material));
        qgtest::DebrisStep step;
        step.material = static_cast<float>(material);
        step.amount = 0.0f;
        for (qgtest::DebrisHarness* h : {&narrow, &whole})
            h->WritePieces(pieces);
        for (int frame = 1; frame <= 2; ++frame)
            ExpectSameAfterStep(narrow, whole, step, frame);
        EXPECT_GT(qgtest::AlivePieces(narrow.Layer()), 80);
    }
}

} // namespace
