// Sizes every frame works with, derived from the plugin viewport, the input
// texture and the render scale setting. Pure arithmetic, no GL.
#pragma once

#include <cstdint>

namespace fx {

// Every analysis field is this many texels wide, whatever the output size.
inline constexpr std::int32_t kFieldWidth = 480;

struct Size2 {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline constexpr std::int32_t kMaxFieldHeight = 65536;

// 480 wide with the plugin viewport's aspect, never below 16 high nor above
// kMaxFieldHeight; a zero side counts as 1.
std::int32_t FieldHeight(std::uint32_t viewportWidth, std::uint32_t viewportHeight);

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
