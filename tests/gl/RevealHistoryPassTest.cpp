// The reveal history pass: a texel moves only when enough of its 3x3
// neighbourhood changed, and the trail fades and spreads, against hand
// numbers and a CPU model. All taps fall on texel centres. The change map it
// counts is made from the fixture pictures by the change test, as the input
// smoothing makes it from the pictures it stores.
#include "shaders/RevealHistoryPass.h"
#include "fx/AnalysisFields.h"
#include "support/ChangeDecision.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The middle texel is five texels from each border, so neither the 3x3 count around it nor the
// trail taps two texels out reach the clamped edge.
constexpr int kSize = 11;
constexpr int kMid = 5;

// Same curve as GLSL smoothstep, 0 up to e0 and 1 from e1 on. e0 and e1 must differ, since their
// difference is the divisor.
float SmoothStep(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The weights add up to 1, so a grey texel's luma is its grey value and the tests can state
// differences directly: 0.2 against 0.8 is 0.6.
float Luma(const float* p) { return p[0] * 0.299f + p[1] * 0.587f + p[2] * 0.114f; }

// The cases fill this by position, so the field order matters. thr goes to the change test that
// makes the map, while decay and warm go to the reveal program itself.
struct RevealUniforms {
    float thr;
    float decay;
    float warm;
};

// CPU reference for change test and reveal pass together: it takes both frames and decides the
// changes itself instead of reading a map. Red of the result is the new trail, green the raw
// motion of this frame.
qgtest::CpuImage RevealModel(const qgtest::CpuImage& cur, const qgtest::CpuImage& prev, const qgtest::CpuImage& hist,
                             const RevealUniforms& u)
{
    const int w = cur.width;
    const int h = cur.height;
    // Positions outside the picture repeat the border texel, so a border texel can count more than
    // once. A lone changed corner fills four of its own nine positions, which gives n = 4 and raw
    // 0.648.
    auto clampX = [&](int x) { return std::clamp(x, 0, w - 1); };
    auto clampY = [&](int y) { return std::clamp(y, 0, h - 1); };
    auto changed = [&](int x, int y) {
        const float* c = cur.At(clampX(x), clampY(y));
        const float* p = prev.At(clampX(x), clampY(y));
        // The larger of the two differences decides, so a change in alpha alone is enough. The
        // comparison below includes equality: a difference of exactly thr counts as changed.
        float d = std::max(std::fabs(Luma(c) - Luma(p)), std::fabs(c[3] - p[3]) * 0.8f);
        return d >= u.thr ? 1.0f : 0.0f;
    };
    auto trail = [&](int x, int y) { return hist.At(clampX(x), clampY(y))[0]; };
    // Blue stays 0 and alpha 1. The model comparison checks all four channels, so the shader has
    // to write these values too.
    qgtest::CpuImage out(w, h, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float n = 0.0f;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    n += changed(x + i, y + j);
                }
            }
            // Up to two changed positions give 0 and five or more give 1. Between them, n = 3
            // gives t = 0.2 and 0.04 * 2.6 = 0.104. A warm of 0 removes raw motion whatever the
            // count.
            float raw = SmoothStep(2.5f, 5.0f, n) * u.warm;
            // The weights add up to 1 (0.5 + 4 * 0.125), so a flat trail keeps its level here and
            // only decay lowers it.
            float hb = 0.5f * trail(x, y)
                       + 0.125f * (trail(x + 2, y) + trail(x - 2, y) + trail(x, y + 2) + trail(x, y - 2));
            // The maximum, not the sum: new motion lifts the trail to its own level, and motion
            // that goes on does not pile up.
            out.At(x, y)[0] = std::max(raw, hb * u.decay);
            out.At(x, y)[1] = raw;
        }
    }
    return out;
}

