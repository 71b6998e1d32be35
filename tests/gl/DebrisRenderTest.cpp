// The debris atlas and render passes on the real driver, with piece states
// and atlas tiles written by the test where a case needs exact control. The
// host target is a float target, so the output guard is seen unrounded.
#include "debris/MaterialTable.h"
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using qgtest::DebrisHarness;
using qgtest::DebrisStep;
using qgtest::Piece;
using Rgba8 = std::array<std::uint8_t, 4>;
using Channels = std::array<float, 4>;

constexpr float kFragment = 2.0f;
constexpr float kSolid = 3.0f;
constexpr float kSandDust = 10.0f;
constexpr float kDigital = 11.0f;

qgtest::FieldFunction Uniform(float r, float g, float b, float a)
{
    return [=](float, float) { return Channels{r, g, b, a}; };
}

std::function<Rgba8(float, float)> Flat(Rgba8 c)
{
    return [=](float, float) { return c; };
}

// A step that advances the written pieces but spawns nothing.
DebrisStep Quiet(float material)
{
    DebrisStep step;
    step.material = material;
    step.amount = 0.0f;
    return step;
}

// A square picture, pieces written by the test.
class DebrisRenderTest : public qgtest::PassTest {
protected:
    bool Make(int capture, int output)
    {
        if (!debris_.Create(capture, capture, 32, 32, output, output))
            return false;
        debris_.SetFields(Uniform(0.0f, 0.0f, 0.0f, 0.0f), Uniform(0.0f, 0.0f, 0.0f, 0.0f),
                          Uniform(0.0f, 0.0f, 0.0f, 0.0f));
        debris_.SetCapture(Flat({0, 0, 0, 0}));
        return true;
    }
    void TearDown() override
    {
        debris_.Release();
        qgtest::PassTest::TearDown();
    }

    // Writes the pieces (padded with dead ones) and runs one frame.
    std::vector<float> Render(std::vector<Piece> pieces, const DebrisStep& step)
    {
        pieces.resize(debris::kPieceCount);
        debris_.WritePieces(pieces);
        debris_.Step(step);
        return debris_.Output();
    }

    float Alpha(const std::vector<float>& out, int x, int y) const
    {
        return qgtest::TexelOf(out, debris_.OutputWidth(), x, y)[3];
    }

    DebrisHarness debris_;
};

struct Blob {
    double area = 0.0; // pixels with alpha at least half the peak
    double cx = 0.0, cy = 0.0;
    float peak = 0.0f;
};

Blob Measure(const std::vector<float>& out, int w, int h)
{
    Blob b;
    for (int i = 0; i < w * h; ++i)
        b.peak = std::max(b.peak, out[i * 4 + 3]);
    if (b.peak <= 0.0f)
        return b;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (out[(y * w + x) * 4 + 3] >= b.peak * 0.5f) {
                b.area += 1.0;
                b.cx += x + 0.5;
                b.cy += y + 0.5;
            }
        }
    }
    if (b.area > 0.0) {
        b.cx /= b.area;
        b.cy /= b.area;
    }
    return b;
}

TEST_F(DebrisRenderTest, WithoutLivingPiecesTheOutputIsTheCaptureClampedAndScaled)
{
    const int capture = 16, output = 48;
    ASSERT_TRUE(Make(capture, output));
    // A pattern with some invalid texels (colour above alpha).
    auto colour = [](float u, float v) {
        const auto a = static_cast<std::uint8_t>(40 + 200 * u);
        const auto r = static_cast<std::uint8_t>(255 * v);
        return Rgba8{r, static_cast<std::uint8_t>(a / 2), static_cast<std::uint8_t>(a), a};
    };
    debris_.SetCapture(colour);
    std::vector<float> texels;
    for (int y = 0; y < capture; ++y)
        for (int x = 0; x < capture; ++x)
            for (std::uint8_t c : colour((x + 0.5f) / capture, (y + 0.5f) / capture))
                texels.push_back(c / 255.0f);
    const qgtest::CpuImage reference(capture, capture, texels);

    const std::vector<float> out = Render({}, Quiet(kFragment));
    float worst = 0.0f;
    for (int y = 0; y < output; ++y) {
        for (int x = 0; x < output; ++x) {
            const float u = (x + 0.5f) / output, v = (y + 0.5f) / output;
            const float a = std::min(std::max(reference.Sample(u, v, 3), 0.0f), 1.0f);
            const float* px = qgtest::TexelOf(out, output, x, y);
            worst = std::max(worst, std::fabs(px[3] - a));
            for (int c = 0; c < 3; ++c) {
                const float expected = std::min(std::max(reference.Sample(u, v, c), 0.0f), a);
                worst = std::max(worst, std::fabs(px[c] - expected));
                ASSERT_LE(px[c], px[3]) << "at " << x << ", " << y;
            }
        }
    }
    EXPECT_LT(worst, 2.0f / 255.0f);
}

