// The debris simulation on the real driver: piece states read back from the
// stage textures after frames over fields, physics and captured pictures
// made by the test, or after states written by the test.
#include "debris/MaterialTable.h"
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qgtest::DebrisHarness;
using qgtest::DebrisStep;
using qgtest::Piece;

// Option values of the Material parameter.
constexpr float kFragment = 2.0f;
constexpr float kSolid = 3.0f;
constexpr float kWater = 5.0f;
constexpr float kSandDust = 10.0f;

constexpr int kCaptureW = 128, kCaptureH = 72;

using Channels = std::array<float, 4>;

qgtest::FieldFunction Uniform(float r, float g, float b, float a)
{
    return [=](float, float) { return Channels{r, g, b, a}; };
}

// Physics whose body speed is `speed` P units per second, straight up.
qgtest::FieldFunction Rising(float speed)
{
    return Uniform(0.0f, speed / 1.6f, 0.0f, 0.0f);
}

std::function<std::array<std::uint8_t, 4>(float, float)> Opaque(std::uint8_t alpha = 255)
{
    return [=](float, float) { return std::array<std::uint8_t, 4>{alpha, alpha, alpha, alpha}; };
}

int AliveCount(const std::vector<Piece>& pieces)
{
    int n = 0;
    for (const Piece& p : pieces)
        n += p.Alive() ? 1 : 0;
    return n;
}

class DebrisSimulationTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(debris_.Create(kCaptureW, kCaptureH, 64, 36, 32, 18));
        debris_.SetCapture(Opaque());
        // Outline everywhere, no body to collide with, motion everywhere.
        debris_.SetFields(Uniform(0.0f, 0.0f, 0.5f, 0.5f), Rising(0.0f), Uniform(1.0f, 0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        debris_.Release();
        qgtest::PassTest::TearDown();
    }

    // Runs frames from the given pieces; returns the pieces afterwards.
    std::vector<Piece> Run(std::vector<Piece> start, const DebrisStep& step, int frames)
    {
        start.resize(debris::kPieceCount);
        debris_.WritePieces(start);
        for (int f = 0; f < frames; ++f)
            debris_.Step(step);
        return debris_.Pieces();
    }

    DebrisHarness debris_;
};

TEST_F(DebrisSimulationTest, FirstFramesStartWithEveryPieceDead)
{
    EXPECT_EQ(AliveCount(debris_.Pieces()), 0);
    const std::vector<std::uint8_t> atlas = debris_.Atlas();
    for (std::uint8_t texel : atlas)
        ASSERT_EQ(texel, 0) << "atlas starts transparent";
}

