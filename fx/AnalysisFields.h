// The driver of the `stab` and `fields` stages: the low-resolution analysis
// fields every effect reads (mask, motion, physics, inertia), the smoothed
// input and the motion-reveal history, with their targets, ping-pong pairs,
// warm-ups and the frame step.
#pragma once

#include "fx/EffectProgramInputs.h"
#include "fx/FrameSizes.h"
#include "fx/FrameTiming.h"
#include "gl/FramebufferBindingScope.h"
#include "fx/PassPrograms.h"
#include "gl/RenderTarget.h"
#include "gl/TargetPair.h"
#include "gl/MultiTargetFramebuffer.h"
#include "plugin/Plugin.h"

#include <cstdint>

namespace fx {

// The relief field pack: what the relief and the volume lighting read of the
// mask field, per field texel with a margin of two texels on every side (the
// relief field pass writes all three in one draw).
struct ReliefPack {
    gl::RenderTarget slopes; // float
    gl::RenderTarget volume; // float
    gl::RenderTarget rimTaps;

    bool Exists() const { return slopes.Exists() && volume.Exists() && rimTaps.Exists(); }
    ReliefPackTextures Textures() const
    {
        return Exists() ? ReliefPackTextures{slopes.colourTexture, volume.colourTexture, rimTaps.colourTexture}
                        : ReliefPackTextures{};
    }
    void Release()
    {
        slopes.Release();
        volume.Release();
        rimTaps.Release();
    }
};

// Two texels on every side of the field.
inline Size2 ReliefPackSize(Size2 field) { return Size2{field.width + 4, field.height + 4}; }

// Fixed after SetupEffect.
struct FieldSwitches {
    bool motionField = false;
    bool motionReveal = false;
    bool genericInertia = false;
    // The effect program may read the relief field pack (it has the relief
    // or uses the volume lighting).
    bool reliefPack = false;
};

// What the passes need to know about the frame, derived once at its entry.
struct FieldFrame {
    GLuint hostInput = 0;
    std::int32_t hardwareWidth = 0;
    std::int32_t hardwareHeight = 0;
    float maxU = 1.0f;
    float maxV = 1.0f;
    Size2 field;
    float texelX = 0.0f;
    float texelY = 0.0f;
    float renderScale = 1.0f;
    Size2 renderSize;
    bool largeOutput = false;
    GLint viewport[4] = {};
    gl::FramebufferBindings host;
    double hostTime = 0.0;
    // 0, 1 ("Luma Key") or 2 (whole frame, "Full Frame" scope).
    float maskMode = 0.0f;
    float lumaKey = 0.12f;
    // Something reads the motion field this frame (the effect program, effect
    // memory or the debris layer); without a reader the motion pass is not
    // drawn.
    bool motionRead = true;
    // The frame's program reads the relief field pack: the relief or the
    // volume lighting is on.
    bool reliefPackRead = false;
    // The moving-only draw may read the moving map: the reveal history
    // writes it this frame.
    bool movingMapRead = false;
};

// The `warm` uniforms and choices of the last frame, for tests and tools.
struct FieldsReport {
    bool stabRan = false;
    bool inputSmoothingRan = false;
    bool revealRan = false;
    bool inertiaLowPassRan = false;
    // False for the whole-frame mask, whose blurs are constant: plain copies
    // stand in for the blur runs.
    bool maskBlursRan = false;
    bool reliefFieldRan = false;
    bool movingMapWritten = false;
    float inputSmoothingWarm = -1.0f;
    float revealWarm = -1.0f;
    float maskSmoothingWarm = -1.0f;
    float motionWarm = -1.0f;
    float physicsWarm = -1.0f;
    float inputSmoothingAmin = -1.0f;
    float maskSmoothingAmin = -1.0f;
};

// The reveal history pair: float red, the trail alone (the output stage
// reads nothing else), in the bytes an 8-bit RGBA texel took. In 8 bits a
// trail whose loss per frame rounds to less than half a level stops fading;
// a half float loses its rounding's bias at every frame, which at a high
// frame rate bends the fade. A float keeps the decay law down to nothing.
inline constexpr GLenum kRevealHistoryFormat = GL_R32F;
// One byte a texel: the input smoothing's 1 (changed) or 0, which the reveal
// history counts over each 3x3 window; and the reveal history's 1 (moving)
// or 0, which the moving-only draw reads.
inline constexpr GLenum kChangeMapFormat = GL_R8;
inline constexpr GLenum kMovingMapFormat = GL_R8;

class AnalysisFields {
public:
    // Makes the field-size targets when the size changed or they are
    // missing. A failure records no size, so the next frame tries again.
    bool Allocate(Size2 field, const FieldSwitches& switches);

