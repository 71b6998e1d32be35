// All analysis passes chained as the pipeline chains them, in the formats it
// uses (RGBA8 smoothed input and reveal history, RGBA16F fields; the
// smoothing writes the change map the reveal reads), fed with
// flat and extreme pictures and extreme settings: nothing may turn into NaN
// or Inf, and every field stays in its documented range.
#include "shaders/FieldBlurPass.h"
#include "shaders/InertiaLowPass.h"
#include "shaders/InputSmoothingPass.h"
#include "shaders/MaskFieldPass.h"
#include "shaders/MaskSmoothingPass.h"
#include "shaders/MotionPass.h"
#include "shaders/PhysicsPass.h"
#include "shaders/RevealHistoryPass.h"
#include "support/PassHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives nine shader programs over a 64x36 picture and a 48x27 field, both 16:9, and reads the
// textures back after each frame. The fixture owns the textures that hold state from one frame to
// the next, mostly as pairs: a pass reads one half, writes the other, then flips the index, so
// after a frame each index names the newest half. The test uploads a generated picture, runs one
// frame and checks the newest halves at once. That state runs on through all pictures and
// settings, so the order of both lists is part of what is tested.
constexpr int kInputW = 64;
constexpr int kInputH = 36;
constexpr int kFieldW = 48;
constexpr int kFieldH = 27;

// Flat and extreme pictures, premultiplied or deliberately not.
std::vector<float> Picture(int kind)
{
    std::vector<float> rgba(static_cast<size_t>(kInputW) * kInputH * 4);
    for (int y = 0; y < kInputH; ++y) {
        for (int x = 0; x < kInputW; ++x) {
            float* p = &rgba[static_cast<size_t>((y * kInputW + x) * 4)];
            // Squares of 3x3 texels: x = 2, y = 0 gives 0 + 0, even; x = 3, y = 0 gives 1 + 0,
            // odd.
            bool odd = ((x / 3) + (y / 3)) % 2 != 0;
            switch (kind) {
            case 0: p[0] = p[1] = p[2] = p[3] = 0.0f; break;               // transparent black
            case 1: p[0] = p[1] = p[2] = p[3] = 1.0f; break;               // opaque white
            case 2: p[0] = p[1] = p[2] = 1.0f; p[3] = odd ? 1.0f : 0.0f; break; // colour where alpha is 0
            case 3: p[0] = p[1] = p[2] = 1.0f; p[3] = 1.0f / 255.0f; break;     // straight colour 255
            case 4: p[0] = p[1] = p[2] = p[3] = odd ? 1.0f : 0.0f; break;       // hard checkerboard
            case 6: p[0] = p[1] = p[2] = 1.0f; p[3] = 0.1f; break;              // colour ten times alpha
            default: p[0] = p[1] = p[2] = 0.5f; p[3] = 0.5f; break;            // flat grey
            }
        }
    }
    return rgba;
}

// Filled by position in the test's table, so a new or moved field must be matched in each row
// there.
struct Settings {
    float dt;
    float amin;
    float maskMode;
    float lumaKey;
    float sens;
    float decay;
    float inertia;
};