TEST_F(DebrisRenderTest, OnlyTilesOfNewbornPiecesChange)
{
    ASSERT_TRUE(Make(64, 32));
    // Every candidate passes, so pieces are born on both frames.
    debris_.SetFields(Uniform(0.0f, 0.0f, 0.5f, 0.0f), Uniform(0.0f, 1.0f, 0.0f, 0.0f),
                      Uniform(1.0f, 0.0f, 0.0f, 0.0f));
    const Rgba8 first{200, 100, 50, 255}, second{20, 180, 90, 255};
    debris_.SetCapture(Flat(first));
    DebrisStep step;
    step.amount = 0.5f; // some slots stay free for the second frame
    debris_.WritePieces(std::vector<Piece>(debris::kPieceCount));
    debris_.Step(step);
    const std::vector<std::uint8_t> before = debris_.Atlas();
    debris_.SetCapture(Flat(second));
    debris_.Step(step);
    const std::vector<std::uint8_t> after = debris_.Atlas();
    const std::vector<Piece> pieces = debris_.Pieces();

    int kept = 0, born = 0;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        Piece p = pieces[i];
        const bool newborn = p.spawned() > 0.5f;
        (newborn ? born : kept) += 1;
        for (int ty = 0; ty < 32; ++ty) {
            for (int tx = 0; tx < 32; ++tx) {
                const std::size_t at = ((static_cast<std::size_t>(i / 12) * 32 + ty) * 384 + (i % 12) * 32 + tx) * 4;
                for (int c = 0; c < 4; ++c) {
                    if (newborn)
                        ASSERT_NEAR(after[at + c], second[c], 1) << "piece " << i;
                    else
                        ASSERT_EQ(after[at + c], before[at + c]) << "piece " << i;
                }
            }
        }
    }
    EXPECT_GT(born, 0);
    EXPECT_GT(kept, 0);
}

// In front only nearer than 0.05 picture heights; behind, an opaque picture
// hides the piece completely.
TEST_F(DebrisRenderTest, PieceInFrontOnlyNearerThanFiveHundredthsOfAPictureHeight)
{
    ASSERT_TRUE(Make(64, 64));
    debris_.SetCapture(Flat({255, 0, 0, 255}));
    for (float z : {-0.06f, -0.04f, 0.5f}) {
        SCOPED_TRACE("z " + std::to_string(z));
        Piece p = qgtest::RestingPiece(0.5f, 0.5f, 0.08f);
        p.z() = z;
        debris_.FillTile(0, {0, 255, 0, 255});
        const std::vector<float> out = Render({p}, Quiet(kSandDust));
        const float* centre = qgtest::TexelOf(out, 64, 32, 32);
        if (z < -0.05f) {
            EXPECT_GT(centre[1], 0.2f) << "the green piece shows";
            EXPECT_LT(centre[0], 0.5f);
        } else {
            EXPECT_EQ(centre[0], 1.0f);
            EXPECT_EQ(centre[1], 0.0f);
            EXPECT_EQ(centre[2], 0.0f);
            EXPECT_EQ(centre[3], 1.0f);
        }
    }
}

