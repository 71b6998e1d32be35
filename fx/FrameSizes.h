// Sizes every frame works with, derived from the plugin viewport, the input
// texture and the render scale setting. Pure arithmetic, no GL.
#pragma once

#include <cstdint>

namespace fx {

// Every analysis field is this many texels wide, unless the viewport is a
// tall strip (below).
inline constexpr std::int32_t kFieldWidth = 480;

// The tallest field that stays 480 wide: what 480 across gives a 1080 x 2560
// screen (21:9 turned on its side, the tallest portrait screen in ordinary
// use). Every landscape size and every portrait up to that keep their field;
// 9:16 (1080 x 1920: 480 x 853), 9:19.5 phones (1040) and 9:21 (1120) among
// them.
//
// A taller viewport is a strip (an LED column, 36 x 1080). A field costs
// per texel and the output per pixel, so a 480-wide field thirty times its
// height would cost a strip many times what the same strip lying down costs.
// A strip gets instead the field of that same viewport lying down, turned
// upright: 480 along its length, the aspect kept across, at least 16. No
// single bound on the long side can do both: one that keeps 1080 x 1920's
// 853 rows still gives 36 x 1080 a field three times the texels of its
// lying-down twin's.
inline constexpr std::int32_t kMaxFieldHeight = 1138;
inline constexpr std::int32_t kMinFieldSide = 16;

struct Size2 {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// 480 wide with the plugin viewport's aspect, at least kMinFieldSide high;
// where that would pass kMaxFieldHeight, 480 high with the aspect kept, at
// least kMinFieldSide wide. A zero side counts as 1.
Size2 FieldSize(std::uint32_t viewportWidth, std::uint32_t viewportHeight);

// The used part of a possibly padded input texture, per axis.
void MaxUV(std::uint32_t width, std::uint32_t height, std::uint32_t hardwareWidth, std::uint32_t hardwareHeight,
           float& maxU, float& maxV);

// Outputs above the pixel count of 3840 x 2160 render with that pixel count;
// everything up to about 9.8 million pixels renders at full size.
float AutomaticRenderScale(std::int32_t viewportWidth, std::int32_t viewportHeight);

// From the Render_Scale option value ("Auto", "Full", "75%", "50%"); any
// other value, or an absent parameter, selects the automatic rule.
float RenderScale(bool haveSetting, float setting, std::int32_t viewportWidth, std::int32_t viewportHeight);

// Each side scaled and rounded half away from zero, at least 16.
Size2 RenderSize(std::int32_t viewportWidth, std::int32_t viewportHeight, float scale);

// Large enough that the inertia field is low-passed once at field size
// instead of nine taps per output pixel.
bool IsLargeOutput(bool genericInertia, Size2 renderSize);

} // namespace fx
