// The debris layer as the frame pipeline drives it. The layer itself sits
// above the framework (debris/); an effect hands its layer to FXBase, and an
// effect without one draws every frame without debris.
#pragma once

#include "gl/FramebufferBindingScope.h"
#include "gl/RenderTarget.h"
#include "plugin/ScreenQuad.h"

#include <cstdint>

namespace fx {

// Everything one debris frame reads from the pipeline.
struct DebrisFrame {
    GLuint physicsField = 0;
    GLuint maskField = 0;
    GLuint motionField = 0; // the mask field when there is no motion field
    bool useMotion = false;
    float dt = 1.0f / 60.0f;
    float amount = 0.0f;   // Debris
    float material = 0.0f; // Material option value
    std::int32_t defaultRow = 0;
    float inertia = 1.0f;
    float collide = 1.0f;
    float ground = 1.0f;
    // The host's framebuffers and viewport; the render pass draws there.
    gl::FramebufferBindings host;
    GLint viewport[4] = {};
};

class DebrisStage {
public:
    virtual ~DebrisStage() = default;

    // Makes what a debris frame needs for a render size of rw x rh, an
    // output of ow x oh and the Material option value (`defaultRow` for
    // "Auto"). False: the layer cannot run this frame.
    virtual bool Prepare(std::int32_t rw, std::int32_t rh, std::int32_t ow, std::int32_t oh, float material,
                         std::int32_t defaultRow) = 0;

    // The effect is drawn here on a debris frame; nullptr until Prepare
    // succeeded.
    virtual const gl::RenderTarget* Capture() const = 0;
    virtual std::int32_t CaptureWidth() const = 0;
    virtual std::int32_t CaptureHeight() const = 0;

    // The layer's passes after the effect was drawn into the capture buffer
    // and the host framebuffer is bound again. Ends with the host viewport
    // current.
    virtual void Run(const DebrisFrame& frame, const ffglqs::ScreenQuad& quad) = 0;

    // Every GL object of the layer; the current GL context is the one that
    // made them.
    virtual void Release() = 0;
};

} // namespace fx
