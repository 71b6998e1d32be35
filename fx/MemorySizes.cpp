#include "fx/MemorySizes.h"

#include <algorithm>
#include <cmath>

namespace fx {
namespace {

// Both sides shrunk by the same factor so the pixel count fits the budget,
// truncated, each at least 8.
Size2 FitPixelBudget(std::int32_t w, std::int32_t h, double budget)
{
    const double ratio = static_cast<double>(w) * static_cast<double>(h) / budget;
    if (ratio <= 1.0) {
        return Size2{w, h};
    }
    const double k = 1.0 / std::sqrt(ratio);
    const auto fw = static_cast<std::int32_t>(static_cast<double>(w) * k);
    const auto fh = static_cast<std::int32_t>(static_cast<double>(h) * k);
    return Size2{std::max(8, fw), std::max(8, fh)};
}

// std::round rounds half away from zero.
std::int32_t RoundAtLeast8(float x)
{
    return std::max(8, static_cast<std::int32_t>(std::round(x)));
}

} // namespace

Size2 CappedMemorySize(std::int32_t viewportWidth, std::int32_t viewportHeight, float scale)
{
    const std::int32_t w = RoundAtLeast8(static_cast<float>(viewportWidth) * scale);
    const std::int32_t h = RoundAtLeast8(static_cast<float>(viewportHeight) * scale);
    return FitPixelBudget(w, h, 2073600.0);
}

std::int32_t UnclampedRenderHeight(std::int32_t viewportHeight, float renderScale)
{
    return static_cast<std::int32_t>(std::round(static_cast<float>(viewportHeight) * renderScale));
}

Size2 PrePassSize(Size2 renderSize, std::int32_t unclampedRenderHeight, float preScale, double pixelLimit,
                  Size2 fixedSize)
{
    if (fixedSize.width > 0) {
        return fixedSize;
    }
    const auto renderWidth = static_cast<float>(renderSize.width);
    const auto renderHeight = static_cast<float>(renderSize.height);
    float f = preScale;
    float ph = renderHeight * f;
    if (unclampedRenderHeight > 720) {
        if (ph < 720.0f) {
            f = 720.0f / renderHeight;
            ph = renderHeight * f;
        }
    } else if (ph < renderHeight) {
        f = 1.0f;
        ph = renderHeight;
    }
    const std::int32_t w = RoundAtLeast8(f * renderWidth);
    const std::int32_t h = RoundAtLeast8(ph);
    return FitPixelBudget(w, h, std::max(4096.0, pixelLimit));
}

float EchoDelay(bool haveDelayParam, float delayParam, float defaultDelay)
{
    if (!haveDelayParam) {
        return defaultDelay;
    }
    return delayParam > 0.02f ? delayParam : 0.02f;
}

EchoCapture DecideEchoCapture(bool ringFresh, double lastCaptureTime, double now, float delay)
{
    const double elapsed = lastCaptureTime < 0.0 ? 1e9 : now - lastCaptureTime;
    if (ringFresh || lastCaptureTime < 0.0 || elapsed < 0.0 || elapsed > 1.5) {
        return EchoCapture::Forced;
    }
    // The delay is a float: in double, a frame exactly one delay later (1.1 -
    // 1.0 against 0.1f) would fall short by the float's rounding and wait a
    // frame more.
    return static_cast<float>(elapsed) < delay ? EchoCapture::None : EchoCapture::Regular;
}

std::int32_t EchoSlot(std::int32_t ringIndex, std::int32_t echoCount, std::int32_t i)
{
    // C++ % truncates toward zero; adding the count once makes it a modulo.
    const std::int32_t back = ringIndex - 1 - std::min(i, echoCount - 1);
    return (back % echoCount + echoCount) % echoCount;
}

StateStep DecideStateStep(bool pairFresh, double lastStateTime, double now)
{
    const double d = now - lastStateTime;
    if (lastStateTime < 0.0 || d < 0.0 || d > 1.0 || pairFresh) {
        return StateStep{1.0f / 60.0f, true};
    }
    if (d < 1.0 / 240.0) {
        return StateStep{0.004166667f, false};
    }
    if (d > 1.0 / 15.0) {
        return StateStep{0.06666667f, false};
    }
    return StateStep{static_cast<float>(d), false};
}

} // namespace fx