// persp = 2 / (2 + z): the size and the offset from the centre scale alike.
TEST_F(DebrisRenderTest, DepthScalesSizeAndPositionAboutTheCentre)
{
    const int n = 256;
    ASSERT_TRUE(Make(n, n));
    const float size = 0.06f, x0 = 0.6f, y0 = 0.55f;
    const struct {
        float z;
        double persp;
    } cases[] = {{0.0f, 1.0}, {-1.1f, 2.0 / 0.9}, {3.0f, 0.4}};
    double baseRadius = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE("z " + std::to_string(c.z));
        Piece p = qgtest::RestingPiece(x0, y0, size);
        p.z() = c.z;
        const Blob b = Measure(Render({p}, Quiet(kSandDust)), n, n);
        ASSERT_GT(b.area, 0.0);
        const double radius = std::sqrt(b.area / 3.14159265);
        if (c.z == 0.0f)
            baseRadius = radius;
        // A grain is half covered at 0.85 of its size.
        EXPECT_NEAR(radius, 0.85 * size * c.persp * n, 1.0);
        EXPECT_NEAR(radius / baseRadius, c.persp, 0.1 * c.persp);
        EXPECT_NEAR(b.cx, (0.5 + (x0 - 0.5) * c.persp) * n, 0.75);
        EXPECT_NEAR(b.cy, (0.5 + (y0 - 0.5) * c.persp) * n, 0.75);
    }
}

// Digital pieces snap to a grid of their own size and are not stretched by
// their motion; they blink out now and then, so a case waits for a frame
// in which its piece shows.
TEST_F(DebrisRenderTest, QuantisedPiecesSitOnAGridOfTheirOwnSize)
{
    const int n = 256;
    ASSERT_TRUE(Make(n, n));
    const float size = 0.03f;
    for (float x0 : {0.3f, 0.517f, 0.64f}) {
        SCOPED_TRACE("x " + std::to_string(x0));
        Piece p = qgtest::RestingPiece(x0, 0.41f, size);
        p.vx() = 0.4f;
        Blob b;
        Piece moved;
        for (int attempt = 0; attempt < 20 && b.area == 0.0; ++attempt) {
            debris_.FillTile(0, {90, 160, 220, 255});
            b = Measure(Render({p}, Quiet(kDigital)), n, n);
            moved = debris_.Pieces()[0];
        }
        ASSERT_GT(b.area, 0.0);
        const double q = size;
        const double cellX = (std::floor(moved.x() / q) + 0.5) * q;
        const double cellY = (std::floor(moved.y() / q) + 0.5) * q;
        EXPECT_NEAR(b.cx, cellX * n, 0.6);
        EXPECT_NEAR(b.cy, cellY * n, 0.6);
        // A square of side 1.4 sizes, as long as it is high.
        EXPECT_NEAR(b.area, std::pow(1.4 * size * n, 2.0), 2.0 * 1.4 * size * n + 4.0);
    }
}

// Blinks in whole fifteenths of a second, in about one of six.
TEST_F(DebrisRenderTest, DigitalPiecesBlinkOutForWholeFifteenths)
{
    const int n = 256;
    ASSERT_TRUE(Make(n, n));
    const float size = 0.02f;
    std::vector<Piece> grid;
    std::vector<std::pair<int, int>> centres;
    for (int i = 0; i < debris::kPieceCount; ++i) {
        const float x = ((i % 12) + 0.5f) / 12.0f, y = ((i / 12) + 0.5f) / 8.0f;
        grid.push_back(qgtest::RestingPiece(x, y, size));
        const double cx = (std::floor(x / size) + 0.5) * size, cy = (std::floor(y / size) + 0.5) * size;
        centres.emplace_back(static_cast<int>(cx * n), static_cast<int>(cy * n));
        debris_.FillTile(i, {255, 255, 255, 255});
    }
    grid.resize(debris::kPieceCount);
    debris_.WritePieces(grid);
    std::map<int, std::vector<bool>> shownByFifteenth;
    int hidden = 0, seen = 0;
    for (int frame = 0; frame < 40; ++frame) {
        debris_.Step(Quiet(kDigital));
        const std::vector<float> out = debris_.Output();
        const int fifteenth = debris_.Layer().BlinkStep();
        std::vector<bool> shown;
        for (const auto& c : centres)
            shown.push_back(Alpha(out, c.first, c.second) > 0.3f);
        for (bool s : shown) {
            hidden += s ? 0 : 1;
            ++seen;
        }
        auto known = shownByFifteenth.find(fifteenth);
        if (known != shownByFifteenth.end())
            EXPECT_EQ(known->second, shown) << "visibility changed within fifteenth " << fifteenth;
        else
            shownByFifteenth.emplace(fifteenth, shown);
    }
    EXPECT_GE(shownByFifteenth.size(), 9u);
    EXPECT_NEAR(static_cast<double>(hidden) / seen, 0.18, 0.06);
}

