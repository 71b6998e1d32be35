// What the framework hands the effect program, each name defined once: the
// samplers with their texture units, which the main stage, the effect memory
// passes, the pre-pass and the echo ring bind through these records, and the
// uniforms more than one stage sets.
#pragma once

#include "gl/GlScopes.h"
#include "gl/PassDraw.h"
#include "plugin/ShaderProgram.h"

#include <optional>

namespace fx {

struct EffectSampler {
    GLuint unit;
    const char* name;

    gl::PassInput With(GLuint texture) const { return gl::PassInput{unit, texture, name}; }
};

inline constexpr EffectSampler kInputSampler{0, "inputTexture"};
inline constexpr EffectSampler kMaskFieldSampler{1, "maskField"};
inline constexpr EffectSampler kMotionFieldSampler{3, "motionField"};
inline constexpr EffectSampler kPreSampler{4, "preTex"};
inline constexpr EffectSampler kPhysFieldSampler{5, "physField"};
// The relief field pack.
inline constexpr EffectSampler kReliefSlopesSampler{2, "reliefSlopes"};
inline constexpr EffectSampler kVolumeSlopesSampler{7, "volumeSlopes"};
inline constexpr EffectSampler kReliefRimTapsSampler{13, "reliefRimTaps"};
inline constexpr EffectSampler kRevealFieldSampler{6, "revealField"};
inline constexpr EffectSampler kStateSampler{8, "stateTex"};
// The echo ring's samplers take the units from here on, one per slot.
inline constexpr GLuint kFirstEchoUnit = 9;
inline constexpr EffectSampler kInertiaFieldSampler{15, "inertiaField"};
// Read by the last pass of a draw kept to the moving pixels, not by the effect.
inline constexpr EffectSampler kMovingPictureSampler{14, "fxMovingPicture"};

inline constexpr const char* kMaxUvUniform = "maxUV";
inline constexpr const char* kFieldTexelUniform = "fieldTexel";
inline constexpr const char* kResolutionUniform = "resolution";
inline constexpr const char* kBeatClockUniform = "beatClock";
inline constexpr const char* kRimDriftUniform = "fxRimDrift";
inline constexpr const char* kPreTexelUniform = "preTexel";
inline constexpr const char* kStateTexelUniform = "stateTexel";
inline constexpr const char* kStateDtUniform = "stateDt";

// A texture on a sampler's unit for the scope, and the bound program's
// sampler pointed at that unit.
class ScopedSampler {
public:
    ScopedSampler(ffglqs::ShaderProgram& program, const EffectSampler& sampler, GLuint texture)
        : binding_(sampler.unit, texture)
    {
        program.SetInt(sampler.name, static_cast<int>(sampler.unit));
    }

private:
    gl::ScopedTextureBinding binding_;
};

// The relief field pack's textures; all 0 for an effect without the pack.
struct ReliefPackTextures {
    GLuint slopes = 0;
    GLuint volume = 0;
    GLuint rimTaps = 0;
};

// The relief field pack on its samplers for the scope, when there is one.
class ScopedReliefPack {
public:
    ScopedReliefPack(ffglqs::ShaderProgram& program, const ReliefPackTextures& pack)
    {
        if (pack.slopes == 0) {
            return;
        }
        bound_[0].emplace(program, kReliefSlopesSampler, pack.slopes);
        bound_[1].emplace(program, kVolumeSlopesSampler, pack.volume);
        bound_[2].emplace(program, kReliefRimTapsSampler, pack.rimTaps);
    }

private:
    std::optional<ScopedSampler> bound_[3];
};

} // namespace fx
