/*
 * Turns the input picture of each frame into a set of field textures: an optionally smoothed
 * input, a blurred and smoothed mask, motion, a spring simulation and a relief pack. RunStab comes
 * first in a frame, since it clears the report and sets the working input that RunFields then
 * reads; Allocate has to succeed before RunFields draws. Passes that need their own past keep a
 * pair of textures: they read the current member, draw into the other and flip, so later passes in
 * the frame see the new result. Warm-up counters are restarted whenever a history is new or stale.
 * Optional passes whose program or targets cannot be made are left out or replaced by a plainer
 * variant.
 */
#include "fx/AnalysisFields.h"

#include "fx/ParamLookup.h"
#include "gl/PassDraw.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

bool SameSize(Size2 a, Size2 b)
{
    return a.width == b.width && a.height == b.height;
}

bool Recreate(gl::RenderTarget& target, Size2 size, GLenum format)
{
    // The old texture goes before the new one is made, so its contents are lost even when Create
    // fails. A framebuffer that had the old texture attached has to be built again by the caller.
    target.Release();
    return target.Create(size.width, size.height, format);
}

// The mask field pass's own test for the whole-frame mask, int(mode + 0.5)
// == 2, on the same float; NaN is not it.
bool WholeFrameMask(float maskMode)
{
    // Holds for modes from 1.5 up to, but not including, 2.5: 1.5 gives 2.0 and passes, 2.5 gives
    // 3.0 and does not. It has to agree with the shader's test, because the blur is replaced by
    // plain copies on the strength of it.
    return maskMode + 0.5f >= 2.0f && maskMode + 0.5f < 3.0f;
}

bool RecreateCleared(gl::RenderTarget& target, Size2 size)
{
    if (!Recreate(target, size, GL_RGBA16F)) {
        return false;
    }
    // Used for textures that a pass may read as history before anything has been drawn into them.
    gl::ClearTarget(target);
    return true;
}


// Edge_Smooth as the base of its retention factor. Hosts may send any float:
// a negative or NaN base would make the power NaN and poison the smoothed
// pictures, one above 1 would freeze them.
float EdgeRetention(float edgeSmooth)
{
    // The comparison is negated so that NaN, for which every comparison is false, lands on 0
    // together with the negatives. An Edge_Smooth of 0.5 gives 0.45, and 1.7 is cut to 1 and gives
    // 0.9.
    const float es = !(edgeSmooth > 0.0f) ? 0.0f : std::min(edgeSmooth, 1.0f);
    return 0.9f * es;
}

void RestoreViewport(const FieldFrame& frame)
{
    // The passes draw into targets of other sizes, so both run methods end their drawing by
    // putting the host's viewport back.
    glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
}

// Draws into member i of a pair alone, or with a second output through the
// framebuffer that holds both.
template <class Draw>
void DrawIntoPairMember(bool secondOutput, const gl::MultiTargetFramebuffer& withSecond, const gl::RenderTarget& alone,
                        Draw&& draw)
{
    // The two targets have different types, so the callable must accept either one. Both must
    // stand for the same pair member: the caller flips afterwards, and the member it flips to has
    // to be the one just drawn.
    if (secondOutput) {
        draw(withSecond);
    } else {
        draw(alone);
    }
}

// The smoothing program for the frame: the unfiltered read where the target
// has the input's size and that variant compiles, with or without the change
// map.
Pass SmoothingPass(PassPrograms& programs, bool atInputSize, bool changeMap)
{
    // Compilation is only asked for when the sizes match. The filtered variants are returned
    // untested, so a caller that can do without the change map checks that variant itself.
    const Pass unfiltered = changeMap ? Pass::InputSmoothingAtInputSizeWithChangeMap : Pass::InputSmoothingAtInputSize;
    if (atInputSize && programs.CompileOnce(unfiltered)) {
        return unfiltered;
    }
    return changeMap ? Pass::InputSmoothingWithChangeMap : Pass::InputSmoothing;
}

} // namespace

