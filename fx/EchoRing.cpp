/*
 * Keeps a ring of past input pictures and hands them to the effect program with their ages. Each
 * frame Run sizes the ring, decides from the host time and the delay whether a capture is due, and
 * draws the working input into one slot, or into every slot in use for a forced capture.
 * BindForMain then reads the same slots, times and ring index, so it belongs after Run in a frame.
 */
#include "fx/EchoRing.h"

#include "gl/PassDraw.h"

namespace fx {
namespace {

const char* const kEchoSamplers[kEchoSlots] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

} // namespace

bool EchoRing::Allocate(Size2 size, std::int32_t count)
{
    for (gl::RenderTarget& slot : slots_) {
        slot.Release();
    }
    bool ok = true;
    for (std::int32_t i = 0; i < count && ok; ++i) {
        ok = slots_[i].Create(size.width, size.height, GL_RGBA8);
    }
    // A failed slot leaves the size at zero, which makes Run skip capturing and BindForMain bind
    // nothing.
    size_ = ok ? size : Size2{};
    fresh_ = true;
    return ok;
}

void EchoRing::Run(const ffglqs::Plugin& params, const EchoSettings& settings, const MemoryFrame& m,
                   ffglqs::ShaderProgram& inputCopy, const ffglqs::ScreenQuad& quad)
{
    const FieldFrame& f = *m.field;
    const Size2 size = CappedMemorySize(f.viewport[2], f.viewport[3], settings.scale);
    if (size.width != size_.width || size.height != size_.height || !slots_[0].Exists()) {
        // A new ring is fresh: its first capture fills every slot.
        Allocate(size, settings.count);
    }

    const auto delayParam = params.FindParam("Delay");
    const float delay =
        EchoDelay(delayParam != nullptr, delayParam ? delayParam->SafeValue() : 0.0f, settings.defaultDelay);
    const double now = f.hostTime;
    lastDecision_ = DecideEchoCapture(fresh_, lastCapture_, now, delay);
    if (size_.width == 0 || lastDecision_ == EchoCapture::None) {
        return;
    }

    if (lastDecision_ == EchoCapture::Forced) {
        for (std::int32_t i = 0; i < settings.count; ++i) {
            Capture(slots_[i], m, inputCopy, quad);
            captureTimes_[i] = now;
        }
        // Every slot now holds the same picture and time, so the next regular capture may start at
        // slot 0.
        ringIndex_ = 0;
        fresh_ = false;
    } else {
        Capture(slots_[ringIndex_], m, inputCopy, quad);
        captureTimes_[ringIndex_] = now;
        // The index names the next slot to overwrite, which is the oldest: with a count of 3 it
        // goes 0, 1, 2, 0.
        ringIndex_ = (ringIndex_ + 1) % settings.count;
    }
    lastCapture_ = now;
    glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
}

void EchoRing::Capture(const gl::RenderTarget& slot, const MemoryFrame& m, ffglqs::ShaderProgram& inputCopy,
                       const ffglqs::ScreenQuad& quad)
{
    const FieldFrame& f = *m.field;
    gl::DrawPass(slot, f.host, inputCopy, quad, {kInputSampler.With(m.workingInput)},
             [&](ffglqs::ShaderProgram& p) { p.SetVec2("maxUV", f.maxU, f.maxV); });
}

void EchoRing::BindForMain(ffglqs::ShaderProgram& program, std::int32_t count, double now,
                           std::optional<gl::ScopedTextureBinding> (&units)[kEchoSlots]) const
{
    if (count <= 0 || size_.width <= 0) {
        return;
    }
    float age[kEchoSlots] = {};
    // All four samplers get a texture even when count is smaller; EchoSlot maps each position to a
    // slot.
    for (std::int32_t i = 0; i < kEchoSlots; ++i) {
        const std::int32_t slot = EchoSlot(ringIndex_, count, i);
        const GLuint unit = kFirstEchoUnit + static_cast<GLuint>(i);
        units[i].emplace(unit, slots_[slot].colourTexture);
        program.SetInt(kEchoSamplers[i], static_cast<int>(unit));
        // A host clock that jumps back gives age 0: now 1.0 with a capture at 4.75 is not passed
        // on as -3.75.
        const double a = now - captureTimes_[slot];
        age[i] = a > 0.0 ? static_cast<float>(a) : 0.0f;
    }
    program.SetVec4("echoAge", age[0], age[1], age[2], age[3]);
    program.SetInt("echoCount", count);
}

void EchoRing::Release()
{
    for (gl::RenderTarget& slot : slots_) {
        slot.Release();
    }
    size_ = Size2{};
    ringIndex_ = 0;
    lastCapture_ = -1.0;
}

} // namespace fx