// A piece just above the floor casts a contact shadow into the bottom 8 %
// and nowhere else; the piece itself is too near its end to show.
TEST_F(DebrisRenderTest, FloorShadowOnlyInTheBottomEightPercent)
{
    const int n = 100;
    ASSERT_TRUE(Make(n, n));
    Piece p = qgtest::RestingPiece(0.5f, 0.05f, 0.05f);
    p.life() = 0.002f;
    p.lifeScale() = 1e6f;
    const std::vector<float> out = Render({p}, Quiet(kSolid));
    float shadow = 0.0f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float* px = qgtest::TexelOf(out, n, x, y);
            if ((y + 0.5f) / n < 0.08f) {
                shadow = std::max(shadow, px[3]);
                EXPECT_EQ(px[0] + px[1] + px[2], 0.0f) << "the shadow is black";
            } else {
                ASSERT_EQ(px[3], 0.0f) << "row " << y;
            }
        }
    }
    EXPECT_GT(shadow, 0.3f);
    EXPECT_LE(shadow, 0.5f);
}

// Over the last 30 % of life a piece fades; over the last half it melts from
// its shape into a soft blob that reaches past its outline.
TEST_F(DebrisRenderTest, EndOfLifeFadesAndMeltsIntoABlob)
{
    const int n = 200;
    ASSERT_TRUE(Make(n, n));
    const float size = 0.08f;
    const int cx = n / 2, ring = cx + static_cast<int>(0.5f * size * n), outside = cx + static_cast<int>(1.15f * size * n);
    struct Sample {
        float centre, ring, outside;
    };
    std::map<float, Sample> at;
    for (float life : {1.0f, 0.6f, 0.3f, 0.2f, 0.1f, 0.05f, 0.02f}) {
        Piece p = qgtest::RestingPiece(0.5f + 0.5f / n, 0.5f + 0.5f / n, size);
        p.life() = life;
        const std::vector<float> out = Render({p}, Quiet(kSandDust));
        at[life] = Sample{Alpha(out, cx, cx), Alpha(out, ring, cx), Alpha(out, outside, cx)};
    }
    const Sample full = at[1.0f];
    ASSERT_GT(full.centre, 0.5f);
    EXPECT_NEAR(at[0.6f].centre, full.centre, 0.01f) << "no change before the last half";
    EXPECT_NEAR(full.ring / full.centre, 1.0f, 0.02f) << "a grain is flat inside";
    EXPECT_EQ(full.outside, 0.0f);
    EXPECT_LT(at[0.05f].ring / at[0.05f].centre, 0.88f) << "melted into a peaked blob";
    EXPECT_GT(at[0.2f].outside, 0.03f) << "the blob spreads past the outline";
    EXPECT_LT(at[0.2f].centre, at[0.3f].centre);
    EXPECT_LT(at[0.1f].centre, at[0.2f].centre);
    EXPECT_LT(at[0.05f].centre, at[0.1f].centre);
    EXPECT_LT(at[0.02f].centre, 0.15f * full.centre);
}

} // namespace