// Makes the targets that follow the field size, and does nothing when the size is unchanged. The
// switches are therefore read only when targets are made, and have to stay the same for as long as
// the size does.
bool AnalysisFields::Allocate(Size2 field, const FieldSwitches& switches)
{
    if (SameSize(fieldSize_, field) && maskTarget_.Exists() && blurScratch_.Exists()) {
        return true;
    }
    if (!Recreate(maskTarget_, field, GL_RGBA16F) || !Recreate(blurScratch_, field, GL_RGBA16F) ||
        !Recreate(maskPair_.member[0], field, GL_RGBA16F) || !Recreate(maskPair_.member[1], field, GL_RGBA16F)) {
        return false;
    }
    // The mask pair is not cleared, so the restarted warm-up is what marks its history as new for
    // the smoothing pass.
    maskSmoothingWarm_.Restart();

    if (switches.motionField) {
        if (!RecreateCleared(motionPair_.member[0], field) || !RecreateCleared(motionPair_.member[1], field)) {
            return false;
        }
        motionWarm_.Restart();
    }

    if (!Recreate(physicsPair_.member[0], field, GL_RGBA16F) || !Recreate(springPair_.member[0], field, GL_RGBA16F) ||
        !Recreate(flowTerms_, field, GL_RGBA32F)) {
        return false;
    }
    if (switches.genericInertia && !Recreate(inertiaTarget_, field, GL_RGBA16F)) {
        return false;
    }
    gl::ClearTarget(physicsPair_.member[0]);
    gl::ClearTarget(springPair_.member[0]);
    if (!RecreateCleared(physicsPair_.member[1], field) || !RecreateCleared(springPair_.member[1], field)) {
        return false;
    }
    // Each framebuffer joins the physics and spring textures of the same index, so one draw writes
    // both. They are rebuilt here because the textures they held have just been replaced.
    for (int i = 0; i < 2; ++i) {
        physicsOutput_[i].Release();
        if (!physicsOutput_[i].Create({&physicsPair_.member[i], &springPair_.member[i]})) {
            return false;
        }
    }
    physicsWarm_.Restart();
    // Forgets the previous frame's time, so the next frame step is not measured across the
    // reallocation.
    lastHostTime_ = -1.0;

    // The pack follows the field's size; it is made again by the first frame
    // that writes it.
    reliefOutput_.Release();
    relief_.Release();

    // Stored last: after a failure part way, another call with the same new size does not match
    // and tries again.
    fieldSize_ = field;
    return true;
}

// Makes the three relief textures and their common framebuffer on first use, all or none. The
// framebuffer is created last, so its existence alone shows that the pack is complete. No size
// test is needed, because Allocate releases the pack whenever the field size changes.
bool AnalysisFields::AllocateReliefPack()
{
    if (reliefOutput_.Exists()) {
        return true;
    }
    const Size2 pack = ReliefPackSize(fieldSize_);
    if (Recreate(relief_.slopes, pack, GL_RGBA32F) && Recreate(relief_.volume, pack, GL_RGBA32F) &&
        Recreate(relief_.rimTaps, pack, GL_RGBA16F) &&
        reliefOutput_.Create({&relief_.slopes, &relief_.volume, &relief_.rimTaps})) {
        return true;
    }
    reliefOutput_.Release();
    relief_.Release();
    return false;
}

// Makes the pair that holds the smoothed input. A new size also discards everything built for the
// reveal, since its framebuffers have these textures attached and its own textures share their
// size.
bool AnalysisFields::AllocateSmoothedInput(Size2 size)
{
    if (SameSize(size, smoothedSize_) && smoothedPair_.member[0].Exists()) {
        return smoothedPair_.member[1].Exists();
    }
    bool made = Recreate(smoothedPair_.member[0], size, GL_RGBA8);
    smoothedPair_.member[1].Release();
    if (made) {
        made = smoothedPair_.member[1].Create(size.width, size.height, GL_RGBA8);
    }
    // Must happen on every reallocation: AllocateReveal looks only at whether its framebuffer
    // exists and would otherwise keep one made for the old textures.
    ReleaseReveal();
    inputSmoothingWarm_.Restart();
    revealWarm_.Restart();
    if (made) {
        smoothedSize_ = size;
    }
    return made;
}

