// The pure rules of the effect memory stages: target sizes, the echo ring's
// capture timing and slot order, and the state pair's time step. No GL.
#pragma once

#include "fx/FrameSizes.h"

#include <cstdint>

namespace fx {

// The echo ring has four slots; an effect uses the first 1..4.
inline constexpr std::int32_t kEchoSlots = 4;

// Echo ring and state pair: the viewport at `scale`, at least 8 a side, then
// brought down to the pixel count of 1920 x 1080 when larger.
Size2 CappedMemorySize(std::int32_t viewportWidth, std::int32_t viewportHeight, float scale);

// The render height before its floor of 16, as the pre-pass compares it.
std::int32_t UnclampedRenderHeight(std::int32_t viewportHeight, float renderScale);

// The pre-pass size: never below 720 lines on outputs above 720 lines, not
// reduced at all on smaller ones, then brought down to the pixel limit (at
// least 4096). A fixed size with a width above 0 replaces the result.
Size2 PrePassSize(Size2 renderSize, std::int32_t unclampedRenderHeight, float preScale, double pixelLimit,
                  Size2 fixedSize);

// Seconds between captures: an effect's Delay parameter is raised to 0.02 so
// a zero cannot capture every frame; the default delay is taken as it is.
float EchoDelay(bool haveDelayParam, float delayParam, float defaultDelay);

enum class EchoCapture { None, Regular, Forced };

// A fresh ring, no earlier capture, a clock that went backwards or a pause of
// more than 1.5 s refills every slot; otherwise one slot is written once the
// delay has passed since the last capture.
EchoCapture DecideEchoCapture(bool ringFresh, double lastCaptureTime, double now, float delay);

// The slot shown as echo i (0 newest): the ring index is the next slot to be
// written, and indices past the echo count repeat the oldest slot.
std::int32_t EchoSlot(std::int32_t ringIndex, std::int32_t echoCount, std::int32_t i);

struct StateStep {
    float dt = 1.0f / 60.0f;
    // The pair is cleared before this frame's passes.
    bool reset = false;
};

// No earlier frame, a clock that went backwards, a gap above 1 s or a newly
// made pair starts the memory over with a step of 1/60; otherwise the step is
// the time since the last frame clamped to 1/240..1/15.
StateStep DecideStateStep(bool pairFresh, double lastStateTime, double now);

} // namespace fx
