// The frame pipeline on the real driver, driven directly: sizes, warm-ups,
// frame step, output paths, shared targets and the failure paths.
#include "debris/DebrisLayer.h"
#include "effects/Kalo_Glimmet.h"
#include "fx/FXBase.h"
#include "gl/SharedTargets.h"

#include "support/AllocationCounter.h"
#include "support/DirectFrame.h"
#include "host/LiveGlObjects.h"
#include "support/SetParam.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using ffglhost::RgbaImage;

// Shows its input at the wrapper's (possibly displaced) coordinate.
const char* const kCopyText = "void main() { fragColor = texture(inputTexture, i_uv); }\n";

class CopyEffect final : public fx::FXBase {
public:
    explicit CopyEffect(int maskVariant = 2) : fx::FXBase(std::make_unique<debris::DebrisLayer>())
    {
        SetupEffect(kCopyText, true, 0, maskVariant);
    }
    using fx::FXBase::ReplacePassText;
};

using qgtest::SetParam;

const unsigned char kGrey[4] = {100, 120, 140, 255};
const unsigned char kWhite[4] = {255, 255, 255, 255};

class FramePipelineTest : public qgtest::GlTest {
protected:
    void SetUp() override
    {
        qgtest::GlTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        baseline_ = gl::SharedTargets::EntryCount();
    }
    void TearDown() override
    {
        qgtest::MakeSharedGlContextCurrent();
        for (auto& effect : effects_)
            effect->ReleaseGl();
        effects_.clear();
        for (auto& frame : frames_)
            frame.Release();
        EXPECT_EQ(gl::SharedTargets::EntryCount(), baseline_) << "shared targets left behind";
        qgtest::GlTest::TearDown();
    }

    qgtest::DirectFrame& Frame(int width, int height, const RgbaImage& picture, int hw = 0, int hh = 0)
    {
        frames_.emplace_back();
        EXPECT_TRUE(frames_.back().Create(width, height, picture, hw, hh));
        return frames_.back();
    }
    template <class Effect>
    Effect& Make(const qgtest::DirectFrame& frame)
    {
        auto effect = std::make_unique<Effect>();
        Effect& ref = *effect;
        EXPECT_TRUE(frame.Setup(ref));
        effects_.push_back(std::move(effect));
        return ref;
    }

    std::size_t baseline_ = 0;
    std::vector<std::unique_ptr<fx::FXBase>> effects_;
    std::deque<qgtest::DirectFrame> frames_;
};

TEST_F(FramePipelineTest, FieldSizeFollowsThePluginViewportAndMaxUVTheHardwareSize)
{
    qgtest::DirectFrame& frame = Frame(64, 36, ffglhost::MakeSolidImage(1920, 1080, kGrey), 2048, 2048);
    ASSERT_EQ(frame.Input().record.HardwareWidth, 2048u);
    CopyEffect& effect = Make<CopyEffect>(frame);
    const struct {
        FFUInt32 w, h;
        int fieldHeight;
    } cases[] = {{1920, 1080, 270}, {1080, 1920, 853}, {0, 0, 480}, {4000, 10, 16}, {1920, 1080, 270}};
    for (const auto& c : cases) {
        effect.SetViewport(FFGLViewportStruct{0, 0, c.w, c.h});
        ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess);
        EXPECT_EQ(effect.LastFrame().field.width, 480);
        EXPECT_EQ(effect.LastFrame().field.height, c.fieldHeight) << c.w << "x" << c.h;
        EXPECT_EQ(effect.Fields().FieldSize().height, c.fieldHeight);
    }
    EXPECT_EQ(effect.LastFrame().maxU, 0.9375f);
    EXPECT_EQ(effect.LastFrame().maxV, 0.52734375f);
}

// The whole-frame mask is constant, so its blur runs are plain copies; a
// person mask, by alpha or by key, is blurred. The choice follows the mask
// field pass's own rounding of the mode, which gets the option's value held
// within its indices: 1.6 selects "Luma Key" and is sent as 1.
TEST_F(FramePipelineTest, OnlyAMaskThatCanVaryIsBlurred)
{
    qgtest::DirectFrame& frame = Frame(48, 27, ffglhost::MakeSolidImage(48, 27, kGrey));
    Kalo_Glimmet& effect = Make<Kalo_Glimmet>(frame);
    const struct {
        float scope, maskSource;
        bool blurred;
    } cases[] = {{0.0f, 0.0f, false}, {1.0f, 0.0f, true}, {1.0f, 1.0f, true}, {0.0f, 1.0f, false},
                 {1.0f, 1.6f, true},  {1.0f, 1.4f, true},  {1.0f, std::nanf(""), true}};
    for (const auto& c : cases) {
        SetParam(effect, "Scope", c.scope);
        SetParam(effect, "Mask_Source", c.maskSource);
        ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess);
        EXPECT_EQ(effect.Fields().Report().maskBlursRan, c.blurred)
            << "Scope " << c.scope << ", Mask_Source " << c.maskSource;
    }
}

