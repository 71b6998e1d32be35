// The `hist` stage: up to four past input pictures, captured at an interval
// and shown to the effect as echoTex0..echoTex3, newest first, with their ages.
#pragma once

#include "fx/MemoryFrame.h"
#include "fx/MemorySizes.h"
#include "gl/RenderTarget.h"
#include "gl/GlScopes.h"
#include "plugin/Plugin.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <cstdint>
#include <optional>

namespace fx {

struct EchoSettings {
    std::int32_t count = 0; // 1..4 slots in use
    float scale = 0.5f;     // of the saved viewport
    float defaultDelay = 0.1f;
};

class EchoRing {
public:
    // Makes the slots when the size changed or they are missing, then
    // captures the working input with the input copy program when it is due.
    // Ends with the saved viewport current.
    void Run(const ffglqs::Plugin& params, const EchoSettings& settings, const MemoryFrame& m,
             ffglqs::ShaderProgram& inputCopy, const ffglqs::ScreenQuad& quad);

    // Units 9..12 of the bound effect program, newest first, with echoAge and
    // echoCount; nothing when the ring is not usable. Unbound when `units`
    // goes out of scope.
    void BindForMain(ffglqs::ShaderProgram& program, std::int32_t count, double now,
                     std::optional<gl::ScopedTextureBinding> (&units)[kEchoSlots]) const;

    // Releases the slots; the next frame starts over with a forced capture.
    void Release();

    Size2 Size() const { return size_; }
    std::int32_t RingIndex() const { return ringIndex_; }
    double LastCaptureTime() const { return lastCapture_; }
    const gl::RenderTarget& Slot(std::int32_t i) const { return slots_[i]; }
    double CaptureTime(std::int32_t i) const { return captureTimes_[i]; }
    EchoCapture LastDecision() const { return lastDecision_; }

private:
    bool Allocate(Size2 size, std::int32_t count);
    void Capture(const gl::RenderTarget& slot, const MemoryFrame& m, ffglqs::ShaderProgram& inputCopy,
                 const ffglqs::ScreenQuad& quad);

    gl::RenderTarget slots_[kEchoSlots];
    Size2 size_;
    std::int32_t ringIndex_ = 0;
    double lastCapture_ = -1.0;
    double captureTimes_[kEchoSlots] = {};
    bool fresh_ = false;
    EchoCapture lastDecision_ = EchoCapture::None;
};

} // namespace fx
