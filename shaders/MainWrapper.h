#pragma once

#include "shaders/JoinedText.h"
#include "shaders/RevealWeight.h"

// The framework's side of every effect program: the declarations placed
// ahead of the common prelude, and the `main` that runs the effect (renamed
// `fxMainQar`) at a displaced coordinate, lays relief and motion reveal
// over its colour and ends with the output guard. The sections are switched
// by FX_GENERIC_INERTIA, FX_MAKE_3D and FX_MOTION_REVEAL, each defined as 1
// or 0 ahead of this text; a program variant drops a section whose settings
// leave it without effect by defining FX_OFF_INERTIA, FX_OFF_RELIEF or
// FX_OFF_REVEAL, and the inline low-pass of the displacement, which the
// framework's pipeline never asks for, by defining FX_OFF_INLINE_LOWPASS. A
// variant drawn at the input picture's size defines FX_AT_INPUT_SIZE and
// reads the reveal's input and field at its own texel, unfiltered. With
// FX_MARK_MOVING or FX_STILL_COMPOSITE defined the text is one of the two
// passes that keep the effect's draw to the moving pixels when the motion
// reveal shows the input alone elsewhere. An effect text that draws numbers for inspection
// rather than a picture defines FX_RAW_OUTPUT to keep them unclamped; no
// effect shown to a host does.

namespace shaders {

// fxUV is where the effect samples: every i_uv of the effect's text reads it,
// and it follows the body under inertia. fxScreenUV (the same as fxUV0) is
// the fragment's own, undisplaced input-texture coordinate, for what must
// stay fixed on the screen: scan lines, grids, frames, text.
inline constexpr const char* kWrapperDeclarations =
    "\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "#define fxScreenUV fxUV0\n"
    "uniform sampler2D revealField;\n"
    "uniform sampler2D inertiaField;\n"
    "uniform float fxInertiaPre;\n";

inline constexpr const char* kMainWrapperRevealOpening = "\n#if FX_MOTION_REVEAL\n";

inline constexpr const char* kMainWrapperBody = R"GLSL(
// The motion reveal's weight of the effect at this pixel (Motion aside), and
// the input it shows in the effect's place. One text for the main and for
// the two passes that leave the still pixels out of the effect's draw.
float fxRevealMoving() {
#ifdef FX_AT_INPUT_SIZE
    // The input and the reveal field (the smoothed input's size) have one
    // texel per pixel here, centred on it.
#if defined(FX_MARK_MOVING) || defined(FX_STILL_COMPOSITE)
    // These two passes are given the reveal history's moving map instead of
    // the trail: 1 where fxRevealWeight of the trail is above 0, else 0.
    return texelFetch(revealField, ivec2(i_uv * vec2(textureSize(inputTexture, 0))), 0).r;
#else
    return fxRevealWeight(texelFetch(revealField, ivec2(i_uv * vec2(textureSize(inputTexture, 0))), 0).r);
#endif
#else
    return fxRevealWeight(texture(revealField, i_uv).r);
#endif
}

vec4 fxRevealInput() {
#ifdef FX_AT_INPUT_SIZE
    return texelFetch(inputTexture, ivec2(i_uv * vec2(textureSize(inputTexture, 0))), 0);
#else
    return srcPM(i_uv / maxUV);
#endif
}
#endif

#if defined(FX_MARK_MOVING) || defined(FX_STILL_COMPOSITE)
// With Motion at 1 a still pixel shows the input alone. The first pass marks
// the moving pixels in the depth buffer of the effect's own target, so the
// effect is drawn only there; the second gives each pixel of the output the
// effect's pixel where it moves and the input, as the main below ends it,
// where it is still.
uniform sampler2D fxMovingPicture;

void main() {
#ifdef FX_MARK_MOVING
    if (!(fxRevealMoving() > 0.0)) discard;
    fragColor = vec4(0.0);
#else
    if (fxRevealMoving() > 0.0) {
        fragColor = texelFetch(fxMovingPicture, ivec2(gl_FragCoord.xy), 0);
    } else {
#ifdef FX_RAW_OUTPUT
        fragColor = fxRevealInput();
#else
        fragColor = safePM(fxRevealInput());
#endif
    }
#endif
}
#else
void main() {
    vec2 uv0 = i_uv / maxUV;
    fxUV = i_uv;
    fxUV0 = i_uv;
    // Inertia, Studio_3D and Motion are used within their ranges, NaN as 0:
    // a host may send any float.

#if FX_GENERIC_INERTIA && !defined(FX_OFF_INERTIA)
    float fxInertia = fxInRange(Inertia, 0.0, 2.0);
    if (fxInertia > 0.0) {
        vec2 Dm;
#ifdef FX_OFF_INLINE_LOWPASS
        Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
#else
        if (fxInertiaPre > 0.5) {
            Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
        } else {
            // Nine taps on a golden-angle disc, round on screen; the centre
            // counts twice. Same filter as the inertia low-pass pass.
            float aspYX = resolution.y / max(resolution.x, 1.0);
            vec2 sum = vec2(0.0);
            for (int k = 0; k < 9; ++k) {
                float a = 2.39996 * float(k);
                float r = k == 0 ? 0.0 : 0.04 * sqrt(float(k) / 8.0);
                vec2 o = vec2(cos(a) * r * aspYX, sin(a) * r);
                sum += (k == 0 ? 2.0 : 1.0) * inertiaD(uv0 + o);
            }
            Dm = sum / 10.0;
        }
#endif
        float dl = length(Dm);
        if (dl > 0.02) Dm *= 0.02 / dl;
        // A body at rest shows no micro-jitter.
        Dm *= smoothstep(0.0015, 0.005, dl);
        fxUV = i_uv - Dm * fxInertia * maxUV;
    }
#endif

    fxMainQar();

#if FX_MAKE_3D && !defined(FX_OFF_RELIEF)
    float fxStudio = fxInRange(Studio_3D, 0.0, 1.0);
    if (fxStudio > 0.001) {
        fragColor = make3DPM(fragColor, uv0, fxStudio * 0.9, fxStudio * 0.6, fxStudio * 0.7);
    }
#endif

#if FX_MOTION_REVEAL && !defined(FX_OFF_REVEAL)
    float fxMotion = fxInRange(Motion, 0.0, 1.0);
    if (Motion_Mode > 0.5 && fxMotion > 0.001) {
        fragColor = mix(fxRevealInput(), fragColor, mix(1.0, fxRevealMoving(), fxMotion));
    }
#endif

#ifndef FX_RAW_OUTPUT
    // The relief's rim tint and saturation push can carry a channel above
    // alpha at soft edges, which hosts show as bright fringes.
    fragColor = safePM(fragColor);
#endif
}
#endif
)GLSL";

inline constexpr const char* kMainWrapperParts[] = {kMainWrapperRevealOpening, kRevealWeightText, kMainWrapperBody};
inline constexpr auto kMainWrapperJoined = JoinTexts<JoinedSize(kMainWrapperParts)>(kMainWrapperParts);
inline constexpr const char* kMainWrapper = kMainWrapperJoined.text;

}  // namespace shaders