// A still picture spawns nothing, except drips off undersides for a
// material with drip.
TEST_F(DebrisSimulationTest, StillPictureSpawnsOnlyDrips)
{
    // The large blur rises with v: the body is above, its outline faces down.
    const auto underside = [](float, float v) { return Channels{0.0f, 0.0f, v, 0.0f}; };
    const struct {
        const char* label;
        float material;
        qgtest::FieldFunction mask;
        bool drips;
    } cases[] = {
        {"Fragment on a flat outline", kFragment, Uniform(0.0f, 0.0f, 0.5f, 0.0f), false},
        {"Fragment under a body", kFragment, underside, false},
        {"Water on a flat outline", kWater, Uniform(0.0f, 0.0f, 0.5f, 0.0f), false},
        {"Water under a body", kWater, underside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        debris_.SetFields(c.mask, Rising(0.0f), Uniform(1.0f, 0.0f, 0.0f, 0.0f));
        debris_.WritePieces(std::vector<Piece>(debris::kPieceCount));
        int born = 0;
        for (int f = 0; f < 12; ++f) {
            DebrisStep step;
            step.material = c.material;
            debris_.Step(step);
            for (Piece p : debris_.Pieces()) {
                if (p.spawned() < 0.5f)
                    continue;
                ++born;
                EXPECT_EQ(p.vx(), 0.0f);
                EXPECT_EQ(p.vy(), -0.05f) << "a drip falls off at 0.05";
                EXPECT_EQ(p.zSpeed(), 0.0f);
            }
        }
        if (c.drips)
            EXPECT_GT(born, 0);
        else
            EXPECT_EQ(born, 0);
    }
}

// Each gate of a spawn candidate on uniform fields, just either side of its
// threshold.
TEST_F(DebrisSimulationTest, SpawnNeedsSpeedMotionOpacityAndTheOutline)
{
    const struct {
        const char* label;
        float speed;
        float motion;
        std::uint8_t alpha;
        float blur;
        bool useMotion;
        bool spawns;
    } cases[] = {
        {"speed 0.16", 0.16f, 1.0f, 255, 0.5f, true, true},
        {"speed 0.14", 0.14f, 1.0f, 255, 0.5f, true, false},
        {"motion 0.31", 1.0f, 0.31f, 255, 0.5f, true, true},
        {"motion 0.29", 1.0f, 0.29f, 255, 0.5f, true, false},
        {"motion 0 unused", 1.0f, 0.0f, 255, 0.5f, false, true},
        {"alpha 0.62", 1.0f, 1.0f, 158, 0.5f, true, true},
        {"alpha 0.59", 1.0f, 1.0f, 150, 0.5f, true, false},
        {"edge 0.36", 1.0f, 1.0f, 255, 0.82f, true, true},
        {"edge 0.34", 1.0f, 1.0f, 255, 0.83f, true, false},
        {"deep inside", 1.0f, 1.0f, 255, 1.0f, true, false},
        {"far outside", 1.0f, 1.0f, 255, 0.0f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        debris_.SetCapture(Opaque(c.alpha));
        debris_.SetFields(Uniform(0.0f, 0.0f, c.blur, 0.0f), Rising(c.speed), Uniform(c.motion, 0.0f, 0.0f, 0.0f));
        DebrisStep step;
        step.useMotion = c.useMotion;
        const int alive = AliveCount(Run({}, step, 3));
        if (c.spawns)
            EXPECT_GT(alive, 20);
        else
            EXPECT_EQ(alive, 0);
    }
}

// Outline where u is 0.175..0.825, moving where u < 0.5, opaque where
// v < 0.5: pieces appear only where all three hold, at their places.
TEST_F(DebrisSimulationTest, PiecesAppearOnlyOnTheMovingOpaqueOutline)
{
    debris_.SetFields([](float u, float) { return Channels{0.0f, 0.0f, u, 0.0f}; },
                      [](float u, float) { return Channels{0.0f, u < 0.5f ? 1.0f : 0.0f, 0.0f, 0.0f}; },
                      Uniform(1.0f, 0.0f, 0.0f, 0.0f));
    debris_.SetCapture([](float, float v) {
        const std::uint8_t a = v < 0.5f ? 255 : 0;
        return std::array<std::uint8_t, 4>{a, a, a, a};
    });
    // Filtering blurs each boundary by about one field texel.
    const float slack = 0.025f;
    int born = 0;
    debris_.WritePieces(std::vector<Piece>(debris::kPieceCount));
    for (int f = 0; f < 4; ++f) {
        debris_.Step(DebrisStep{});
        for (Piece p : debris_.Pieces()) {
            if (p.spawned() < 0.5f)
                continue;
            ++born;
            EXPECT_GE(p.x(), 0.175f - slack);
            EXPECT_LE(p.x(), 0.5f + slack);
            EXPECT_LE(p.y(), 0.5f + slack);
            EXPECT_EQ(p.life(), 1.0f);
            EXPECT_EQ(p.z(), 0.0f);
            EXPECT_GE(p.lifeScale(), 0.6f);
            EXPECT_LE(p.lifeScale(), 1.4f);
            const debris::MaterialRow& fragment = debris::kMaterials[0];
            EXPECT_GE(p.size(), fragment.mSizeMin * 0.4f);
            EXPECT_LE(p.size(), fragment.mSizeMax * 2.0f);
            // A nearly weightless material drifts down slowly.
            EXPECT_GE(p.gravity(), 0.02f);
            EXPECT_LE(p.gravity(), 0.14f);
        }
    }
    EXPECT_GT(born, 10);
}

// Where the mask is whole (Full Frame, an opaque picture without key) the
// moving region's outline takes the body's place: here its history rises
// with u, so its outline lies where the mean of the four taps 0.008 apart
// is 0.175..0.825 and the history itself at least 0.3, and "outwards" is
// towards smaller u. A whole mask without motion throws nothing.
TEST_F(DebrisSimulationTest, WholeMaskSpawnsOnTheMovingRegionsOutline)
{
    const struct {
        const char* label;
        qgtest::FieldFunction motion;
        bool spawns;
    } cases[] = {
        {"history rising with u", [](float u, float) { return Channels{u, 0.0f, 0.0f, 0.0f}; }, true},
        {"no motion", Uniform(0.0f, 0.0f, 0.0f, 0.0f), false},
        {"motion everywhere", Uniform(1.0f, 0.0f, 0.0f, 0.0f), false},
    };
    const float slack = 0.025f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        debris_.SetFields(Uniform(1.0f, 1.0f, 1.0f, 0.5f), Rising(1.0f), c.motion);
        debris_.WritePieces(std::vector<Piece>(debris::kPieceCount));
        int born = 0;
        for (int f = 0; f < 3; ++f) {
            debris_.Step(DebrisStep{});
            for (Piece p : debris_.Pieces()) {
                if (p.spawned() < 0.5f)
                    continue;
                ++born;
                EXPECT_GE(p.x(), 0.3f - slack);
                EXPECT_LE(p.x(), 0.825f + slack);
                // The pop outwards outweighs the sideways scatter.
                EXPECT_LT(p.vx(), 0.0f) << "at " << p.x();
            }
        }
        if (c.spawns)
            EXPECT_GT(born, 20);
        else
            EXPECT_EQ(born, 0);
    }
}

// Each free slot tries with min(amount x 0.6 x spawn rate, 0.95) per frame;
// every candidate passes here, so the share of slots born is that chance.
TEST_F(DebrisSimulationTest, FreeSlotsTryAtTheirChanceAndNeverAbove95Percent)
{
    debris_.SetFields(Uniform(0.0f, 0.0f, 0.5f, 0.0f), Rising(1.0f), Uniform(1.0f, 0.0f, 0.0f, 0.0f));
    const struct {
        float material;
        float amount;
        double chance;
    } cases[] = {
        {kSandDust, 1.0f, 0.95},  // 1.8 capped
        {kFragment, 1.0f, 0.6},
        {kFragment, 0.5f, 0.3},
        {kSandDust, 0.05f, 0.09},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("material " + std::to_string(c.material) + " amount " + std::to_string(c.amount));
        const int frames = 20;
        int born = 0;
        for (int f = 0; f < frames; ++f) {
            DebrisStep step;
            step.material = c.material;
            step.amount = c.amount;
            born += AliveCount(Run({}, step, 1));
        }
        const double share = static_cast<double>(born) / (frames * debris::kPieceCount);
        EXPECT_NEAR(share, c.chance, 0.04);
        EXPECT_LT(born, frames * debris::kPieceCount);
    }
}

// Closed-form drag: y(t) = y0 + gv t + (u - gv) tau (1 - e^(-t/tau)), with
// gv = -g tau; the same half second at 120, 60 and 30 frames per second.
TEST_F(DebrisSimulationTest, FreeFallFollowsTheDragPathAtAnyFrameRate)
{
    const debris::MaterialRow& solid = debris::kMaterials[1];
    const float sizeMid = (solid.mSizeMin + solid.mSizeMax) / 2.0f;
    Piece start;
    start.x() = 0.3f;
    start.y() = 0.9f;
    start.vx() = 0.2f;
    start.vy() = 0.5f;
    start.life() = 1.0f;
    start.gravity() = 4.9f;
    start.size() = sizeMid;
    start.lifeScale() = 1.4f;
    start.zSpeed() = 0.3f;
    start.spin() = 2.0f;

    const double tau = solid.mTau, t = 0.5, g = 4.9;
    const double gv = -g * tau, decay = std::exp(-t / tau);
    const double x = 0.3 + 0.2 * tau * (1.0 - decay);
    const double y = 0.9 + gv * t + (0.5 - gv) * tau * (1.0 - decay);
    const double vy = gv + (0.5 - gv) * decay;
    const double life = 1.0 - t / (solid.mLife * 1.4);

    for (int fps : {120, 60, 30}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        DebrisStep step;
        step.material = kSolid;
        step.amount = 0.0f;
        step.collide = 0.0f;
        step.dt = 1.0f / static_cast<float>(fps);
        Piece p = Run({start}, step, fps / 2)[0];
        EXPECT_NEAR(p.x(), x, 2e-4);
        EXPECT_NEAR(p.y(), y, 2e-4);
        EXPECT_NEAR(p.vx(), 0.2 * decay, 2e-4);
        EXPECT_NEAR(p.vy(), vy, 2e-4);
        EXPECT_NEAR(p.life(), life, 2e-4);
        // Depth speed decays with the same drag.
        EXPECT_NEAR(p.zSpeed(), 0.3 * decay, 2e-4);
        EXPECT_NEAR(p.z(), 0.3 * tau * (1.0 - decay), 5e-3);
    }
}

// The floor at 0.03 + size / 2 exists for gravity above 0.05 with Ground
// above 0.5 and collisions on; a piece hitting it slowly comes to rest.
TEST_F(DebrisSimulationTest, FloorCatchesOnlyHeavyPiecesWithGroundAndCollisionsOn)
{
    const struct {
        float gravity;
        float ground;
        float collide;
        bool rests;
    } cases[] = {
        {0.05f, 1.0f, 1.0f, false}, {0.06f, 1.0f, 1.0f, true}, {4.9f, 0.5f, 1.0f, false},
        {4.9f, 0.51f, 1.0f, true},  {4.9f, 1.0f, 0.0f, false}, {-0.9f, 1.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("gravity " + std::to_string(c.gravity) + " ground " + std::to_string(c.ground) + " collide " +
                     std::to_string(c.collide));
        Piece start = qgtest::RestingPiece(0.5f, 0.06f, 0.02f);
        // Slow enough that the first bounce settles at once.
        start.vy() = -0.1f;
        start.gravity() = c.gravity;
        DebrisStep step;
        step.material = kSolid;
        step.amount = 0.0f;
        step.ground = c.ground;
        step.collide = c.collide;
        Piece p = Run({start}, step, 90)[0];
        const bool resting = p.Alive() && std::fabs(p.y() - 0.04f) < 1e-6f && p.vy() == 0.0f;
        EXPECT_EQ(resting, c.rests) << "y " << p.y() << " vy " << p.vy() << " life " << p.life();
        if (!c.rests && c.gravity > 0.0f) {
            EXPECT_TRUE(!p.Alive() || p.y() < 0.035f) << "fell past the floor height";
        }
    }
}

TEST_F(DebrisSimulationTest, PiecesBeyondTheMarginsDie)
{
    const struct {
        float x, y;
        bool alive;
    } cases[] = {
        {-0.19f, 0.5f, true}, {-0.21f, 0.5f, false}, {1.19f, 0.5f, true},  {1.21f, 0.5f, false},
        {0.5f, -0.19f, true}, {0.5f, -0.21f, false}, {0.5f, 1.34f, true}, {0.5f, 1.36f, false},
    };
    std::vector<Piece> start;
    for (const auto& c : cases)
        start.push_back(qgtest::RestingPiece(c.x, c.y, 0.02f));
    DebrisStep step;
    step.amount = 0.0f;
    step.collide = 0.0f;
    const std::vector<Piece> after = Run(start, step, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(after[i].Alive(), cases[i].alive) << "at " << cases[i].x << ", " << cases[i].y;
}

// Collisions off: through the sides and through the body on the free path.
TEST_F(DebrisSimulationTest, CollideZeroLetsPiecesThroughSidesAndBody)
{
    // A body on the right half: mask and small blur 1, the large blur rising
    // into it.
    debris_.SetFields(
        [](float u, float) {
            const float inside = u > 0.5f ? 1.0f : 0.0f;
            const float t = std::min(std::max((u - 0.4f) / 0.2f, 0.0f), 1.0f);
            return Channels{inside, inside, t * t * (3.0f - 2.0f * t), 0.0f};
        },
        Rising(0.0f), Uniform(1.0f, 0.0f, 0.0f, 0.0f));

    Piece wall = qgtest::RestingPiece(0.02f, 0.5f, 0.021f);
    wall.vx() = -0.5f;
    // Older than 0.08 s, so the body counts.
    Piece body = qgtest::RestingPiece(0.45f, 0.5f, 0.021f);
    body.life() = 0.5f;
    body.vx() = 1.0f;

    DebrisStep step;
    step.material = kSolid;
    step.amount = 0.0f;
    const double tau = debris::kMaterials[1].mTau, t = 0.2;
    const double freeX = 0.45 + 1.0 * tau * (1.0 - std::exp(-t / tau));

    step.collide = 1.0f;
    std::vector<Piece> on = Run({wall, body}, step, 12);
    EXPECT_GE(on[0].x(), 0.0f);
    EXPECT_GT(on[0].vx(), 0.0f) << "bounced off the left side";
    EXPECT_LT(on[1].x(), 0.56f) << "stopped at the body";
    EXPECT_LT(on[1].vx(), 0.0f) << "bounced back out";

    step.collide = 0.0f;
    std::vector<Piece> off = Run({wall, body}, step, 12);
    EXPECT_LT(off[0].x(), 0.0f);
    EXPECT_LT(off[0].vx(), 0.0f);
    EXPECT_NEAR(off[1].x(), freeX, 2e-4) << "the body is not there";
}

TEST_F(DebrisSimulationTest, ClockAndCounterAdvanceOnEveryRunAndSeedsDiffer)
{
    debris::DebrisLayer& layer = debris_.Layer();
    const std::int64_t n = layer.FrameCount();
    const float t = layer.PTime();
    const int set = layer.CurrentSet();
    DebrisStep step;
    step.dt = 0.05f;
    debris_.Step(step);
    EXPECT_EQ(layer.FrameCount(), n + 1);
    EXPECT_NEAR(layer.PTime(), std::fmod(t + 0.05, debris::kClockPeriod), 1e-3);
    EXPECT_EQ(layer.CurrentSet(), set ^ 1);
    EXPECT_EQ(debris::DebrisLayer::Seed(1), 1);
    EXPECT_EQ(debris::DebrisLayer::Seed(std::int64_t{1} << 31), 0);
}

} // namespace
