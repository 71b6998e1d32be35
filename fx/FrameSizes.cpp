/*
 * Derives a frame's sizes and keeps no state between calls. The analysis field depends on the
 * viewport alone, so the render scale never changes it. The output sizes build on each other:
 * RenderScale picks a factor, RenderSize applies it to both sides and IsLargeOutput judges the
 * result.
 */
#include "fx/FrameSizes.h"

#include <algorithm>
#include <cmath>

namespace fx {

Size2 FieldSize(std::uint32_t viewportWidth, std::uint32_t viewportHeight)
{
    const double w = std::max<double>(viewportWidth, 1.0);
    const double h = std::max<double>(viewportHeight, 1.0);
    constexpr double kMinSide = kMinFieldSide;
    // std::round rounds half away from zero.
    const double height = std::round(static_cast<double>(kFieldWidth) * h / w);
    // Compared as a double before the cast, since a very narrow viewport can give a height beyond
    // 32 bits. 1920 x 1080 gives 270 and passes; 36 x 1080 gives 14400 and becomes 16 x 480 below.
    if (height <= static_cast<double>(kMaxFieldHeight)) {
        return Size2{kFieldWidth, static_cast<std::int32_t>(std::max(kMinSide, height))};
    }
    // A strip: the field of the same viewport lying down, turned upright.
    const double width = std::round(static_cast<double>(kFieldWidth) * w / h);
    return Size2{static_cast<std::int32_t>(std::max(kMinSide, width)), kFieldWidth};
}

void MaxUV(std::uint32_t width, std::uint32_t height, std::uint32_t hardwareWidth, std::uint32_t hardwareHeight,
           float& maxU, float& maxV)
{
    maxU = static_cast<float>(width) / static_cast<float>(hardwareWidth);
    maxV = static_cast<float>(height) / static_cast<float>(hardwareHeight);
}

float AutomaticRenderScale(std::int32_t viewportWidth, std::int32_t viewportHeight)
{
    const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
    // Also keeps a zero area out of the division.
    if (pixels <= 1.0) {
        return 1.0f;
    }
    // A root, because the factor applies to both sides: 7680 x 4320 has four times the pixels, so
    // s is 0.5.
    const double s = std::sqrt(8294400.0 / pixels);
    return s < 0.92 ? static_cast<float>(s) : 1.0f;
}

float RenderScale(bool haveSetting, float setting, std::int32_t viewportWidth, std::int32_t viewportHeight)
{
    if (haveSetting) {
        switch (static_cast<long>(std::lround(setting))) {
        case 1: return 1.0f;
        case 2: return 0.75f;
        case 3: return 0.5f;
        default: break;
        }
    }
    return AutomaticRenderScale(viewportWidth, viewportHeight);
}

Size2 RenderSize(std::int32_t viewportWidth, std::int32_t viewportHeight, float scale)
{
    const float w = std::round(static_cast<float>(viewportWidth) * scale);
    const float h = std::round(static_cast<float>(viewportHeight) * scale);
    return Size2{std::max(16, static_cast<std::int32_t>(w)), std::max(16, static_cast<std::int32_t>(h))};
}

bool IsLargeOutput(bool genericInertia, Size2 renderSize)
{
    // Doubles keep the product from overflowing 32 bits.
    return genericInertia && static_cast<double>(renderSize.width) * static_cast<double>(renderSize.height) > 4000000.0;
}

} // namespace fx