// The field passes, the stab passes and teardown: each restart gives the
// temporal passes `warm` = 0, 0, then 1.
TEST_F(FramePipelineTest, WarmUpsRestartAfterEveryAllocation)
{
    qgtest::DirectFrame& frame = Frame(48, 27, ffglhost::MakeSolidImage(48, 27, kGrey));
    Kalo_Glimmet& effect = Make<Kalo_Glimmet>(frame);
    auto threeFrames = [&](const char* what, float fx::FieldsReport::*warm) {
        for (float expected : {0.0f, 0.0f, 1.0f}) {
            ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess) << what;
            EXPECT_EQ(effect.Fields().Report().*warm, expected) << what;
        }
    };
    threeFrames("first frames, mask smoothing", &fx::FieldsReport::maskSmoothingWarm);
    // The motion pass runs while something reads the motion field (here the
    // debris layer), and restarts when a reader comes back.
    SetParam(effect, "Material", 9.0f);
    SetParam(effect, "Debris", 1.0f);
    effect.SetViewport(FFGLViewportStruct{0, 0, 100, 100});
    threeFrames("new aspect, motion", &fx::FieldsReport::motionWarm);
    SetParam(effect, "Debris", 0.0f);
    ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess);
    EXPECT_EQ(effect.Fields().Report().motionWarm, -1.0f) << "no reader, no motion pass";
    SetParam(effect, "Debris", 1.0f);
    threeFrames("a reader again, motion", &fx::FieldsReport::motionWarm);
    SetParam(effect, "Material", 0.0f);
    effect.SetViewport(FFGLViewportStruct{0, 0, 48, 27});
    threeFrames("new aspect again, physics", &fx::FieldsReport::physicsWarm);

    // The stab stage starts with the person scope; the reveal history joins
    // with motion reveal and blends only once both histories are warm.
    SetParam(effect, "Scope", 1.0f);
    threeFrames("stab starts, input smoothing", &fx::FieldsReport::inputSmoothingWarm);
    SetParam(effect, "Motion_Mode", 1.0f);
    threeFrames("motion reveal starts", &fx::FieldsReport::revealWarm);

    // Teardown and a new set-up make every target again.
    effect.ReleaseGl();
    EXPECT_EQ(effect.Fields().FieldSize().width, 0);
    ASSERT_TRUE(frame.Setup(effect));
    threeFrames("after Clean and Init, mask smoothing", &fx::FieldsReport::maskSmoothingWarm);
    EXPECT_EQ(effect.Fields().FieldSize().height, 270);
    effect.ReleaseGl();
    ASSERT_TRUE(frame.Setup(effect));
    threeFrames("after Clean and Init, physics", &fx::FieldsReport::physicsWarm);
    effect.ReleaseGl();
    ASSERT_TRUE(frame.Setup(effect));
    threeFrames("after Clean and Init, input smoothing", &fx::FieldsReport::inputSmoothingWarm);
}

TEST_F(FramePipelineTest, FrameStepAndBarCountFollowTheHost)
{
    qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
    CopyEffect& effect = Make<CopyEffect>(frame);
    const struct {
        double time;
        float step;
        float phase;
        float beatClock;
    } frames[] = {
        {10.0, 1.0f / 60.0f, 0.9f, 0.9f},    // no earlier frame
        {10.0, 1.0f / 60.0f, 0.1f, 1.1f},    // a standing clock; the bar wraps
        {12.0, 0.06666667f, 0.5f, 1.5f},     // a 2-second jump
        {12.002, 0.004166667f, 0.45f, 1.45f},// 500 frames per second; a small step back
        {11.0, 1.0f / 60.0f, 0.95f, 1.95f},  // going back
    };
    for (const auto& f : frames) {
        effect.SetBeat(120.0f, f.phase);
        ASSERT_EQ(frame.Draw(effect, f.time), ffgl::kSuccess);
        EXPECT_EQ(effect.Fields().Step(), f.step) << "at " << f.time;
        EXPECT_FLOAT_EQ(effect.LastFrame().beatClock, f.beatClock) << "at " << f.time;
    }
}