class RevealHistoryPass : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before anything is compiled.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(program.Compile(shaders::kRevealHistoryFS));
        ASSERT_TRUE(decision.Compile());
        ASSERT_TRUE(target.Create(kSize, kSize));
        ASSERT_TRUE(changeMap.Create(kSize, kSize, nullptr, fx::kChangeMapFormat));
    }
    // GoogleTest calls this even when SetUp stopped half way or Run was never called, so some of
    // these objects may not have been created. They are released before the base class tears down.
    void TearDown() override
    {
        program.Release();
        decision.Release();
        changeMap.Release();
        cur.Release();
        prev.Release();
        hist.Release();
        target.Release();
        qgtest::PassTest::TearDown();
    }

    // Makes the three input images anew, draws the change map and then the reveal pass, and
    // returns the target row by row, four floats per texel. The inputs and the change map stay in
    // the fixture afterwards, which the moving map test relies on. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    std::vector<float> Run(const qgtest::CpuImage& current, const qgtest::CpuImage& previous,
                           const qgtest::CpuImage& history, const RevealUniforms& u)
    {
        EXPECT_TRUE(cur.Create(kSize, kSize, current.rgba));
        EXPECT_TRUE(prev.Create(kSize, kSize, previous.rgba));
        EXPECT_TRUE(hist.Create(kSize, kSize, history.rgba));
        // This draw has to come first, because the reveal program sees the two frames only through
        // changeMap. It is also the only place where thr has an effect.
        decision.Draw(changeMap, cur, prev, u.thr);
        program.Draw(target, {{"changeMap", &changeMap}, {"histTex", &hist}}, {{"decay", u.decay}, {"warm", u.warm}});
        return target.Read();
    }

    qgtest::PassProgram program;
    qgtest::ChangeDecision decision;
    qgtest::PassImage changeMap;
    qgtest::PassImage cur;
    qgtest::PassImage prev;
    qgtest::PassImage hist;
    qgtest::PassImage target;
};

// Alpha is 1 throughout, so two grey frames can differ in luma only.
qgtest::CpuImage Grey(float value) { return qgtest::CpuImage(kSize, kSize, value, value, value, 1.0f); }

// The previous frame in grey 0.2 with the listed texels lit to 0.8.
qgtest::CpuImage WithChanges(const std::vector<std::pair<int, int>>& texels)
{
    qgtest::CpuImage image = Grey(0.2f);
    for (auto [x, y] : texels) {
        float* p = image.At(x, y);
        p[0] = p[1] = p[2] = 0.8f;
    }
    return image;
}

// Walks the count through the ramp of the smoothstep: 1 and 2 lie below 2.5, 3 and 4 on the slope,
// 5 at its upper end and 9 beyond it, where the clamp holds the result at 1.
TEST_F(RevealHistoryPass, RawMotionCountsChangedPositionsAroundTheTexel)
{
    const int m = kMid;
    std::vector<std::pair<int, int>> block;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            block.emplace_back(m + i, m + j);
        }
    }
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> changes;
        float middle;
    } cases[] = {
        {"one changed pixel is noise", {{m, m}}, 0.0f},
        {"two changed positions", {{m, m}, {m + 1, m}}, 0.0f},
        {"three changed positions", {{m - 1, m}, {m, m}, {m + 1, m}}, 0.104f},
        {"four changed positions", {{m - 1, m}, {m, m}, {m + 1, m}, {m, m + 1}}, 0.648f},
        {"five changed positions", {{m - 1, m}, {m, m}, {m + 1, m}, {m, m + 1}, {m, m - 1}}, 1.0f},
        {"a changed 3x3 block", block, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qgtest::CpuImage current = Grey(0.2f);
        // The changes sit in the previous frame and the current one is flat. The test takes
        // absolute differences, so the direction makes no difference.
        qgtest::CpuImage previous = WithChanges(c.changes);
        std::vector<float> out = Run(current, previous, Grey(0.0f), {0.05f, 0.9f, 1.0f});
        // Four floats per texel, and + 1 picks green, the raw motion: (5 * 11 + 5) * 4 + 1 = 241.
        EXPECT_NEAR(out[static_cast<size_t>((m * kSize + m) * 4 + 1)], c.middle, 1e-5f);
        // With a single changed texel away from the border no neighbourhood counts more than 1, so
        // the whole picture must stay at 0. The comparison is exact because the clamp gives a true
        // 0 and the history starts empty.
        if (c.changes.size() == 1) {
            for (size_t i = 0; i < out.size(); i += 4) {
                EXPECT_EQ(out[i + 1], 0.0f) << "raw motion at texel " << i / 4;
                EXPECT_EQ(out[i], 0.0f) << "history at texel " << i / 4;
            }
        }
    }
}