// Decides whether the input is smoothed this frame and whether the motion reveal runs on top. When
// neither is wanted, or the targets cannot be made, the working input stays the host's own texture
// and RunFields carries on with that.
void AnalysisFields::RunStab(const ffglqs::Plugin& params, const FieldSwitches& switches, const FieldFrame& frame,
                             PassPrograms& programs, const ffglqs::ScreenQuad& quad)
{
    workingInput_ = frame.hostInput;
    report_ = FieldsReport{};

    const float edgeSmooth = ParamValue(params, kEdgeSmoothParam);
    const bool e = edgeSmooth > 0.001f;
    // Without a Scope parameter the effect counts as a person effect.
    const bool s = ParamValue(params, kScopeParam) >= 0.5f;
    const bool m = switches.motionReveal && ParamValue(params, kMotionModeParam) > 0.5f &&
                   ParamValue(params, kMotionParam) > 0.001f;
    // The frame step is the one RunFields measured on the previous frame, because this frame's is
    // not worked out until after the mask and motion passes.
    const float cc = Retention(EdgeRetention(edgeSmooth), frameStep_);

    // The reveal needs the smoothing pass for its change map, so it starts the smoothing even when
    // Edge_Smooth is off or the scope does not ask for it.
    if (!((s && e) || m)) {
        inputSmoothingActive_ = false;
        revealActive_ = false;
        return;
    }
    report_.stabRan = true;
    // Stale pictures from before a pause must not be blended in.
    if (!inputSmoothingActive_) {
        inputSmoothingWarm_.Restart();
        revealWarm_.Restart();
    }
    // The reveal can be switched on while smoothing is already running. Then only its own warm-up
    // starts again and the smoothed history is kept.
    if (m && !revealActive_) {
        revealWarm_.Restart();
    }
    revealActive_ = m;
    inputSmoothingActive_ = true;

    // At least 1 by 1, so a zero size from the host never reaches texture creation.
    Size2 size{std::max<std::int32_t>(1, frame.hardwareWidth), std::max<std::int32_t>(1, frame.hardwareHeight)};
    // The smoothing never works at a larger size than the effect.
    if (frame.renderScale < 0.999f) {
        // Each side is limited on its own: an input of 1920 by 1080 with a render size of 960 by
        // 540 is smoothed at 960 by 540, while an input already smaller than that keeps its size.
        size.width = std::min(size.width, frame.renderSize.width);
        size.height = std::min(size.height, frame.renderSize.height);
    }
    if (!AllocateSmoothedInput(size)) {
        return;
    }

    // At the input texture's size the input's texels line up with the target's.
    const bool atInputSize = smoothedSize_.width == frame.hardwareWidth && smoothedSize_.height == frame.hardwareHeight;
    // Only the reveal reads the change map: other frames (the debris row's
    // among them) smooth without writing it.
    bool reveal = false;
    Pass smoothing = SmoothingPass(programs, atInputSize, false);
    if (m && programs.CompileOnce(Pass::RevealHistory)) {
        const Pass withChangeMap = SmoothingPass(programs, atInputSize, true);
        // The order matters: textures are allocated only once both programs have compiled. If any
        // step fails, the frame keeps the smoothing chosen above, without a change map.
        reveal = programs.CompileOnce(withChangeMap) && AllocateReveal(size);
        if (reveal) {
            smoothing = withChangeMap;
        }
    }
    // More sensitivity means a lower threshold: 0.14 at 0, 0.085 at 0.5 and 0.03 at 1.
    const float changeThreshold = 0.14f - 0.11f * ParamInRange(params, kMotionSensParam);

    RunInputSmoothing(frame, programs[smoothing], reveal, changeThreshold, quad, cc);
    if (reveal) {
        RunRevealHistory(params, frame, programs, quad);
    }
    RestoreViewport(frame);
}