// The inertia is low-passed once at field size, whatever the output size,
// unless there is no inertia to show.
TEST_F(FramePipelineTest, InertiaLowPassRunsAtFieldSizeWhileThereIsInertia)
{
    const struct {
        int w, h;
        float inertia;
        bool runs;
    } cases[] = {{3840, 2160, 1.0f, true}, {3840, 2160, 0.0f, false}, {1920, 1080, 1.0f, true}, {64, 36, 2.0f, true}};
    for (const auto& c : cases) {
        qgtest::DirectFrame& frame = Frame(c.w, c.h, ffglhost::MakeSolidImage(64, 36, kGrey));
        CopyEffect& effect = Make<CopyEffect>(frame);
        SetParam(effect, "Inertia", c.inertia);
        ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess);
        EXPECT_EQ(effect.LastFrame().largeOutput, c.w * c.h > 4000000) << c.w;
        EXPECT_EQ(effect.Fields().Report().inertiaLowPassRan, c.runs) << c.w << " inertia " << c.inertia;
        EXPECT_EQ(effect.LastFrame().renderScale, 1.0f);
        effect.ReleaseGl();
    }
}

// An effect without the relief that lights by volume, and has no Volume_3D.
class VolumeEffect final : public fx::FXBase {
public:
    VolumeEffect() { SetupEffect("void main() { fragColor = vec4(vol3D(vec3(0.5), i_uv, 1.0), 1.0); }\n", false, 0, 2); }
};

// Neither relief nor volume lighting.
class PlainEffect final : public fx::FXBase {
public:
    PlainEffect() { SetupEffect(kCopyText, false, 0, 2); }
};

// The relief field pack is written for the frames whose program reads it,
// and made only by the first of them: never read before it is written.
TEST_F(FramePipelineTest, ReliefFieldPassRunsWhileTheProgramReadsThePack)
{
    qgtest::DirectFrame& frame = Frame(64, 36, ffglhost::MakeSolidImage(64, 36, kGrey));
    CopyEffect& relief = Make<CopyEffect>(frame);
    bool written = false;
    for (float studio : {0.0f, 0.001f, 1.0f, 0.001f, 0.5f}) {
        SetParam(relief, "Studio_3D", studio);
        ASSERT_EQ(frame.Draw(relief), ffgl::kSuccess);
        written = written || studio > 0.001f;
        EXPECT_EQ(relief.Fields().Relief().Exists(), written) << "Studio_3D " << studio;
        EXPECT_EQ(relief.Fields().Report().reliefFieldRan, studio > 0.001f) << "Studio_3D " << studio;
    }
    // Nothing turns the volume lighting off without a Volume_3D parameter.
    VolumeEffect& volume = Make<VolumeEffect>(frame);
    ASSERT_EQ(frame.Draw(volume), ffgl::kSuccess);
    EXPECT_TRUE(volume.Fields().Report().reliefFieldRan);

    PlainEffect& plain = Make<PlainEffect>(frame);
    ASSERT_EQ(frame.Draw(plain), ffgl::kSuccess);
    EXPECT_FALSE(plain.Fields().Relief().Exists());
    EXPECT_FALSE(plain.Fields().Report().reliefFieldRan);
}