class AnalysisPassChain : public qgtest::PassTest {
protected:
    void SetUp() override
    {
        qgtest::PassTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before any GL object is made.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(inputSmoothing.Compile(shaders::kInputSmoothingWithChangeMapFS));
        ASSERT_TRUE(reveal.Compile(shaders::kRevealHistoryFS));
        ASSERT_TRUE(maskField.Compile(shaders::kMaskFieldFS));
        ASSERT_TRUE(blur.Compile(shaders::kFieldBlurFS));
        ASSERT_TRUE(maskSmoothing.Compile(shaders::kMaskSmoothingFS));
        ASSERT_TRUE(motion.Compile(shaders::kMotionFS));
        ASSERT_TRUE(flowTerms.Compile(shaders::kFlowTermsFS));
        ASSERT_TRUE(physics.Compile(shaders::kPhysicsFS));
        ASSERT_TRUE(inertia.Compile(shaders::kInertiaFS));
        ASSERT_TRUE(input.Create(kInputW, kInputH, Picture(0), GL_RGBA8));
        ASSERT_TRUE(changeMap.Create(kInputW, kInputH, nullptr, GL_R8));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(smoothed[i].Create(kInputW, kInputH, nullptr, GL_RGBA8));
            // Both sets share the one change map, so each frame overwrites it. It has no previous
            // half to fall back on.
            ASSERT_TRUE(smoothedOutputs[i].Create({&smoothed[i], &changeMap}));
            ASSERT_TRUE(revealPair[i].Create(kInputW, kInputH, nullptr, GL_RGBA8));
            ASSERT_TRUE(maskPair[i].Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
            ASSERT_TRUE(motionPair[i].Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
            ASSERT_TRUE(physPair[i].Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
            ASSERT_TRUE(springPair[i].Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
            // The two physics textures are written by one draw and therefore share physIndex; they
            // must flip together.
            ASSERT_TRUE(physOutputs[i].Create({&physPair[i], &springPair[i]}));
        }
        ASSERT_TRUE(maskTarget.Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
        ASSERT_TRUE(blurScratch.Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
        ASSERT_TRUE(inertiaField.Create(kFieldW, kFieldH, nullptr, GL_RGBA16F));
        ASSERT_TRUE(flowTermsField.Create(kFieldW, kFieldH, nullptr, GL_RGBA32F));
    }
    // GoogleTest calls this even when SetUp failed part way, so Release can reach members whose
    // Compile or Create never ran.
    void TearDown() override
    {
        for (qgtest::PassProgram* p : {&inputSmoothing, &reveal, &maskField, &blur, &maskSmoothing, &motion, &flowTerms, &physics, &inertia}) {
            p->Release();
        }
        for (qgtest::PassImage* image : {&input, &changeMap, &maskTarget, &blurScratch, &inertiaField, &flowTermsField}) {
            image->Release();
        }
        // The sets go before the images they were made from, and the base class is torn down last,
        // the reverse of SetUp.
        for (int i = 0; i < 2; ++i) {
            physOutputs[i].Release();
            smoothedOutputs[i].Release();
            for (qgtest::PassImage* image : {&smoothed[i], &revealPair[i], &maskPair[i], &motionPair[i], &physPair[i], &springPair[i]}) {
                image->Release();
            }
        }
        qgtest::PassTest::TearDown();
    }

    // One frame of every pass; warm is 0 for the first two frames.
    void Frame(const Settings& s)
    {
        // The pairs are created without data. Frame 0 writes half 1 and frame 1 writes half 0, so
        // from frame 2 on both halves hold written results.
        const float warm = frame < 2 ? 0.0f : 1.0f;
        const float fieldTexelX = 1.0f / kFieldW;
        const float fieldTexelY = 1.0f / kFieldH;
        // Draws into the half that is not being read, since sampling a texture while rendering
        // into it is undefined in GL. The threshold falls as sens rises: 0.14 at sens 0, 0.074 at
        // 0.6 and 0.03 at 1.
        inputSmoothing.Draw(smoothedOutputs[smoothIndex ^ 1].target,
                            {{"inputTexture", &input}, {"prevTex", &smoothed[smoothIndex]}},
                            {{"amin", s.amin}, {"warm", warm}, {"thr", 0.14f - 0.11f * s.sens}});
        smoothIndex ^= 1;
        // Must follow the smoothing draw, which has just filled the change map for this frame.
        reveal.Draw(revealPair[revealIndex ^ 1], {{"changeMap", &changeMap}, {"histTex", &revealPair[revealIndex]}},
                    {{"decay", s.decay}, {"warm", warm}});
        revealIndex ^= 1;
        // Taken after the flip, so the mask and motion passes see this frame's smoothed picture
        // and not the last one.
        const qgtest::PassImage& working = smoothed[smoothIndex];
        maskField.Draw(maskTarget, {{"inputTexture", &working}},
                       {{"maxUV", 1.0f, 1.0f}, {"fieldTexel", fieldTexelX, fieldTexelY}, {"maskMode", s.maskMode}, {"lumaKey", s.lumaKey}});
        // Blurs along x into the scratch image, then along y back into maskTarget; the scratch
        // image keeps source and target apart in both draws.
        blur.Draw(blurScratch, {{"src", &maskTarget}}, {{"dir", fieldTexelX, 0.0f}, {"passIndex", 0.0f}});
        blur.Draw(maskTarget, {{"src", &blurScratch}}, {{"dir", 0.0f, fieldTexelY}, {"passIndex", 1.0f}});
        maskSmoothing.Draw(maskPair[maskIndex ^ 1], {{"curTex", &maskTarget}, {"prevTex", &maskPair[maskIndex]}},
                           {{"amin", s.amin}, {"warm", warm}});
        maskIndex ^= 1;
        motion.Draw(motionPair[motionIndex ^ 1], {{"inputTexture", &working}, {"prevTex", &motionPair[motionIndex]}},
                    {{"maxUV", 1.0f, 1.0f}, {"fieldTexel", fieldTexelX, fieldTexelY}, {"sens", s.sens}, {"decay", s.decay}, {"warm", warm}});
        motionIndex ^= 1;
        // Runs after the mask flip but before the physics flip: it combines this frame's mask with
        // the spring texture of the previous frame.
        flowTerms.Draw(flowTermsField, {{"fieldTex", &maskPair[maskIndex]}, {"physVTex", &springPair[physIndex]}},
                       {{"fieldTexel", fieldTexelX, fieldTexelY}});
        // Reads the same previous physics half that the flow terms were computed from, and writes
        // both textures of the other half in one draw.
        physics.Draw(physOutputs[physIndex ^ 1].target,
                     {{"fieldTex", &maskPair[maskIndex]}, {"physTex", &physPair[physIndex]}, {"physVTex", &springPair[physIndex]},
                      {"flowTex", &flowTermsField}},
                     {{"fieldTexel", fieldTexelX, fieldTexelY}, {"dt", s.dt}, {"warm", warm}, {"inertia", s.inertia}});
        physIndex ^= 1;
        // Uses the physics half just written. 0.5625 is height over width, 36/64 and equally
        // 27/48, so it must change with the sizes.
        inertia.Draw(inertiaField, {{"physTex", &physPair[physIndex]}}, {{"aspYX", 0.5625f}});
        // Counted up before the checks, so failure messages number frames from 1. It is not reset
        // between settings, so only the first two frames of the whole test run with warm 0.
        ++frame;
    }

    // Every value finite and within [low, high] (channel by channel).
    static void ExpectWithin(const qgtest::PassImage& image, const char* what, const float low[4], const float high[4],
                             const std::string& when)
    {
        std::vector<float> values = image.Read();
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t c = i % 4;
            // Checked ahead of the range so that a NaN or Inf is reported as such. A failed ASSERT
            // leaves only this function, and the caller has to look at HasFatalFailure.
            ASSERT_TRUE(std::isfinite(values[i])) << what << " " << when << ", texel " << i / 4 << ", channel " << c;
            ASSERT_GE(values[i], low[c]) << what << " " << when << ", texel " << i / 4 << ", channel " << c;
            ASSERT_LE(values[i], high[c]) << what << " " << when << ", texel " << i / 4 << ", channel " << c;
        }
    }

    // Colour never exceeds alpha (beyond 8-bit rounding), even when the input
    // breaks that rule.
    static void ExpectPremultiplied(const qgtest::PassImage& image, const std::string& when)
    {
        std::vector<float> values = image.Read();
        for (size_t i = 0; i < values.size(); i += 4) {
            for (size_t c = 0; c < 3; ++c) {
                // An allowance of 1.5 steps accepts colour one 8-bit step above alpha and rejects
                // two.
                ASSERT_LE(values[i + c], values[i + 3] + 1.5f / 255.0f)
                    << "smoothed input " << when << ", texel " << i / 4 << ", channel " << c;
            }
        }
    }

    qgtest::PassProgram inputSmoothing, reveal, maskField, blur, maskSmoothing, motion, flowTerms, physics, inertia;
    qgtest::PassImage input, changeMap, maskTarget, blurScratch, inertiaField, flowTermsField;
    qgtest::PassImage smoothed[2], revealPair[2], maskPair[2], motionPair[2], physPair[2], springPair[2];
    qgtest::PassImageSet physOutputs[2];
    qgtest::PassImageSet smoothedOutputs[2];
    // Each names the half written last; index ^ 1 is the half the next draw overwrites.
    int smoothIndex = 0, revealIndex = 0, maskIndex = 0, motionIndex = 0, physIndex = 0;
    int frame = 0;
};

TEST_F(AnalysisPassChain, FlatAndExtremeInputsProduceNoNanOrInfAndStayInRange)
{
    // Rows are dt, amin, maskMode, lumaKey, sens, decay, inertia. Each row starts from the state
    // the row before left behind, so the zero step acts on fields already driven by 78 frames.
    const Settings settings[] = {
        {1.0f / 60.0f, 0.1f, 0.0f, 0.12f, 0.6f, 0.92f, 1.0f},
        {1.0f / 240.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.999f, 2.0f},
        {1.0f / 15.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f},
        {0.0f, 0.5f, 2.0f, 0.5f, 1.0f, 0.999f, 2.0f}, // a zero step must not poison the state
    };
    // Flat pictures, then a picture that flips between extremes every frame.
    const int sequence[] = {0, 0, 5, 5, 1, 0, 1, 0, 2, 4, 2, 4, 3, 1, 3, 0, 6, 6, 4, 1, 4, 5, 5, 5, 0, 1};

    // Half floats put 1.0 and 0.08 on their nearest representable neighbours.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The next half float above 1 is about 1.00098, so 1.001 leaves room for a single step.
    const float one[4] = {1.001f, 1.001f, 1.001f, 1.001f};
    // The first two channels are held to 4 and the last two to 0.08, whose nearest half float is
    // about 0.080017, hence 0.0801.
    const float physLow[4] = {-4.0f, -4.0f, -0.0801f, -0.0801f};
    const float physHigh[4] = {4.0f, 4.0f, 0.0801f, 0.0801f};
    const float springLow[4] = {-1e4f, -1e4f, 0.0f, 0.0f};
    const float springHigh[4] = {1e4f, 1e4f, 1.001f, 1.001f};
    // Equal bounds pin the third channel to exactly 0 and the fourth to exactly 1.
    const float inertiaLow[4] = {-0.0801f, -0.0801f, 0.0f, 1.0f};
    const float inertiaHigh[4] = {0.0801f, 0.0801f, 0.0f, 1.0f};

    for (const Settings& s : settings) {
        for (int kind : sequence) {
            input.Upload(Picture(kind));
            Frame(s);
            const std::string when = "at frame " + std::to_string(frame) + " (picture " + std::to_string(kind) +
                                     ", dt " + std::to_string(s.dt) + ")";
            // Indices are read after Frame has flipped them, so each check sees what this frame
            // wrote.
            ExpectWithin(smoothed[smoothIndex], "smoothed input", zero, one, when);
            ExpectPremultiplied(smoothed[smoothIndex], when);
            ExpectWithin(revealPair[revealIndex], "reveal field", zero, one, when);
            ExpectWithin(maskPair[maskIndex], "mask field", zero, one, when);
            ExpectWithin(motionPair[motionIndex], "motion field", zero, one, when);
            ExpectWithin(physPair[physIndex], "physics field", physLow, physHigh, when);
            ExpectWithin(springPair[physIndex], "spring velocity texture", springLow, springHigh, when);
            ExpectWithin(inertiaField, "inertia field", inertiaLow, inertiaHigh, when);
            // Stops at the first bad frame; the fields feed back into later frames, so going on
            // could bury the first cause under repeated failures.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}  // namespace