bool AnalysisFields::AllocateReveal(Size2 size)
{
    // The second framebuffer is the last thing created below, so its existence shows that the
    // whole set is there. AllocateSmoothedInput releases the set when the size changes, which is
    // why the size is not compared here.
    if (smoothedWithChangeMap_[1].Exists()) {
        return true;
    }
    ReleaseReveal();
    revealWarm_.Restart();
    // There is one change map for both framebuffers: it is written and read within the same frame
    // and needs no history.
    if (!revealPair_.member[0].Create(size.width, size.height, kRevealHistoryFormat) ||
        !revealPair_.member[1].Create(size.width, size.height, kRevealHistoryFormat) ||
        !changeMap_.Create(size.width, size.height, kChangeMapFormat) ||
        !smoothedWithChangeMap_[0].Create({&smoothedPair_.member[0], &changeMap_}) ||
        !smoothedWithChangeMap_[1].Create({&smoothedPair_.member[1], &changeMap_})) {
        ReleaseReveal();
        return false;
    }
    // The pass reads the trail before its warm-up ends: it starts empty.
    gl::ClearTarget(revealPair_.member[0]);
    gl::ClearTarget(revealPair_.member[1]);
    return true;
}

// Adds a second output to the reveal history pass. A failure releases only what was made here, so
// the reveal still runs without the moving map.
bool AnalysisFields::AllocateMovingMap()
{
    if (revealWithMovingMap_[1].Exists()) {
        return true;
    }
    if (!movingMap_.Create(smoothedSize_.width, smoothedSize_.height, kMovingMapFormat) ||
        !revealWithMovingMap_[0].Create({&revealPair_.member[0], &movingMap_}) ||
        !revealWithMovingMap_[1].Create({&revealPair_.member[1], &movingMap_})) {
        revealWithMovingMap_[0].Release();
        revealWithMovingMap_[1].Release();
        movingMap_.Release();
        return false;
    }
    return true;
}

void AnalysisFields::ReleaseReveal()
{
    // Framebuffers go before the textures attached to them. The moving map belongs to this set
    // because its framebuffers hold the reveal pair.
    revealWithMovingMap_[0].Release();
    revealWithMovingMap_[1].Release();
    movingMap_.Release();
    smoothedWithChangeMap_[0].Release();
    smoothedWithChangeMap_[1].Release();
    changeMap_.Release();
    revealPair_.Release();
}

void AnalysisFields::RunInputSmoothing(const FieldFrame& frame, ffglqs::ShaderProgram& program, bool changeMap,
                                       float changeThreshold, const ffglqs::ScreenQuad& quad, float cc)
{
    // The complement of the retention: a cc of 0.9 gives 0.1, and no retention gives 1.
    const float amin = 1.0f - cc;
    const float warm = inputSmoothingWarm_.Warm();
    auto draw = [&](const auto& target) {
        gl::DrawPass(target, frame.host, program, quad,
                     {{0, frame.hostInput, "inputTexture"}, {1, smoothedPair_.Current().colourTexture, "prevTex"}},
                     [&](ffglqs::ShaderProgram& p) {
                         p.SetFloat("amin", amin);
                         p.SetFloat("warm", warm);
                         if (changeMap) {
                             p.SetFloat("thr", changeThreshold);
                         }
                     });
    };
    // The index with its lowest bit flipped names the member that is not being read, so the pass
    // never samples the texture it draws into.
    DrawIntoPairMember(changeMap, smoothedWithChangeMap_[smoothedPair_.index ^ 1], smoothedPair_.Next(), draw);
    smoothedPair_.Flip();
    inputSmoothingWarm_.Step();
    // Read after the flip, so this is the picture just drawn. RunFields takes its mask and motion
    // from it instead of the raw input.
    workingInput_ = smoothedPair_.Current().colourTexture;
    report_.inputSmoothingRan = true;
    report_.inputSmoothingWarm = warm;
    report_.inputSmoothingAmin = amin;
}