TEST_F(FramePipelineTest, InstancesOfOneContextShareTheScaledTargetAndTheInputCopy)
{
    qgtest::DirectFrame& frame = Frame(2560, 1440, ffglhost::MakeSolidImage(64, 36, kGrey));
    CopyEffect& first = Make<CopyEffect>(frame);
    CopyEffect& second = Make<CopyEffect>(frame);
    for (CopyEffect* effect : {&first, &second}) {
        SetParam(*effect, "Render_Scale", 3.0f); // "50%"
        ASSERT_EQ(frame.Draw(*effect), ffgl::kSuccess);
        EXPECT_EQ(effect->LastFrame().path, fx::OutputPath::Scaled);
        EXPECT_EQ(effect->ScaledSize().width, 1280);
        EXPECT_EQ(effect->ScaledSize().height, 720);
    }
    ASSERT_NE(first.ScaledTarget(), nullptr);
    EXPECT_EQ(first.ScaledTarget(), second.ScaledTarget());
    EXPECT_EQ(gl::SharedTargets::HolderCount(first.ScaledTarget()), 2);
    ASSERT_NE(first.InputCopy().copy, nullptr);
    EXPECT_EQ(first.InputCopy().copy, second.InputCopy().copy);
    EXPECT_EQ(gl::SharedTargets::HolderCount(first.InputCopy().copy), 2);
    EXPECT_EQ(gl::SharedTargets::EntryCount(), baseline_ + 2);

    // Both draw the picture through the scaled target.
    RgbaImage out;
    ASSERT_TRUE(frame.Read(&out));
    EXPECT_NEAR(out.At(1280, 720)[1], kGrey[1], 1);

    // Back to full size keeps the target until teardown.
    SetParam(first, "Render_Scale", 1.0f);
    ASSERT_EQ(frame.Draw(first), ffgl::kSuccess);
    EXPECT_EQ(first.LastFrame().path, fx::OutputPath::Direct);
    EXPECT_EQ(gl::SharedTargets::HolderCount(second.ScaledTarget()), 2);

    first.ReleaseGl();
    EXPECT_EQ(gl::SharedTargets::HolderCount(second.ScaledTarget()), 1);
    second.ReleaseGl();
    EXPECT_EQ(gl::SharedTargets::EntryCount(), baseline_);
}

// Discards the left half of its target.
class LeftHalfDiscardEffect final : public fx::FXBase {
public:
    LeftHalfDiscardEffect()
    {
        SetupEffect("void main() {\n"
                    "    if (gl_FragCoord.x < resolution.x * 0.5) discard;\n"
                    "    fragColor = texture(inputTexture, i_uv);\n"
                    "}\n",
                    false, 0, 2);
    }
};

// The scaled target is shared: an effect that discards draws into it cleared
// of what another instance drew there; one that cannot leaves the clear out
// and still covers all of it.
TEST_F(FramePipelineTest, AnEffectThatDiscardsDrawsIntoAClearedSharedTarget)
{
    qgtest::DirectFrame& frame = Frame(640, 360, ffglhost::MakeSolidImage(64, 36, kWhite));
    PlainEffect& covering = Make<PlainEffect>(frame);
    LeftHalfDiscardEffect& discarding = Make<LeftHalfDiscardEffect>(frame);
    SetParam(covering, "Render_Scale", 3.0f); // "50%"
    SetParam(discarding, "Render_Scale", 3.0f);
    struct Expected {
        fx::FXBase* effect;
        int left;
    };
    // White first, then transparent black where the second discards, then
    // white again over that.
    for (const Expected& e : {Expected{&covering, 255}, Expected{&discarding, 0}, Expected{&covering, 255}}) {
        ASSERT_EQ(frame.Draw(*e.effect), ffgl::kSuccess);
        EXPECT_EQ(e.effect->LastFrame().path, fx::OutputPath::Scaled);
        RgbaImage out;
        ASSERT_TRUE(frame.Read(&out));
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(out.At(80, 180)[c], e.left, 1) << "channel " << c;
            EXPECT_NEAR(out.At(560, 180)[c], 255, 1) << "channel " << c;
        }
    }
    EXPECT_EQ(covering.ScaledTarget(), discarding.ScaledTarget());
}

TEST_F(FramePipelineTest, NoInputFailsAndLeavesTheFramebufferAlone)
{
    qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
    CopyEffect& effect = Make<CopyEffect>(frame);
    frame.Clear(0.2f, 0.4f, 0.6f, 0.8f);
    RgbaImage before, after;
    ASSERT_TRUE(frame.Read(&before));
    EXPECT_EQ(frame.Draw(effect, false), ffgl::kFailure);
    ASSERT_TRUE(frame.Read(&after));
    EXPECT_EQ(before.pixels, after.pixels);
    EXPECT_EQ(effect.Fields().FieldSize().width, 0) << "nothing may be allocated without an input";
}