// Both frames are black, so luma adds nothing and the alpha term is 0.1 * 0.8 = 0.08, between the
// two thresholds. All nine positions around the middle therefore flip together, from a raw motion
// of 1 to 0.
TEST_F(RevealHistoryPass, ChangeTestWeighsAlphaByPointEightAgainstTheThreshold)
{
    // A 3x3 block whose alpha changed by 0.1 (colour kept premultiplied-black):
    // it counts at thr 0.075 and not at thr 0.085.
    qgtest::CpuImage current(kSize, kSize, 0.0f, 0.0f, 0.0f, 0.5f);
    qgtest::CpuImage previous = current;
    for (int y = kMid - 1; y <= kMid + 1; ++y) {
        for (int x = kMid - 1; x <= kMid + 1; ++x) {
            previous.At(x, y)[3] = 0.6f;
        }
    }
    const size_t middle = static_cast<size_t>((kMid * kSize + kMid) * 4 + 1);
    EXPECT_NEAR(Run(current, previous, Grey(0.0f), {0.075f, 0.9f, 1.0f})[middle], 1.0f, 1e-6f);
    EXPECT_NEAR(Run(current, previous, Grey(0.0f), {0.085f, 0.9f, 1.0f})[middle], 0.0f, 1e-6f);
}

// The two frames are equal, so raw motion is 0 and red holds only the blurred, decayed trail of
// one lit texel.
TEST_F(RevealHistoryPass, TheTrailFadesAndSpreadsTwoTexelsOut)
{
    qgtest::CpuImage history(kSize, kSize, 0.0f, 0.0f, 0.0f, 1.0f);
    history.At(kMid, kMid)[0] = 1.0f;
    std::vector<float> out = Run(Grey(0.4f), Grey(0.4f), history, {0.05f, 0.5f, 1.0f});
    auto at = [&](int x, int y) { return out[static_cast<size_t>((y * kSize + x) * 4)]; };
    // The centre keeps half its value, times decay: 0.25. A texel two steps along an axis receives
    // an eighth, times decay: 0.0625.
    EXPECT_NEAR(at(kMid, kMid), 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(at(kMid + 2, kMid), 0.125f * 0.5f, 1e-6f);
    EXPECT_NEAR(at(kMid, kMid - 2), 0.125f * 0.5f, 1e-6f);
    // The taps lie at distance 0 and 2 only, so a direct or diagonal neighbour of the lit texel
    // never samples it and stays at 0.
    EXPECT_NEAR(at(kMid + 1, kMid), 0.0f, 1e-6f);
    EXPECT_NEAR(at(kMid + 1, kMid + 1), 0.0f, 1e-6f);
}

TEST_F(RevealHistoryPass, MatchesTheModelOnVariedFrames)
{
    qgtest::CpuImage current(kSize, kSize, 0.0f, 0.0f, 0.0f, 0.0f);
    qgtest::CpuImage previous = current;
    qgtest::CpuImage history(kSize, kSize, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Alpha runs over five levels in one frame and six in the other, and colour is scaled
            // by alpha as in premultiplied pictures. At texel (1, 0), a = 0.75 and b = 1: the
            // alpha term is 0.2, the luma term about 0.142, so alpha decides there.
            float a = static_cast<float>((x * 3 + y * 7) % 5) / 4.0f;
            float b = static_cast<float>((x * 5 + y) % 6) / 5.0f;
            float* c = current.At(x, y);
            float* p = previous.At(x, y);
            c[0] = a * 0.9f;
            c[1] = a * 0.4f;
            c[2] = a * 0.2f;
            c[3] = a;
            p[0] = b * 0.7f;
            p[1] = b * 0.5f;
            p[2] = b * 0.3f;
            p[3] = b;
            history.At(x, y)[0] = static_cast<float>((x + y * 4) % 9) / 8.0f;
        }
    }
    // The thresholds give different change maps from the same frames, and the last case has warm
    // 0, so only the trail is left to compare.
    const RevealUniforms cases[] = {{0.14f, 0.9f, 1.0f}, {0.03f, 0.5f, 1.0f}, {0.07f, 0.999f, 0.0f}};
    for (const RevealUniforms& u : cases) {
        std::vector<float> out = Run(current, previous, history, u);
        qgtest::CpuImage expected = RevealModel(current, previous, history, u);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], expected.rgba[i], 1e-5f)
                << "thr " << u.thr << ", warm " << u.warm << ", texel " << i / 4 << ", channel " << i % 4;
        }
    }
}