// Updates the reveal's trail from the change map, so it has to follow the RunInputSmoothing call
// that wrote that map in the same frame.
void AnalysisFields::RunRevealHistory(const ffglqs::Plugin& params, const FieldFrame& frame, PassPrograms& programs,
                                      const ffglqs::ScreenQuad& quad)
{
    const float decay = DecayPerFrame(ParamValue(params, kMotionDecayParam), frameStep_);
    // Both histories must hold real frames before the reveal blends.
    const float warm = revealWarm_.count < 1 && inputSmoothingWarm_.count < 1 ? 1.0f : 0.0f;
    // The conditions run from cheapest to dearest, and the map's texture is made only when
    // something reads it this frame and the program compiles. Otherwise the plain history program
    // runs, and the report says that no map was written.
    const bool movingMap =
        frame.movingMapRead && programs.CompileOnce(Pass::RevealHistoryWithMovingMap) && AllocateMovingMap();
    ffglqs::ShaderProgram& program = programs[movingMap ? Pass::RevealHistoryWithMovingMap : Pass::RevealHistory];
    auto draw = [&](const auto& target) {
        gl::DrawPass(target, frame.host, program, quad,
                     {{0, changeMap_.colourTexture, "changeMap"}, {1, revealPair_.Current().colourTexture, "histTex"}},
                     [&](ffglqs::ShaderProgram& p) {
                         p.SetFloat("decay", decay);
                         p.SetFloat("warm", warm);
                     });
    };
    DrawIntoPairMember(movingMap, revealWithMovingMap_[revealPair_.index ^ 1], revealPair_.Next(), draw);
    revealPair_.Flip();
    report_.movingMapWritten = movingMap;
    revealWarm_.Step();
    report_.revealRan = true;
    report_.revealWarm = warm;
}

