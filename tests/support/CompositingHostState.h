// The state a compositing host may leave on between layers, every part of
// which would change a plugin's picture if it reached the plugin's passes:
// premultiplied blending, culling of clockwise faces (the screen quad is
// wound clockwise), a depth test that passes nothing against a depth buffer
// of the host framebuffer, a stencil test that passes nothing, a scissor box
// smaller than the frame, sRGB writes, alpha writes masked off, line
// polygons and sampler objects (nearest, repeat) on units 0-7.
#pragma once

#include "host/HostTextures.h"

namespace qgtest {

class CompositingHostState {
public:
    // Attaches a depth-stencil buffer to the host framebuffer and makes the
    // sampler object (context current).
    bool Create(const ffglhost::HostFramebuffer& target);
    // Sets everything, with the depth and stencil buffers cleared so that
    // neither test passes; the host framebuffer is left bound.
    void Apply() const;
    // Back to the context's defaults; bindings stay.
    static void Reset();
    void Release();

    static constexpr int kSamplerUnits = 8;

private:
    GLuint framebuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    GLuint depthStencil_ = 0;
    GLuint sampler_ = 0;
};

} // namespace qgtest