// A viewport of 1 x 100000 once asked for fields 48 million texels high; as
// a strip it now gets 16 x 480 and draws. Field targets that cannot be made
// (here: taller than any texture) fail the allocation, record no size, and a
// later possible size is made in full.
TEST_F(FramePipelineTest, FieldTargetsThatCannotBeMadeFailTheAllocationAndAreRetried)
{
    qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
    CopyEffect& effect = Make<CopyEffect>(frame);
    effect.SetViewport(FFGLViewportStruct{0, 0, 1, 100000});
    EXPECT_EQ(frame.Draw(effect), ffgl::kSuccess);
    EXPECT_EQ(effect.Fields().FieldSize().width, 16);
    EXPECT_EQ(effect.Fields().FieldSize().height, 480);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    fx::AnalysisFields fields;
    const fx::FieldSwitches switches{true, true, true};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(fields.Allocate(fx::Size2{480, maxSize + 1}, switches)) << "attempt " << attempt;
        EXPECT_EQ(fields.FieldSize().width, 0) << "attempt " << attempt;
    }
    EXPECT_TRUE(fields.Allocate(fx::Size2{480, 270}, switches));
    EXPECT_EQ(fields.FieldSize().height, 270);
    EXPECT_TRUE(fields.MaskField().Exists());
    EXPECT_TRUE(fields.PhysicsField().Exists());
    EXPECT_TRUE(fields.InertiaField().Exists());
    fields.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    effect.SetViewport(FFGLViewportStruct{0, 0, 32, 18});
    EXPECT_EQ(frame.Draw(effect), ffgl::kSuccess);
    EXPECT_EQ(effect.Fields().FieldSize().height, 270);
    RgbaImage after;
    ASSERT_TRUE(frame.Read(&after));
    EXPECT_NEAR(after.At(16, 9)[0], kGrey[0], 1);
}

TEST_F(FramePipelineTest, APlainCopyThatDoesNotCompileMeansDirectDrawing)
{
    qgtest::DirectFrame& frame = Frame(40, 30, qgtest::SquareOn(40, 30, kGrey, kWhite, 10, 10, 8));
    auto effect = std::make_unique<CopyEffect>();
    effect->ReplacePassText(fx::Pass::PlainCopy, "#version 410 core\nthis does not compile\n");
    ASSERT_TRUE(frame.Setup(*effect));
    SetParam(*effect, "Render_Scale", 3.0f);
    RgbaImage out;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(frame.Draw(*effect), ffgl::kSuccess);
        EXPECT_EQ(effect->LastFrame().path, fx::OutputPath::Direct);
        EXPECT_TRUE(effect->PlainCopyFailed());
        EXPECT_EQ(effect->ScaledTarget(), nullptr);
    }
    // Drawn at full size: the square's edges are sharp.
    ASSERT_TRUE(frame.Read(&out));
    EXPECT_EQ(out.At(10, 10)[0], 255);
    EXPECT_NEAR(out.At(9, 10)[0], kGrey[0], 1);
    effect->ReleaseGl();
    EXPECT_FALSE(effect->PlainCopyFailed()) << "teardown forgets the failure";
}

TEST_F(FramePipelineTest, APassThatDoesNotCompileFailsTheSetUpAndLeaksNothing)
{
    qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
    for (fx::Pass pass : {fx::Pass::Physics, fx::Pass::FlowTerms, fx::Pass::MaskField, fx::Pass::InertiaLowPass}) {
        const ffglhost::LiveGlObjects before = ffglhost::LiveGlObjects::Count();
        CopyEffect effect;
        effect.ReplacePassText(pass, "#version 410 core\nvoid main() { broken }\n");
        EXPECT_FALSE(frame.Setup(effect)) << static_cast<int>(pass);
        EXPECT_EQ(ffglhost::LiveGlObjects::Change(before, ffglhost::LiveGlObjects::Count()), "")
            << static_cast<int>(pass);
    }
}

} // namespace