// Builds the fields in order of dependence: mask, its blur and smoothing, motion, flow terms,
// physics, then the optional low-pass and relief. Each step reads textures finished by earlier
// ones, so moving a pass would feed it the previous frame's data.
void AnalysisFields::RunFields(const ffglqs::Plugin& params, const FieldSwitches& switches, const FieldFrame& frame,
                               PassPrograms& programs, const ffglqs::ScreenQuad& quad)
{
    const float fieldW = static_cast<float>(frame.field.width);
    const float fieldH = static_cast<float>(frame.field.height);

    gl::DrawPass(maskTarget_, frame.host, programs[Pass::MaskField], quad, {{0, workingInput_, "inputTexture"}},
             [&](ffglqs::ShaderProgram& p) {
                 p.SetVec2("maxUV", frame.maxU, frame.maxV);
                 p.SetVec2("fieldTexel", frame.texelX, frame.texelY);
                 p.SetFloat("maskMode", frame.maskMode);
                 p.SetFloat("lumaKey", frame.lumaKey);
             });
    // The whole-frame mask is 1 everywhere and blurs to 1: its pass writes
    // the blurs itself. The two runs are still drawn, as plain copies, since
    // each run hands r and a on through the texture filter, whose weight
    // precision moves them a little; the copies keep those values to the bit
    // at 2 fetches a texel instead of 50.
    const bool copyOnly = WholeFrameMask(frame.maskMode) && programs.CompileOnce(Pass::PlainCopy);
    ffglqs::ShaderProgram& run = programs[copyOnly ? Pass::PlainCopy : Pass::FieldBlur];
    // The blur is split into a horizontal run into the scratch texture and a vertical run back
    // into the mask target, since a pass cannot read the texture it writes. The direction is one
    // texel long: 1/320 for a field 320 wide.
    gl::DrawPass(blurScratch_, frame.host, run, quad, {{0, maskTarget_.colourTexture, "src"}},
                 [&](ffglqs::ShaderProgram& p) {
                     if (!copyOnly) {
                         p.SetVec2("dir", 1.0f / fieldW, 0.0f);
                         p.SetFloat("passIndex", 0.0f);
                     }
                 });
    gl::DrawPass(maskTarget_, frame.host, run, quad, {{0, blurScratch_.colourTexture, "src"}},
                 [&](ffglqs::ShaderProgram& p) {
                     if (!copyOnly) {
                         p.SetVec2("dir", 0.0f, 1.0f / fieldH);
                         p.SetFloat("passIndex", 1.0f);
                     }
                 });
    report_.maskBlursRan = !copyOnly;

    const float edgeSmooth = ParamValue(params, kEdgeSmoothParam);
    // With Edge_Smooth at or below 0.001, or NaN, this is exactly 1. The pass is still drawn,
    // because the later passes read the mask from this pair and not from the mask target.
    const float maskAmin = edgeSmooth > 0.001f ? 1.0f - Retention(EdgeRetention(edgeSmooth), frameStep_) : 1.0f;
    const float maskWarm = maskSmoothingWarm_.Warm();
    gl::DrawPass(maskPair_.Next(), frame.host, programs[Pass::MaskSmoothing], quad,
             {{0, maskTarget_.colourTexture, "curTex"}, {1, maskPair_.Current().colourTexture, "prevTex"}},
             [&](ffglqs::ShaderProgram& p) {
                 p.SetFloat("amin", maskAmin);
                 p.SetFloat("warm", maskWarm);
             });
    maskPair_.Flip();
    maskSmoothingWarm_.Step();
    report_.maskSmoothingWarm = maskWarm;
    report_.maskSmoothingAmin = maskAmin;

    const bool motion = switches.motionField && frame.motionRead;
    // A motion field that starts being read again starts as a new one: its
    // history is stale.
    if (motion && !motionActive_) {
        gl::ClearTarget(motionPair_.member[0]);
        gl::ClearTarget(motionPair_.member[1]);
        motionWarm_.Restart();
    }
    // Remembered even when the motion pass is skipped, which is how the next frame that needs the
    // field notices the gap.
    motionActive_ = motion;
    if (motion) {
        const float sens = ParamInRange(params, kMotionFieldSensParam);
        const float decay = DecayPerFrame(ParamValue(params, kMotionFieldDecayParam), frameStep_);
        const float warm = motionWarm_.Warm();
        gl::DrawPass(motionPair_.Next(), frame.host, programs[Pass::Motion], quad,
                 {{0, workingInput_, "inputTexture"}, {1, motionPair_.Current().colourTexture, "prevTex"}},
                 [&](ffglqs::ShaderProgram& p) {
                     p.SetVec2("maxUV", frame.maxU, frame.maxV);
                     p.SetVec2("fieldTexel", frame.texelX, frame.texelY);
                     p.SetFloat("sens", sens);
                     p.SetFloat("decay", decay);
                     p.SetFloat("warm", warm);
                 });
        motionPair_.Flip();
        motionWarm_.Step();
        report_.motionWarm = warm;
    }

    // From here on the step is this frame's own. The smoothing and motion passes above still used
    // the one measured a frame earlier, so moving this line would change their decay.
    frameStep_ = FrameStep(lastHostTime_, frame.hostTime);
    lastHostTime_ = frame.hostTime;

    // Scales the spring's drive: a NaN or infinite one would fill the
    // physics pair with NaN for good.
    const float inertia = ParamInRange(params, kInertiaParam);
    const float physicsWarm = physicsWarm_.Warm();
    // Drawn before the physics pass, which samples the result. It reads this frame's mask but the
    // spring state of the previous frame, as the spring pair has not been flipped yet.
    gl::DrawPass(flowTerms_, frame.host, programs[Pass::FlowTerms], quad,
             {{0, maskPair_.Current().colourTexture, "fieldTex"}, {1, springPair_.Current().colourTexture, "physVTex"}},
             [&](ffglqs::ShaderProgram& p) { p.SetVec2("fieldTexel", frame.texelX, frame.texelY); });
    // Writes the physics and spring textures together. The framebuffer is picked by the physics
    // pair's index alone, so the two pairs must always flip together; otherwise the pass could
    // read a spring texture it is writing.
    gl::DrawPass(physicsOutput_[physicsPair_.index ^ 1], frame.host, programs[Pass::Physics], quad,
             {{0, maskPair_.Current().colourTexture, "fieldTex"},
              {1, physicsPair_.Current().colourTexture, "physTex"},
              {2, springPair_.Current().colourTexture, "physVTex"},
              {3, flowTerms_.colourTexture, "flowTex"}},
             [&](ffglqs::ShaderProgram& p) {
                 p.SetVec2("fieldTexel", frame.texelX, frame.texelY);
                 p.SetFloat("dt", frameStep_);
                 p.SetFloat("warm", physicsWarm);
                 p.SetFloat("inertia", inertia);
             });
    physicsPair_.Flip();
    springPair_.Flip();
    physicsWarm_.Step();
    report_.physicsWarm = physicsWarm;

    // Reads the physics pair after its flip, hence this frame's result. At zero inertia the pass
    // is skipped and the target keeps its old contents; the report flag tells whether they are
    // fresh.
    if (switches.genericInertia && inertia > 0.0f && inertiaTarget_.Exists()) {
        // Height over width: 1920 by 1080 gives 0.5625. The width is raised to at least 1 to avoid
        // dividing by zero.
        const float aspYX = static_cast<float>(frame.viewport[3]) / static_cast<float>(std::max(frame.viewport[2], 1));
        gl::DrawPass(inertiaTarget_, frame.host, programs[Pass::InertiaLowPass], quad,
                 {{0, physicsPair_.Current().colourTexture, "physTex"}},
                 [&](ffglqs::ShaderProgram& p) { p.SetFloat("aspYX", aspYX); });
        report_.inertiaLowPassRan = true;
    }
    // After the mask smoothing: it reads this frame's mask field.
    if (switches.reliefPack && frame.reliefPackRead && programs.CompileOnce(Pass::ReliefField) &&
        AllocateReliefPack()) {
        RunReliefField(frame, programs, quad);
    }
    RestoreViewport(frame);
}

