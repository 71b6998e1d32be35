// The QarFX framework object, base of every effect of the family. An effect
// declares its own parameters in its constructor and then calls SetupEffect
// with its shader text; the framework adds its parameters, assembles the
// effect program and, once GL is ready, runs the analysis passes and draws
// the effect each frame.
#pragma once

#include "fx/AnalysisFields.h"
#include "fx/DebrisStage.h"
#include "fx/EchoRing.h"
#include "fx/EffectVariants.h"
#include "fx/FrameSizes.h"
#include "fx/FrameTiming.h"
#include "fx/MovingShare.h"
#include "fx/PassPrograms.h"
#include "fx/PassTimer.h"
#include "fx/PerformanceLog.h"
#include "fx/PrePass.h"
#include "gl/SharedTargets.h"
#include "fx/StateMemory.h"
#include "plugin/Effect.h"

#include <cstdint>
#include <memory>
#include <string>

namespace fx {

// How the last frame reached the host framebuffer.
enum class OutputPath { None, Direct, Scaled, Debris };

// What the last frame worked with, for tests and tools that cannot tell it
// from pixels.
struct FrameReport {
    Size2 field;
    float maxU = 0.0f;
    float maxV = 0.0f;
    float renderScale = 1.0f;
    Size2 renderSize;
    bool largeOutput = false;
    OutputPath path = OutputPath::None;
    float beatClock = 0.0f;
    // The features the effect program drew without (VariantFeature bits), or
    // kFullProgram.
    unsigned variant = kFullProgram;
    static constexpr unsigned kFullProgram = ~0u;
    // The effect was drawn on the moving pixels only (the motion reveal at
    // full), into the moving-pixel target.
    bool movingOnly = false;
};

class FXBase : public ffglqs::Effect {
public:
    // An effect hands in its debris layer; without one no frame has debris.
    explicit FXBase(std::unique_ptr<DebrisStage> debris = nullptr);
    // Makes no GL call: Clean must have run while the context was current.
    ~FXBase() override;

    FFResult Init() override;
    FFResult Render(const ProcessOpenGLStruct& frame) override;
    void Clean() override;

    // Effect hooks; the framework's own do nothing.
    // Right before the effect program's quad is drawn.
    virtual void OnBeforeDraw();
    // Right after it.
    virtual void OnAfterDraw();
    // Once per frame after the analysis passes, host viewport restored.
    virtual void OnFieldsReady();

    // Configuration, fixed after construction.
    std::int32_t DefaultDebrisMaterial() const { return defaultDebrisMaterial_; }
    std::int32_t DebrisStart() const { return debrisStart_; }
    bool MotionFieldOn() const { return switches_.motionField; }
    bool MotionRevealOn() const { return switches_.motionReveal; }
    bool GenericInertiaOn() const { return switches_.genericInertia; }
    bool StateOn() const { return stateOn_; }
    bool PreOn() const { return preOn_; }
    std::int32_t EchoCount() const { return echoCount_; }
    const std::string& PrePassText() const { return prePassText_; }
    const std::string& StateText() const { return stateText_; }

    // Frame state.
    const FrameReport& LastFrame() const { return report_; }
    const AnalysisFields& Fields() const { return fields_; }
    const BarCounter& Bars() const { return bars_; }
    Size2 ScaledSize() const { return scaledSize_; }
    const gl::SharedTarget* ScaledTarget() const { return scaledTarget_; }
    bool PlainCopyFailed() const { return passes_.Failed(Pass::PlainCopy); }
    const EchoRing& Echo() const { return echo_; }
    const PrePass& Pre() const { return pre_; }
    const StateMemory& State() const { return state_; }
    const EffectVariants& Variants() const { return variants_; }
    // The layer the effect handed in, or nullptr.
    const DebrisStage* Debris() const { return debris_.get(); }

    // For tests and benchmarks: off, every frame draws with the full program.
    void UseProgramVariants(bool on) { useVariants_ = on; }
    // For tests and benchmarks: off, the effect is drawn on every pixel even
    // where the motion reveal shows the input alone.
    // Wherever it may be taken, whatever share of the picture moves (on), or
    // never; by default only while it pays (see MovingShare).
    void UseMovingOnlyDraw(bool on)
    {
        useMovingOnly_ = on;
        movingOnlyByShare_ = false;
    }
    const gl::SharedTarget* MovingTarget() const { return movingTarget_; }

protected:
    // Calls an effect makes in its constructor before SetupEffect.
    // Ping-pong effect memory at `scale` of the render size, `iterations`
    // passes per frame.
    void EnableState(float scale = 1.0f, std::int32_t iterations = 1);
    // A reduced-size pre-pass at `scale`, limited to `pixelLimit` pixels, or
    // at a fixed size when both fixed sides are above 0.
    void EnablePre(float scale = 0.5f, double pixelLimit = 1036800.0, std::int32_t fixedWidth = 0,
                   std::int32_t fixedHeight = 0);
    // An echo ring of `count` (1..4) past frames at `scale`, captured every
    // `defaultDelay` seconds unless the effect has a Delay parameter.
    void EnableHistory(std::int32_t count, float scale = 0.5f, float defaultDelay = 0.1f);
    // The Material option a new instance starts with (its index in the list
    // hosts see: 0 "None", 1 "Auto", 2 "Fragment" ... 11 "Digital"; clamped
    // to it). Without this call debris starts off, at "None".
    void SetDebrisStart(std::int32_t materialOption);