    // Stage 0. May replace the working input by the smoothed input.
    void RunStab(const ffglqs::Plugin& params, const FieldSwitches& switches, const FieldFrame& frame,
                 PassPrograms& programs, const ffglqs::ScreenQuad& quad);
    // Stage 1, ending with the saved viewport current again.
    void RunFields(const ffglqs::Plugin& params, const FieldSwitches& switches, const FieldFrame& frame,
                   PassPrograms& programs, const ffglqs::ScreenQuad& quad);

    // The picture every later pass reads: the host input or the smoothed one.
    GLuint WorkingInput() const { return workingInput_; }
    const gl::RenderTarget& MaskField() const { return maskPair_.Current(); }
    const gl::RenderTarget& MotionField() const { return motionPair_.Current(); }
    const gl::RenderTarget& PhysicsField() const { return physicsPair_.Current(); }
    const gl::RenderTarget& InertiaField() const { return inertiaTarget_; }
    const gl::RenderTarget& RevealHistory() const { return revealPair_.Current(); }
    // Written by the input smoothing on frames the reveal runs on.
    const gl::RenderTarget& ChangeMap() const { return changeMap_; }
    // This frame's where Report().movingMapWritten says so.
    const gl::RenderTarget& MovingMap() const { return movingMap_; }
    // The previous frame's smoothed input, while the smoothing runs.
    const gl::RenderTarget& PreviousSmoothedInput() const { return smoothedPair_.Next(); }
    // The relief field pack; its targets are made by the first frame that
    // reads them (and so writes them first), and kept until the field's size
    // changes.
    const ReliefPack& Relief() const { return relief_; }
    float Step() const { return frameStep_; }
    Size2 FieldSize() const { return fieldSize_; }
    Size2 SmoothedInputSize() const { return smoothedSize_; }
    const FieldsReport& Report() const { return report_; }

    // Releases every target and forgets the sizes and the `stab` state;
    // warm-ups, indices and the frame step stay (reallocation restarts them).
    void Release();

private:
    bool AllocateSmoothedInput(Size2 size);
    // The reveal's targets at the smoothed input's size, and the smoothing's
    // framebuffers that also write the change map.
    bool AllocateReveal(Size2 size);
    // The moving map and the reveal's framebuffers that also write it, made
    // by the first frame that writes it.
    bool AllocateMovingMap();
    void ReleaseReveal();
    bool AllocateReliefPack();
    // changeThreshold is used only by a program that writes the change map.
    void RunInputSmoothing(const FieldFrame& frame, ffglqs::ShaderProgram& program, bool changeMap,
                           float changeThreshold, const ffglqs::ScreenQuad& quad, float cc);
    void RunReliefField(const FieldFrame& frame, PassPrograms& programs, const ffglqs::ScreenQuad& quad);
    void RunRevealHistory(const ffglqs::Plugin& params, const FieldFrame& frame, PassPrograms& programs,
                          const ffglqs::ScreenQuad& quad);

    gl::RenderTarget maskTarget_;
    gl::RenderTarget blurScratch_;
    gl::TargetPair maskPair_;
    gl::TargetPair motionPair_;
    // The physics and spring velocity pairs flip together on one index; the
    // physics pass draws into member i of both through physicsOutput_[i].
    gl::TargetPair physicsPair_;
    gl::TargetPair springPair_;
    gl::MultiTargetFramebuffer physicsOutput_[2];
    // Float: the flow window sums products of the flow terms, so they keep
    // full precision.
    gl::RenderTarget flowTerms_;
    gl::RenderTarget inertiaTarget_;
    ReliefPack relief_;
    gl::MultiTargetFramebuffer reliefOutput_;
    gl::TargetPair smoothedPair_;
    gl::TargetPair revealPair_;
    gl::RenderTarget changeMap_;
    // Member i of the smoothed pair with the change map.
    gl::MultiTargetFramebuffer smoothedWithChangeMap_[2];
    gl::RenderTarget movingMap_;
    // Member i of the reveal pair with the moving map.
    gl::MultiTargetFramebuffer revealWithMovingMap_[2];

    WarmUp maskSmoothingWarm_{2};
    WarmUp motionWarm_{0};
    WarmUp physicsWarm_{0};
    WarmUp inputSmoothingWarm_{2};
    WarmUp revealWarm_{2};

    Size2 fieldSize_;
    Size2 smoothedSize_;
    bool inputSmoothingActive_ = false;
    bool revealActive_ = false;
    bool motionActive_ = false;
    double lastHostTime_ = -1.0;
    float frameStep_ = kDefaultFrameStep;
    GLuint workingInput_ = 0;
    FieldsReport report_;
};

} // namespace fx
