// Variants of the effect program with the features compiled out that this
// frame's settings leave without effect. On a software rasteriser a switched
// off feature behind a uniform branch costs as much as a switched on one, and
// on a GPU the full program pays for it in registers.
//
// The full program, with every feature behind its uniform, draws every frame
// for which no variant is ready; a variant is compiled in the background
// where the driver offers parallel compilation, and otherwise at most once
// per frame. A variant and the full program give the same picture.
#pragma once

#include "plugin/Plugin.h"
#include "plugin/ShaderProgram.h"

#include <string>

namespace fx {

// A set bit compiles the feature out, or for kAtInputSize lets the program
// read at its own pixel unfiltered: each define stands ahead of the effect
// program's body. Every variant also leaves out the main wrapper's
// inline low-pass of the displacement (FX_OFF_INLINE_LOWPASS): the pipeline
// low-passes it at field size for every output, so the full program reads
// the low-passed field too, and every variant, the one with no feature off
// included, is a program of its own.
enum VariantFeature : unsigned {
    kOffInertia = 1u << 0,  // FX_OFF_INERTIA: Inertia is 0
    kOffRelief = 1u << 1,   // FX_OFF_RELIEF: Studio_3D is at most 0.001
    kOffReveal = 1u << 2,   // FX_OFF_REVEAL: no motion reveal
    kOffVolume = 1u << 3,   // FX_OFF_VOLUME: the effect's Volume_3D is at most 0.001
    kOffMixInput = 1u << 4, // FX_OFF_MIX_INPUT: the effect's Mix is 1, the input weighs nothing
    // FX_AT_INPUT_SIZE: the effect draws at the size of the input's picture,
    // so each of its pixels lies on a texel centre of the input and of the
    // reveal field, where an unfiltered read gives what the filter gives.
    kAtInputSize = 1u << 5,
};
inline constexpr unsigned kVariantCount = 1u << 6;

// What a program made of the effect's text draws: the effect's picture, or
// one of the two passes around a draw kept to the moving pixels (the motion
// reveal at full shows the input alone where the picture is still): the
// mark of the moving pixels in a depth buffer, and the output made of the
// effect's pixels where the picture moves and the input elsewhere. The two
// passes differ only by where they read (kAtInputSize).
enum class EffectRole { Picture, MarkMoving, StillComposite };

// The framework sections the effect program was assembled with.
struct VariantSwitches {
    bool genericInertia = false;
    bool make3D = false;
    bool motionReveal = false;
};

// The features this frame's parameter values leave without effect, by the
// same tests the shaders make (NaN as the bottom of a range).
unsigned OffFeatures(const ffglqs::Plugin& params, const VariantSwitches& switches);

// "#define FX_OFF_INLINE_LOWPASS 1\n", then "#define FX_OFF_RELIEF 1\n" and
// so on, one line per set bit; then the role's define, if any.
std::string VariantDefines(unsigned off, EffectRole role = EffectRole::Picture);

class EffectVariants {
public:
    // The texts a variant is built from: vertex text, and the fragment text
    // around the defines (header with parameter uniforms, then the body).
    void SetTexts(std::string vertex, std::string fragmentHead, std::string body);

    // Compiles one variant now (set-up). False when it does not compile.
    bool Build(unsigned off, EffectRole role = EffectRole::Picture);

    // The ready variant for this frame, or null: draw with the full program
    // (or, for the two passes, without them). Starts or advances the compile
    // of the wanted variant; one compile is in flight at a time, and a
    // variant that failed is not tried again.
    ffglqs::ShaderProgram* ForFrame(unsigned off, EffectRole role = EffectRole::Picture);

    void Release();

    const ffglqs::ShaderProgram& Variant(unsigned off, EffectRole role = EffectRole::Picture) const;

private:
    template <class Self>
    static auto& SlotOf(Self& self, unsigned off, EffectRole role)
    {
        const int atInputSize = (off & kAtInputSize) != 0 ? 1 : 0;
        if (role == EffectRole::MarkMoving)
            return self.markMoving_[atInputSize];
        if (role == EffectRole::StillComposite)
            return self.stillComposite_[atInputSize];
        return self.programs_[off % kVariantCount];
    }
    ffglqs::ShaderProgram& Slot(unsigned off, EffectRole role);
    bool Begin(unsigned off, EffectRole role);

    ffglqs::ShaderProgram programs_[kVariantCount];
    // The two passes, at the input's size or not.
    ffglqs::ShaderProgram markMoving_[2];
    ffglqs::ShaderProgram stillComposite_[2];
    std::string vertex_;
    std::string fragmentHead_;
    std::string body_;
    // The variant whose compile is in flight; null when none.
    ffglqs::ShaderProgram* pending_ = nullptr;
};

} // namespace fx