// Black against white changes the whole picture, yet warm 0 must hold green at exactly 0. The flat
// trail of 0.4 only decays to 0.2, at the borders too, because clamped taps read the same value.
TEST_F(RevealHistoryPass, ColdReportsNoRawMotion)
{
    qgtest::CpuImage history(kSize, kSize, 0.4f, 0.0f, 0.0f, 1.0f);
    std::vector<float> out = Run(Grey(1.0f), Grey(0.0f), history, {0.03f, 0.5f, 0.0f});
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i + 1], 0.0f) << "texel " << i / 4;
        EXPECT_NEAR(out[i], 0.4f * 0.5f, 1e-6f) << "texel " << i / 4;
    }
}

}  // namespace

namespace {

// The variant for the moving-only draw writes the same field, and a moving
// map that is 1 exactly where the stored trail weighs the effect in:
// fxRevealWeight(trail) > 0, which holds for a trail above 0.02 and no other.
// Flat trails one float either side of 0.02 keep the trail as it was (decay
// 1, cold), then the varied frames of the model.
TEST_F(RevealHistoryPass, TheMovingMapIsOneWhereTheStoredTrailIsAboveTheWeightsStart)
{
    qgtest::PassProgram withMap;
    ASSERT_TRUE(withMap.Compile(shaders::kRevealHistoryWithMovingMapFS));
    qgtest::PassImage field, movingMap;
    qgtest::PassImageSet outputs;
    ASSERT_TRUE(field.Create(kSize, kSize));
    ASSERT_TRUE(movingMap.Create(kSize, kSize, nullptr, fx::kMovingMapFormat));
    ASSERT_TRUE(outputs.Create({&field, &movingMap}));

    const float edge = 0.02f;
    struct Case {
        qgtest::CpuImage current, previous, history;
        RevealUniforms u;
    };
    std::vector<Case> cases;
    // With decay 1 and warm 0 a flat trail passes through the blur unchanged, so the neighbouring
    // floats of 0.02 arrive in the output and test the strict comparison: 0.02 itself must give 0.
    for (float trail : {0.0f, 1e-30f, std::nextafter(edge, 0.0f), edge, std::nextafter(edge, 1.0f), 0.3f, 1.0f})
        cases.push_back({Grey(0.5f), Grey(0.5f), qgtest::CpuImage(kSize, kSize, trail, 0.0f, 0.0f, 1.0f),
                         {0.05f, 1.0f, 0.0f}});
    qgtest::CpuImage current = Grey(0.2f);
    qgtest::CpuImage varied(kSize, kSize, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Trails from 0 to 0.05 in steps of 0.005, so they lie on both sides of the edge.
            varied.At(x, y)[0] = static_cast<float>((x * 5 + y * 3) % 11) / 200.0f;
            // Each row of an inner 3x3 neighbourhood holds exactly one of these texels, so the
            // count is 3 and raw motion 0.104 when warm is 1.
            if ((x + 2 * y) % 3 == 0)
                current.At(x, y)[0] = current.At(x, y)[1] = current.At(x, y)[2] = 0.9f;
        }
    cases.push_back({current, Grey(0.2f), varied, {0.05f, 0.9f, 1.0f}});
    cases.push_back({current, Grey(0.2f), varied, {0.05f, 0.97f, 0.0f}});

    int moving = 0, still = 0;
    for (const Case& c : cases) {
        // Run comes first because it also uploads cur, prev and hist, which the two draws below
        // read again.
        const std::vector<float> plain = Run(c.current, c.previous, c.history, c.u);
        decision.Draw(changeMap, cur, prev, c.u.thr);
        withMap.Draw(outputs.target, {{"changeMap", &changeMap}, {"histTex", &hist}},
                     {{"decay", c.u.decay}, {"warm", c.u.warm}});
        const std::vector<float> trail = field.Read();
        const std::vector<float> map = movingMap.Read();
        for (size_t i = 0; i < trail.size(); i += 4) {
            ASSERT_EQ(trail[i], plain[i]) << "texel " << i / 4 << ": the trail differs from the plain program's";
            // The expected map comes from the trail read back from the same draw, not from the
            // model, so it tests the map against the values actually stored.
            ASSERT_EQ(map[i], trail[i] > edge ? 1.0f : 0.0f) << "texel " << i / 4 << ", trail " << trail[i];
            (map[i] > 0.5f ? moving : still) += 1;
        }
    }
    // Both kinds must have occurred, or a map that is constant could have passed the loop.
    EXPECT_GT(moving, 0);
    EXPECT_GT(still, 0);
    outputs.Release();
    field.Release();
    movingMap.Release();
    withMap.Release();
}

}  // namespace