namespace {

// Hosts may send any float: the smoothing strengths stay in 0..1 whatever
// Edge_Smooth holds, so no NaN reaches the smoothed pictures.
TEST_F(FramePipelineTest, SmoothingStrengthStaysFiniteForAnyEdgeSmooth)
{
    qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
    const struct {
        float edgeSmooth;
        float inputAmin, maskAmin;
    } cases[] = {
        {0.8f, 1.0f - 0.72f, 1.0f - 0.72f},
        {1.0f, 0.1f, 0.1f},
        {7.0f, 0.1f, 0.1f},                // as 1
        {-0.5f, 1.0f, 1.0f},               // as 0; the mask smoothing is off
        {std::nanf(""), 0.28f, 0.28f},     // as its default, 0.8
    };
    for (const auto& c : cases) {
        CopyEffect& effect = Make<CopyEffect>(frame);
        // Motion reveal keeps the stab stage running whatever Edge_Smooth is.
        SetParam(effect, "Scope", 1.0f);
        SetParam(effect, "Motion_Mode", 1.0f);
        SetParam(effect, "Edge_Smooth", c.edgeSmooth);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(frame.Draw(effect, 2.0 + i / 60.0), ffgl::kSuccess);
        EXPECT_NEAR(effect.Fields().Report().inputSmoothingAmin, c.inputAmin, 1e-4f) << c.edgeSmooth;
        EXPECT_NEAR(effect.Fields().Report().maskSmoothingAmin, c.maskAmin, 1e-4f) << c.edgeSmooth;
        RgbaImage out;
        ASSERT_TRUE(frame.Read(&out));
        EXPECT_NEAR(out.At(16, 9)[1], kGrey[1], 1) << c.edgeSmooth;
        effect.ReleaseGl();
    }
}

TEST_F(FramePipelineTest, ARevealProgramThatDoesNotCompileLeavesTheInputSmoothingAlone)
{
    // The reveal needs its own program and a smoothing that writes the
    // change map (either read of the input will do).
    const struct {
        const char* what;
        std::vector<fx::Pass> broken;
    } cases[] = {
        {"reveal history", {fx::Pass::RevealHistory}},
        {"both smoothing programs with the change map",
         {fx::Pass::InputSmoothingWithChangeMap, fx::Pass::InputSmoothingAtInputSizeWithChangeMap}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qgtest::DirectFrame& frame = Frame(32, 18, ffglhost::MakeSolidImage(32, 18, kGrey));
        auto effect = std::make_unique<CopyEffect>();
        for (fx::Pass pass : c.broken)
            effect->ReplacePassText(pass, "#version 410 core\nnot a shader\n");
        ASSERT_TRUE(frame.Setup(*effect));
        SetParam(*effect, "Motion_Mode", 1.0f);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(frame.Draw(*effect, 1.0 + i / 60.0), ffgl::kSuccess);
            EXPECT_TRUE(effect->Fields().Report().inputSmoothingRan);
            EXPECT_FALSE(effect->Fields().Report().revealRan);
            EXPECT_FALSE(effect->Fields().RevealHistory().Exists());
            EXPECT_FALSE(effect->Fields().ChangeMap().Exists());
        }
        effect->ReleaseGl();
    }
}

// Without the program that writes the moving map, the reveal runs as
// before and the variants at the input's size, which would read the map,
// draw every pixel: the same picture.
TEST_F(FramePipelineTest, WithoutTheMovingMapTheRevealDrawsEveryPixel)
{
    RgbaImage pictures[2];
    for (int broken = 0; broken < 2; ++broken) {
        qgtest::DirectFrame& frame = Frame(48, 27, qgtest::SquareOn(48, 27, kGrey, kWhite, 10, 6, 8));
        auto effect = std::make_unique<CopyEffect>();
        if (broken == 1)
            effect->ReplacePassText(fx::Pass::RevealHistoryWithMovingMap, "#version 410 core\nnot a shader\n");
        ASSERT_TRUE(frame.Setup(*effect));
        // Most of this small picture moves: the moving-only draw is asked
        // for whatever share moves.
        effect->UseMovingOnlyDraw(true);
        SetParam(*effect, "Motion_Mode", 1.0f);
        bool movingOnly = false;
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(frame.Update(qgtest::SquareOn(48, 27, kGrey, kWhite, 10 + (i % 2) * 12, 6, 8)));
            ASSERT_EQ(frame.Draw(*effect, 1.0 + i / 60.0), ffgl::kSuccess);
            EXPECT_TRUE(effect->Fields().Report().revealRan);
            EXPECT_EQ(effect->Fields().Report().movingMapWritten, broken == 0) << "frame " << i;
            movingOnly = movingOnly || effect->LastFrame().movingOnly;
        }
        EXPECT_EQ(movingOnly, broken == 0) << "the moving-only draw " << (broken == 0 ? "never ran" : "ran");
        ASSERT_TRUE(frame.Read(&pictures[broken]));
        effect->ReleaseGl();
    }
    ASSERT_EQ(pictures[0].pixels.size(), pictures[1].pixels.size());
    EXPECT_TRUE(pictures[0].pixels == pictures[1].pixels);
}

} // namespace