void AnalysisFields::RunReliefField(const FieldFrame& frame, PassPrograms& programs, const ffglqs::ScreenQuad& quad)
{
    // One draw fills the slopes, volume and rim taps, all attached to this framebuffer.
    gl::DrawPass(reliefOutput_, frame.host, programs[Pass::ReliefField], quad,
             {{0, maskPair_.Current().colourTexture, "maskField"}},
             [&](ffglqs::ShaderProgram& p) { p.SetVec2("fieldTexel", frame.texelX, frame.texelY); });
    report_.reliefFieldRan = true;
}

// Gives up all targets, with framebuffers going before the textures they hold. Clearing the sizes
// makes the next allocation start afresh, and clearing the active flags makes each history restart
// when it is next used. The warm-up counters are left alone because the allocation methods restart
// them.
void AnalysisFields::Release()
{
    maskTarget_.Release();
    blurScratch_.Release();
    motionPair_.Release();
    ReleaseReveal();
    smoothedPair_.Release();
    maskPair_.Release();
    physicsOutput_[0].Release();
    physicsOutput_[1].Release();
    physicsPair_.Release();
    springPair_.Release();
    inertiaTarget_.Release();
    flowTerms_.Release();
    reliefOutput_.Release();
    relief_.Release();
    fieldSize_ = Size2{};
    smoothedSize_ = Size2{};
    inputSmoothingActive_ = false;
    revealActive_ = false;
    motionActive_ = false;
}

} // namespace fx