    // Appends the framework parameters, sets the display names and assembles
    // the program texts. make3D offers Studio_3D; material (0..9) is the
    // debris material of "Auto"; maskVariant 1 keys by luma by default, 2
    // starts on the whole frame, anything else on the person by alpha.
    void SetupEffect(const char* shaderText, bool make3D, std::int32_t material, std::int32_t maskVariant);

    // Another fragment text for one framework pass; before GL set-up.
    void ReplacePassText(Pass pass, const char* fragmentText) { passes_.ReplaceText(pass, fragmentText); }

private:
    void AppendMotionParams();
    void AppendFrameworkParams(bool make3D, std::int32_t maskVariant);

    FFResult RenderFrame(const FFGLTextureStruct& input);
    // The debris settings ask for the layer (whether or not it can run).
    bool DebrisWanted() const;
    // Output path decision at the start of the main stage.
    OutputPath ChooseOutputPath(Size2 renderSize, Size2 outputSize, float renderScale);
    // off: the features this frame's settings leave without effect.
    void DrawEffect(const FieldFrame& frame, OutputPath path, unsigned off);
    // The effect's program with its inputs bound; offscreenSize: the size of
    // the debris or scaled picture it draws into, null on the direct path.
    void DrawEffectProgram(ffglqs::ShaderProgram& program, bool variant, const FieldFrame& frame,
                           const Size2* offscreenSize);
    // With the motion reveal at full, the still pixels show the input alone:
    // the passes that keep the effect's draw to the moving ones, when they
    // are ready and the moving-pixel target can be had.
    struct MovingOnlyPasses {
        ffglqs::ShaderProgram* mark = nullptr;
        ffglqs::ShaderProgram* composite = nullptr;
        // What the two read as the reveal field: the moving map for the
        // variants at the input's size, else the trail.
        GLuint revealField = 0;
    };
    // The settings and the variant ask for the moving-only draw; the frame's
    // path may still rule it out.
    bool MovingOnlyWanted(unsigned off) const;
    // The variants at the input's size read the moving map.
    bool MovingMapRead(unsigned off) const { return (off & kAtInputSize) != 0 && MovingOnlyWanted(off); }
    MovingOnlyPasses MovingOnlyFor(const FieldFrame& frame, OutputPath path, unsigned off);
    // Into the bound moving-pixel target: its depth cleared, then the moving
    // pixels marked.
    void MarkMovingPixels(const MovingOnlyPasses& passes, const FieldFrame& frame);
    // Into the picture's target: the effect's pixels where the picture
    // moves, the input where it is still.
    void CompositeMovingPixels(const MovingOnlyPasses& passes, const FieldFrame& frame);
    // The frame's program reads the relief field pack: the relief or the
    // volume lighting is on by the same settings that choose the variant, so
    // the full program and every variant find it written.
    bool ReliefPackRead(unsigned off) const
    {
        return (variantSwitches_.make3D && (off & kOffRelief) == 0) || (volumeLighting_ && (off & kOffVolume) == 0);
    }
    void BlitScaled(const FieldFrame& frame);
    bool PrepareDebris(Size2 renderSize, Size2 outputSize);
    // The debris stage: pieces advance and the render pass draws the frame.
    void RunDebris(const FieldFrame& frame);

    // Stage timing marks and the performance log's frame calls; a flag test
    // and a clock read while the diagnostics are off.
    void MarkStage(int stage) { ProcessPassTimer().MarkStage(stage); }
    void BeginFrameTiming() { perfLog_.FrameStart(ProcessPerfLogSwitch()); }
    void EndFrameTiming(std::int32_t width, std::int32_t height, float renderScale)
    {
        ProcessPassTimer().Report();
        perfLog_.FrameEnd(ProcessPerfLogSwitch(), width, height, renderScale);
    }

    std::int32_t defaultDebrisMaterial_ = 0;
    std::int32_t debrisStart_ = 0;
    FieldSwitches switches_;
    VariantSwitches variantSwitches_;
    EffectVariants variants_;
    bool useVariants_ = true;
    bool useMovingOnly_ = true;
    bool movingOnlyByShare_ = true;
    MovingShare movingShare_;
    // The effect text lights by volume (vol3D).
    bool volumeLighting_ = false;
    // The effect's text or the prelude may discard: its draw into a shared
    // target may leave pixels of another instance's picture, so the target
    // is cleared first.
    bool mayDiscard_ = true;
    // Set at Init: the effect program or effect memory reads the motion field.
    bool motionReadByEffect_ = true;
    bool stateOn_ = false;

    // Effect memory settings.
    std::int32_t echoCount_ = 0;
    float echoScale_ = 0.5f;
    float echoDefaultDelay_ = 0.1f;
    bool preOn_ = false;
    float preScale_ = 0.5f;
    double prePixelLimit_ = 1036800.0;
    Size2 preFixedSize_;
    std::string prePassText_;
    float stateScale_ = 1.0f;
    std::int32_t stateIterations_ = 1;
    std::string stateText_;
    ffglqs::ShaderProgram preProgram_;
    ffglqs::ShaderProgram stateProgram_;
    EchoRing echo_;
    PrePass pre_;
    StateMemory state_;

    PassPrograms passes_;
    AnalysisFields fields_;
    gl::SharedTarget* scaledTarget_ = nullptr;
    Size2 scaledSize_;
    // The effect drawn on its moving pixels only, with the depth buffer that
    // marks them; shared with the other instances of the context, since it
    // is written and read within the frame, but never the picture target
    // it is composited into.
    gl::SharedTarget* movingTarget_ = nullptr;
    BarCounter bars_;
    FrameReport report_;
    std::unique_ptr<DebrisStage> debris_;
    PerformanceLog perfLog_;
};

} // namespace fx