namespace {

// Records each hook call with the GL viewport current at that moment.
class HookProbe final : public fx::FXBase {
public:
    HookProbe() { SetupEffect(kCopyText, true, 0, 2); }

    struct Call {
        char hook;
        GLint viewport[4];
    };
    Call calls[8] = {};
    int count = 0;

    void OnBeforeDraw() override { Record('B'); }
    void OnAfterDraw() override { Record('A'); }
    void OnFieldsReady() override { Record('F'); }

private:
    void Record(char hook)
    {
        if (count < 8) {
            calls[count].hook = hook;
            glGetIntegerv(GL_VIEWPORT, calls[count].viewport);
            ++count;
        }
    }
};

TEST_F(FramePipelineTest, HooksRunOncePerFrameAroundTheDraw)
{
    qgtest::DirectFrame& frame = Frame(64, 36, ffglhost::MakeSolidImage(64, 36, kGrey));
    HookProbe& effect = Make<HookProbe>(frame);
    SetParam(effect, "Render_Scale", 3.0f);
    ASSERT_EQ(frame.Draw(effect), ffgl::kSuccess);
    ASSERT_EQ(effect.count, 3);
    EXPECT_EQ(effect.calls[0].hook, 'F');
    EXPECT_EQ(effect.calls[1].hook, 'B');
    EXPECT_EQ(effect.calls[2].hook, 'A');
    // The fields are ready with the host's viewport back; the effect draws
    // into the half-size picture.
    EXPECT_EQ(effect.calls[0].viewport[2], 64);
    EXPECT_EQ(effect.calls[0].viewport[3], 36);
    EXPECT_EQ(effect.calls[1].viewport[2], 32);
    EXPECT_EQ(effect.calls[1].viewport[3], 18);
    EXPECT_EQ(effect.LastFrame().path, fx::OutputPath::Scaled);
}

} // namespace

namespace {

// Once targets and programs exist, a frame allocates nothing and asks GL for
// no uniform location, whatever path and features it runs.
TEST_F(FramePipelineTest, SteadyFramesAllocateNothingAndLookUpNoUniform)
{
    qgtest::DirectFrame& frame = Frame(64, 36, qgtest::SquareOn(64, 36, kGrey, kWhite, 10, 10, 8));
    const struct {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        // The moving-only draw of the motion reveal, whose programs are made
        // after the variant's: the frames are steady once it has drawn.
        bool movingOnly;
    } cases[] = {
        {"defaults", {}, false},
        {"every feature, scaled",
         {{"Scope", 1.0f}, {"Mask_Source", 1.0f}, {"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f}, {"Volume_3D", 1.0f},
          {"Inertia", 2.0f}, {"Render_Scale", 3.0f}},
         true},
        {"every feature, reveal below full",
         {{"Scope", 1.0f}, {"Motion_Mode", 1.0f}, {"Motion", 0.5f}, {"Studio_3D", 1.0f}, {"Inertia", 2.0f}},
         false},
        {"debris", {{"Scope", 1.0f}, {"Material", 9.0f}, {"Debris", 1.0f}}, false},
    };
    for (const auto& c : cases) {
        Kalo_Glimmet& effect = Make<Kalo_Glimmet>(frame);
        for (const auto& s : c.settings)
            SetParam(effect, s.first, s.second);
        int i = 0;
        for (int steady = 0; steady < 3 && i < 200; ++i) {
            ASSERT_EQ(frame.Draw(effect, 1.0 + i / 60.0), ffgl::kSuccess);
            steady = effect.LastFrame().movingOnly == c.movingOnly ? steady + 1 : 0;
        }
        ASSERT_EQ(effect.LastFrame().movingOnly, c.movingOnly) << c.what;
        const std::int64_t allocations = qgtest::AllocationCount();
        const std::int64_t lookups = ffglqs::ShaderProgram::UniformLookupCount();
        for (const int end = i + 3; i < end; ++i)
            ASSERT_EQ(frame.Draw(effect, 1.0 + i / 60.0), ffgl::kSuccess);
        EXPECT_EQ(qgtest::AllocationCount() - allocations, 0) << c.what;
        EXPECT_EQ(ffglqs::ShaderProgram::UniformLookupCount() - lookups, 0) << c.what;
        effect.ReleaseGl();
    }
}

} // namespace
