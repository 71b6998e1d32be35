// The debris layer's random numbers at show lengths: the frame counter is
// set to where hours of frames would have it, and 600 frames of spawn
// decisions and birth places of all 96 slots are read back. Every candidate
// passes on this fixture, so a slot that tries is born at its first
// candidate place, which is where the candidates fall.
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using qgtest::DebrisStep;
using qgtest::Piece;

constexpr int kFrames = 600;
constexpr int kGrid = 8;
// Chi-square with 63 degrees of freedom above which a uniform spread is
// rejected at 1 %.
constexpr double kChiSquare1Percent = 92.01;

using Channels = std::array<float, 4>;

struct SlotTally {
    int births = 0;
    std::set<std::pair<float, float>> places;
};

struct RunFigures {
    double spawnRate = 0.0;
    int neverSpawn = 0;
    int alwaysSpawn = 0;
    double medianDistinct = 0.0; // distinct places / births, median over slots
    double worstDistinct = 1.0;
    double chiSquare = 0.0;
};

class DebrisLongRunRandomnessTest : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(debris_.Create(128, 72, 64, 36, 32, 18));
        debris_.SetCapture([](float, float) { return std::array<std::uint8_t, 4>{255, 255, 255, 255}; });
        // Outline, motion and a body rising at 1 P unit per second everywhere.
        debris_.SetFields([](float, float) { return Channels{0.0f, 0.0f, 0.5f, 0.0f}; },
                          [](float, float) { return Channels{0.0f, 1.0f / 1.6f, 0.0f, 0.0f}; },
                          [](float, float) { return Channels{1.0f, 0.0f, 0.0f, 0.0f}; });
    }
    void TearDown() override
    {
        debris_.Release();
        qgtest::PassTest::TearDown();
    }

    // kFrames frames from frame counter n (and the debris clock n / 60 s),
    // every slot free at the start of each.
    RunFigures Run(std::int64_t n, const DebrisStep& step)
    {
        debris_.Layer().SetClock(n, static_cast<double>(n) / 60.0);
        const std::vector<Piece> dead(debris::kPieceCount);
        std::vector<SlotTally> slots(debris::kPieceCount);
        std::vector<int> cells(kGrid * kGrid, 0);
        int births = 0;
        for (int f = 0; f < kFrames; ++f) {
            debris_.WritePieces(dead);
            debris_.Step(step);
            std::vector<Piece> pieces = debris_.Pieces();
            for (int i = 0; i < debris::kPieceCount; ++i) {
                Piece& p = pieces[static_cast<std::size_t>(i)];
                if (!p.Alive())
                    continue;
                ++births;
                slots[static_cast<std::size_t>(i)].births++;
                slots[static_cast<std::size_t>(i)].places.insert({p.x(), p.y()});
                const int cx = std::clamp(static_cast<int>(p.x() * kGrid), 0, kGrid - 1);
                const int cy = std::clamp(static_cast<int>(p.y() * kGrid), 0, kGrid - 1);
                cells[static_cast<std::size_t>(cy * kGrid + cx)]++;
            }
        }
        RunFigures r;
        r.spawnRate = static_cast<double>(births) / (static_cast<double>(kFrames) * debris::kPieceCount);
        std::vector<double> distinct;
        for (const SlotTally& s : slots) {
            r.neverSpawn += s.births == 0 ? 1 : 0;
            r.alwaysSpawn += s.births == kFrames ? 1 : 0;
            const double share = s.births > 0 ? static_cast<double>(s.places.size()) / s.births : 0.0;
            distinct.push_back(share);
            r.worstDistinct = std::min(r.worstDistinct, share);
        }
        std::sort(distinct.begin(), distinct.end());
        r.medianDistinct = distinct[distinct.size() / 2];
        const double expected = static_cast<double>(births) / (kGrid * kGrid);
        for (int c : cells)
            r.chiSquare += expected > 0.0 ? (c - expected) * (c - expected) / expected : 0.0;
        return r;
    }

    qgtest::DebrisHarness debris_;
};

TEST_F(DebrisLongRunRandomnessTest, SpawnsStayRandomAtAnyFrameCount)
{
    const struct {
        const char* label;
        float material;
        float amount;
    } cases[] = {
        {"Sparks at 0.35", 9.0f, 0.35f},      // 0.35 x 0.6 x 2 = 0.42
        {"Sand Dust at 1", 10.0f, 1.0f},      // 1.8, capped at 0.95
    };
    const std::int64_t counts[] = {100, 100000, 1000000, 10000000};
    for (const auto& c : cases) {
        const debris::MaterialRow& row = debris::kMaterials[static_cast<int>(c.material) - 2];
        const double chance = std::min(c.amount * 0.6 * row.mSpawn, 0.95);
        for (std::int64_t n : counts) {
            SCOPED_TRACE(std::string(c.label) + ", frame counter " + std::to_string(n));
            DebrisStep step;
            step.material = c.material;
            step.amount = c.amount;
            const RunFigures r = Run(n, step);
            std::printf("%-15s n %9lld: spawn rate %.4f (asked %.3f), never/always %d/%d, distinct places "
                        "median %.3f worst %.3f, chi-square %.1f\n",
                        c.label, static_cast<long long>(n), r.spawnRate, chance, r.neverSpawn, r.alwaysSpawn,
                        r.medianDistinct, r.worstDistinct, r.chiSquare);
            EXPECT_NEAR(r.spawnRate, chance, 0.03 * chance);
            EXPECT_EQ(r.neverSpawn, 0);
            EXPECT_EQ(r.alwaysSpawn, 0);
            EXPECT_GE(r.worstDistinct, 0.9) << "a slot is born again and again at the same places";
            EXPECT_LT(r.chiSquare, kChiSquare1Percent) << "the candidate places are not spread evenly";
        }
    }
}

} // namespace
