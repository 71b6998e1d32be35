// The parameters the framework's code reads, each defined once: its name, the
// range its value is held in where it reaches arithmetic that must stay
// finite, and the fallback an effect without the parameter gets. Fallbacks
// are not always the defaults an effect is offered (SetupEffect adds the
// parameters with those): an effect without Debris throws nothing.
#pragma once

namespace fx {

struct FrameworkParam {
    const char* name;
    float fallback;
    float lo;
    float hi;
};

inline constexpr FrameworkParam kStudio3DParam{"Studio_3D", 0.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kDebrisParam{"Debris", 0.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kCollideParam{"Collide", 1.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kGroundParam{"Ground", 1.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMaterialParam{"Material", 0.0f, 0.0f, 11.0f};
inline constexpr FrameworkParam kEdgeSmoothParam{"Edge_Smooth", 0.8f, 0.0f, 1.0f};
inline constexpr FrameworkParam kInertiaParam{"Inertia", 1.0f, 0.0f, 2.0f};
inline constexpr FrameworkParam kScopeParam{"Scope", 1.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMaskSourceParam{"Mask_Source", 0.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kLumaKeyParam{"Luma_Key", 0.12f, 0.0f, 1.0f};
inline constexpr FrameworkParam kRenderScaleParam{"Render_Scale", 0.0f, 0.0f, 3.0f};
inline constexpr FrameworkParam kMotionModeParam{"Motion_Mode", 0.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMotionParam{"Motion", 1.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMotionSensParam{"Motion_Sens", 0.6f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMotionDecayParam{"Motion_Decay", 0.92f, 0.0f, 0.99f};
// The motion field pass was tuned around fallbacks of its own.
inline constexpr FrameworkParam kMotionFieldSensParam{"Motion_Sens", 0.5f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMotionFieldDecayParam{"Motion_Decay", 0.9f, 0.0f, 0.99f};

// The effect's own parameters that decide a program variant.
inline constexpr FrameworkParam kVolume3DParam{"Volume_3D", 0.0f, 0.0f, 1.0f};
inline constexpr FrameworkParam kMixParam{"Mix", 1.0f, 0.0f, 1.0f};

} // namespace fx
