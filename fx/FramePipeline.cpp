// FXBase::Render: the eight stages of a frame, the output path, the effect's
// draw and the upscaling blit.
#include "fx/FXBase.h"

#include "ffgl/FailureReport.h"
#include "fx/EffectProgramInputs.h"
#include "fx/ParamLookup.h"
#include "fx/RimDrift.h"
#include "gl/FrameRenderState.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/GlScopes.h"

#include <cmath>
#include <optional>

namespace fx {
namespace {

enum Stage { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris };

} // namespace

FFResult FXBase::Render(const ProcessOpenGLStruct& frame)
{
    const FFGLTextureStruct* input = ffglqs::FirstInputTexture(frame);
    if (input == nullptr) {
        ffgl::ReportFailure("a frame came without an input texture; it is not drawn");
        return ffgl::kFailure;
    }
    return RenderFrame(*input);
}

FFResult FXBase::RenderFrame(const FFGLTextureStruct& input)
{
    FieldFrame f;
    // The host may read from another framebuffer than it draws into; both
    // come back after every offscreen pass.
    f.host = gl::FramebufferBindings::Current();
    f.hostInput = CopyInput(input, f.host);
    if (f.hostInput == 0) {
        return ffgl::kFailure;
    }
    f.hardwareWidth = static_cast<std::int32_t>(input.HardwareWidth);
    f.hardwareHeight = static_cast<std::int32_t>(input.HardwareHeight);
    MaxUV(input.Width, input.Height, input.HardwareWidth, input.HardwareHeight, f.maxU, f.maxV);
    f.field = FieldSize(Viewport().width, Viewport().height);
    f.texelX = 1.0f / static_cast<float>(f.field.width);
    f.texelY = 1.0f / static_cast<float>(f.field.height);

    if (!fields_.Allocate(f.field, switches_)) {
        return ffgl::kFailure;
    }

    f.maskMode = ParamValue(*this, kMaskSourceParam);
    if (ParamValue(*this, kScopeParam) < 0.5f) {
        f.maskMode = 2.0f;
    }
    // The key's edges are lumaKey +- 0.04: an infinite one has none.
    f.lumaKey = ParamInRange(*this, kLumaKeyParam);

    glGetIntegerv(GL_VIEWPORT, f.viewport);
    f.hostTime = HostTime();
    BeginFrameTiming();
    movingShare_.StartFrame();

    const auto scaleParam = FindParam(kRenderScaleParam.name);
    f.renderScale = RenderScale(scaleParam != nullptr, scaleParam ? scaleParam->SafeValue() : 0.0f, f.viewport[2],
                                f.viewport[3]);
    f.renderSize = RenderSize(f.viewport[2], f.viewport[3], f.renderScale);
    f.largeOutput = IsLargeOutput(switches_.genericInertia, f.renderSize);
    f.motionRead = motionReadByEffect_ || DebrisWanted();
    // Drawn at the input picture's size, the effect's pixels are its texels.
    const bool atInputSize = f.renderSize.width == static_cast<std::int32_t>(input.Width) &&
                             f.renderSize.height == static_cast<std::int32_t>(input.Height);
    const unsigned off = OffFeatures(*this, variantSwitches_) | (atInputSize ? kAtInputSize : 0u);
    f.reliefPackRead = ReliefPackRead(off);
    f.movingMapRead = MovingMapRead(off);

    MarkStage(kStab);
    fields_.RunStab(*this, switches_, f, passes_, Quad());
    MarkStage(kFields);
    fields_.RunFields(*this, switches_, f, passes_, Quad());
    OnFieldsReady();
    // Effect memory, for the effects that enabled it.
    MemoryFrame memory;
    memory.field = &f;
    memory.workingInput = fields_.WorkingInput();
    memory.maskField = fields_.MaskField().colourTexture;
    memory.motionField = switches_.motionField ? fields_.MotionField().colourTexture : 0;
    memory.physField = fields_.PhysicsField().colourTexture;
    memory.relief = fields_.Relief().Textures();
    // The main stage advances the bar count later in this frame.
    memory.beatClock = bars_.bars + FrameBeat().barPhase;
    MarkStage(kHist);
    if (echoCount_ > 0) {
        echo_.Run(*this, EchoSettings{echoCount_, echoScale_, echoDefaultDelay_}, memory, passes_[Pass::InputCopy],
                  Quad());
    }
    MarkStage(kPre);
    if (preOn_) {
        pre_.Run(*this, PreSettings{preScale_, prePixelLimit_, preFixedSize_}, memory, preProgram_, Quad());
    }
    MarkStage(kState);
    if (stateOn_) {
        state_.Run(*this, StateSettings{stateScale_, stateIterations_}, memory, preOn_ ? &pre_ : nullptr,
                   stateProgram_, Quad());
    }

    MarkStage(kMain);
    const OutputPath path = ChooseOutputPath(f.renderSize, Size2{f.viewport[2], f.viewport[3]}, f.renderScale);
    DrawEffect(f, path, off);
    MarkStage(kBlit);
    if (path == OutputPath::Scaled) {
        BlitScaled(f);
    }
    MarkStage(kDebris);
    if (path == OutputPath::Debris) {
        RunDebris(f);
    }

    report_.field = f.field;
    report_.maxU = f.maxU;
    report_.maxV = f.maxV;
    report_.renderScale = f.renderScale;
    report_.renderSize = f.renderSize;
    report_.largeOutput = f.largeOutput;
    report_.path = path;
    EndFrameTiming(f.viewport[2], f.viewport[3], f.renderScale);
    return ffgl::kSuccess;
}

bool FXBase::PrepareDebris(Size2 renderSize, Size2 outputSize)
{
    return debris_ != nullptr &&
           debris_->Prepare(renderSize.width, renderSize.height, outputSize.width, outputSize.height,
                            ParamValue(*this, kMaterialParam), defaultDebrisMaterial_);
}

void FXBase::RunDebris(const FieldFrame& f)
{
    fx::DebrisFrame d;
    d.physicsField = fields_.PhysicsField().colourTexture;
    d.maskField = fields_.MaskField().colourTexture;
    d.useMotion = switches_.motionField;
    d.motionField = d.useMotion ? fields_.MotionField().colourTexture : d.maskField;
    d.dt = fields_.Step();
    d.amount = ParamValue(*this, kDebrisParam);
    d.material = ParamValue(*this, kMaterialParam);
    d.defaultRow = defaultDebrisMaterial_;
    d.inertia = ParamInRange(*this, kInertiaParam);
    // Scales every bounce and push out of the body; an infinite one throws
    // pieces to infinity and NaN.
    d.collide = ParamInRange(*this, kCollideParam);
    d.ground = ParamValue(*this, kGroundParam);
    d.host = f.host;
    for (int i = 0; i < 4; ++i) {
        d.viewport[i] = f.viewport[i];
    }
    debris_->Run(d, Quad());
}

bool FXBase::DebrisWanted() const
{
    const float debris = ParamValue(*this, kDebrisParam);
    const long material = std::lround(ParamValue(*this, kMaterialParam));
    return material != 0 && debris > 0.001f;
}

OutputPath FXBase::ChooseOutputPath(Size2 renderSize, Size2 outputSize, float renderScale)
{
    if (DebrisWanted() && PrepareDebris(renderSize, outputSize)) {
        return OutputPath::Debris;
    }
    if (renderScale < 0.999f && passes_.CompileOnce(Pass::PlainCopy) &&
        gl::SharedTargets::Acquire(scaledTarget_, renderSize.width, renderSize.height)) {
        scaledSize_ = renderSize;
        return OutputPath::Scaled;
    }
    scaledSize_ = Size2{};
    return OutputPath::Direct;
}

void FXBase::DrawEffect(const FieldFrame& f, OutputPath path, unsigned off)
{
    ffglqs::ShaderProgram* variant = useVariants_ ? variants_.ForFrame(off) : nullptr;
    ffglqs::ShaderProgram& program = variant != nullptr ? *variant : EffectProgram();
    report_.variant = variant != nullptr ? off : FrameReport::kFullProgram;
    // The picture's target: the host framebuffer, or the scaled picture or
    // the debris capture, of the render size.
    GLuint offscreen = 0;
    Size2 offscreenSize;
    if (path == OutputPath::Scaled) {
        offscreen = scaledTarget_->target.framebuffer;
        offscreenSize = scaledSize_;
    } else if (path == OutputPath::Debris) {
        offscreen = debris_->Capture()->framebuffer;
        offscreenSize = Size2{debris_->CaptureWidth(), debris_->CaptureHeight()};
    }
    const Size2* resolution = offscreen != 0 ? &offscreenSize : nullptr;

    // The passes are asked for once the effect's own variant is ready, so
    // its compile comes first.
    const MovingOnlyPasses moving = variant != nullptr ? MovingOnlyFor(f, path, off) : MovingOnlyPasses{};
    report_.movingOnly = moving.mark != nullptr;
    if (report_.movingOnly) {
        // The picture as its target would get it, drawn where the mark left
        // the depth test passing.
        gl::FramebufferBindingScope movingPicture(movingTarget_->target.framebuffer, f.host);
        glViewport(0, 0, f.renderSize.width, f.renderSize.height);
        MarkMovingPixels(moving, f);
        gl::ScopedDepthTest onlyMarked(GL_EQUAL, false);
        DrawEffectProgram(program, true, f, resolution);
    }

    std::optional<gl::FramebufferBindingScope> boundOffscreen;
    if (offscreen != 0) {
        boundOffscreen.emplace(offscreen, f.host);
        glViewport(0, 0, offscreenSize.width, offscreenSize.height);
        if (!report_.movingOnly && mayDiscard_) {
            // Shared with other instances: whatever they drew must not show
            // where the effect discards. Its quad, drawn over the whole
            // target without blending, writes every pixel it keeps, and the
            // moving pixels' composite writes every pixel.
            const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            glClearBufferfv(GL_COLOR, 0, clear);
        }
    } else if (report_.movingOnly) {
        glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
    }
    if (report_.movingOnly) {
        CompositeMovingPixels(moving, f);
    } else {
        DrawEffectProgram(program, variant != nullptr, f, resolution);
    }
}

void FXBase::DrawEffectProgram(ffglqs::ShaderProgram& program, bool variant, const FieldFrame& f,
                               const Size2* offscreenSize)
{
    gl::ScopedProgramBinding boundProgram(program.Name());
    if (variant) {
        // The driver sent these to the full program.
        SendDefaultUniforms(program);
        SendParamUniforms(program);
    }
    ScopedSampler boundInput(program, kInputSampler, fields_.WorkingInput());
    program.SetVec2(kMaxUvUniform, f.maxU, f.maxV);
    program.SetVec2(kFieldTexelUniform, f.texelX, f.texelY);
    if (offscreenSize != nullptr) {
        program.SetVec2(kResolutionUniform, static_cast<float>(offscreenSize->width),
                        static_cast<float>(offscreenSize->height));
    }
    ScopedSampler boundMask(program, kMaskFieldSampler, fields_.MaskField().colourTexture);

    // Advanced only here, so effect memory passes of this frame saw the
    // count as it stood before.
    report_.beatClock = bars_.Advance(FrameBeat().barPhase);
    program.SetFloat(kBeatClockUniform, report_.beatClock);
    const RimDrift drift = RimDriftAt(FrameClock().Seconds());
    program.SetVec2Array(kRimDriftUniform, kRimDriftOctaves, drift.offsets);

    std::optional<ScopedSampler> boundMotion;
    if (switches_.motionField) {
        boundMotion.emplace(program, kMotionFieldSampler, fields_.MotionField().colourTexture);
    }
    std::optional<ScopedSampler> boundInertia;
    if (switches_.genericInertia) {
        // The displacement is low-passed once at field size for every output
        // size: nine taps per field texel instead of per output pixel. Bound
        // whether or not the low-pass ran (it does not at Inertia 0, when the
        // program reads nothing).
        boundInertia.emplace(program, kInertiaFieldSampler, fields_.InertiaField().colourTexture);
        program.SetFloat("fxInertiaPre", 1.0f);
    }
    std::optional<ScopedSampler> boundReveal;
    if (switches_.motionReveal && fields_.RevealHistory().Exists()) {
        boundReveal.emplace(program, kRevealFieldSampler, fields_.RevealHistory().colourTexture);
    }
    ScopedSampler boundPhys(program, kPhysFieldSampler, fields_.PhysicsField().colourTexture);
    ScopedReliefPack boundRelief(program, fields_.Relief().Textures());

    // Effect memory; unbound first, the pre-pass (4), the state (8), then the
    // echo ring (9..12).
    std::optional<gl::ScopedTextureBinding> boundEcho[kEchoSlots];
    std::optional<ScopedSampler> boundState;
    std::optional<ScopedSampler> boundPre;
    echo_.BindForMain(program, echoCount_, f.hostTime, boundEcho);
    if (stateOn_) {
        state_.Bind(program, boundState);
    }
    if (preOn_) {
        pre_.Bind(program, boundPre);
    }

    OnBeforeDraw();
    Quad().Draw();
    OnAfterDraw();
}

void FXBase::BlitScaled(const FieldFrame& f)
{
    glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
    ffglqs::ShaderProgram& copy = passes_[Pass::PlainCopy];
    gl::ScopedProgramBinding boundProgram(copy.Name());
    // The upscale is the bilinear filtering of the scaled picture.
    gl::ScopedTextureBinding boundPicture(0, scaledTarget_->target.colourTexture);
    copy.SetInt("src", 0);
    Quad().Draw();
}

} // namespace fx
