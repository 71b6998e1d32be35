// FXBase's draw of the effect on the moving pixels only. With the motion
// reveal at full (Motion 1) a still pixel of the picture is the input alone:
// the effect's colour there is weighed by 0. A pass marks the moving pixels
// in the depth buffer of a target of the render size, the effect is drawn
// into that target with the depth test, and a last pass writes the picture
// into its own target (the host framebuffer, the scaled picture or the
// debris capture): the effect's pixel where the picture moves, the input
// where it is still.
// A block of pixels that fails the depth test is not shaded, on a GPU and on
// a software rasteriser alike, so the effect costs in proportion to the
// moving part of the picture. All three programs are made of the effect's
// text and decide "moving" by the same lines at the same coordinate.
#include "fx/FXBase.h"

#include "fx/EffectProgramInputs.h"
#include "fx/ParamLookup.h"
#include "gl/FrameRenderState.h"

namespace fx {

bool FXBase::MovingOnlyWanted(unsigned off) const
{
    return useMovingOnly_ && (!movingOnlyByShare_ || movingShare_.MovingOnlyPays()) && useVariants_ &&
           switches_.motionReveal && (off & kOffReveal) == 0 && ParamInRange(*this, kMotionParam) >= 1.0f;
}

FXBase::MovingOnlyPasses FXBase::MovingOnlyFor(const FieldFrame& f, OutputPath path, unsigned off)
{
    // The reveal ran this frame and shows the input alone where nothing
    // moves. The moving pixels are drawn at the render size from (0, 0): on
    // the direct path only when that is the output's size and place, so that
    // the effect's pixels are the output's (an effect may read gl_FragCoord).
    const bool sameFragments = path != OutputPath::Direct ||
                               (f.viewport[0] == 0 && f.viewport[1] == 0 && f.renderSize.width == f.viewport[2] &&
                                f.renderSize.height == f.viewport[3]);
    // The variants at the input's size decide by this frame's moving map.
    const bool revealRead = (off & kAtInputSize) == 0 || fields_.Report().movingMapWritten;
    const bool applies = MovingOnlyWanted(off) && path != OutputPath::None && sameFragments &&
                         fields_.Report().revealRan && fields_.RevealHistory().Exists() && revealRead;
    if (!applies) {
        return {};
    }
    MovingOnlyPasses passes;
    passes.revealField = (off & kAtInputSize) != 0 ? fields_.MovingMap().colourTexture
                                                   : fields_.RevealHistory().colourTexture;
    passes.mark = variants_.ForFrame(off, EffectRole::MarkMoving);
    passes.composite = passes.mark != nullptr ? variants_.ForFrame(off, EffectRole::StillComposite) : nullptr;
    if (passes.composite == nullptr ||
        !gl::SharedTargets::Acquire(movingTarget_, f.renderSize.width, f.renderSize.height,
                                    gl::SharedUse::MovingPixels) ||
        (!movingTarget_->target.HasDepth() && !movingTarget_->target.AddDepthBuffer())) {
        return {};
    }
    return passes;
}

void FXBase::MarkMovingPixels(const MovingOnlyPasses& passes, const FieldFrame& f)
{
    ffglqs::ShaderProgram& mark = *passes.mark;
    // Depth is written where the mark does not discard; the effect's draw
    // then passes only where its depth equals that, as the same quad's does.
    gl::ScopedDepthTest marking(GL_ALWAYS, true);
    const GLfloat farthest = 1.0f;
    glClearBufferfv(GL_DEPTH, 0, &farthest);
    gl::ScopedProgramBinding boundProgram(mark.Name());
    ScopedSampler boundInput(mark, kInputSampler, fields_.WorkingInput());
    ScopedSampler boundReveal(mark, kRevealFieldSampler, passes.revealField);
    mark.SetVec2(kMaxUvUniform, f.maxU, f.maxV);
    // The samples that pass are the moving pixels.
    movingShare_.BeginCount(static_cast<double>(f.renderSize.width) * static_cast<double>(f.renderSize.height));
    Quad().Draw();
    movingShare_.EndCount();
}

void FXBase::CompositeMovingPixels(const MovingOnlyPasses& passes, const FieldFrame& f)
{
    ffglqs::ShaderProgram& composite = *passes.composite;
    gl::ScopedProgramBinding boundProgram(composite.Name());
    ScopedSampler boundInput(composite, kInputSampler, fields_.WorkingInput());
    ScopedSampler boundReveal(composite, kRevealFieldSampler, passes.revealField);
    ScopedSampler boundPicture(composite, kMovingPictureSampler, movingTarget_->target.colourTexture);
    composite.SetVec2(kMaxUvUniform, f.maxU, f.maxV);
    Quad().Draw();
}

} // namespace fx
