// The fixed-function state of the host, borrowed for one frame. Compositing
// hosts leave blending, culling, scissor boxes, sRGB writes and sampler
// objects on between layers; none of it may reach our passes, and all of it
// must be as the host left it when the frame returns.
#pragma once

#include "platform/Gl.h"

namespace gl {

// Texture units 0..15 are the ones any pass of ours binds a texture on.
inline constexpr int kPassTextureUnits = 16;

// Blending for a pass that blends; every other pass draws with none.
struct BlendMode {
    GLenum sourceRgb = GL_ONE;
    GLenum destinationRgb = GL_ZERO;
    GLenum sourceAlpha = GL_ONE;
    GLenum destinationAlpha = GL_ZERO;
    GLenum equationRgb = GL_FUNC_ADD;
    GLenum equationAlpha = GL_FUNC_ADD;
};

// Reads the host's values once at the start of the frame, sets the state
// every pass draws with (no blending, culling, depth, stencil, scissor,
// clip distances, logic op, coverage from alpha, rasterizer discard or sRGB
// conversion; all colour channels written; filled polygons; no sampler
// object on our units) and puts the host's values back when it ends.
// Holds no heap memory: the frame path allocates nothing.
class FrameRenderStateScope {
public:
    FrameRenderStateScope();
    ~FrameRenderStateScope();
    FrameRenderStateScope(const FrameRenderStateScope&) = delete;
    FrameRenderStateScope& operator=(const FrameRenderStateScope&) = delete;

    static constexpr int kSwitches = 17;

private:
    GLboolean switches_[kSwitches] = {};
    GLint blend_[6] = {};
    GLboolean colourMask_[4] = {};
    GLint polygonMode_[2] = {};
    GLuint samplers_[kPassTextureUnits] = {};
};

// Blending on for the life of a pass that composites, inside a frame's
// FrameRenderStateScope (which puts the host's blending back).
class ScopedBlending {
public:
    explicit ScopedBlending(const BlendMode& mode);
    ~ScopedBlending();
    ScopedBlending(const ScopedBlending&) = delete;
    ScopedBlending& operator=(const ScopedBlending&) = delete;
};

// Writes to some colour attachments of a framebuffer left out for the life of
// a pass, inside a frame's FrameRenderStateScope (which writes every channel
// of every attachment, and puts the host's mask back when the frame ends).
class ScopedAttachmentWrites {
public:
    // written[k]: attachment k is written.
    ScopedAttachmentWrites(const bool* written, int count);
    ~ScopedAttachmentWrites();
    ScopedAttachmentWrites(const ScopedAttachmentWrites&) = delete;
    ScopedAttachmentWrites& operator=(const ScopedAttachmentWrites&) = delete;
};

// The depth test on with `func`, and depth writes on or off, for the life of
// a pass, inside a frame's FrameRenderStateScope (which puts the host's
// switch back); the host's function and write mask are read once and put
// back when the scope ends.
class ScopedDepthTest {
public:
    ScopedDepthTest(GLenum func, bool write);
    ~ScopedDepthTest();
    ScopedDepthTest(const ScopedDepthTest&) = delete;
    ScopedDepthTest& operator=(const ScopedDepthTest&) = delete;

private:
    GLint hostFunc_ = GL_LESS;
    GLboolean hostWrite_ = GL_TRUE;
};

// The scissor test on for the life of a pass drawn a strip at a time, inside
// a frame's FrameRenderStateScope (which puts the host's switch back); the
// host's scissor box is read once and put back when the scope ends.
class ScopedScissor {
public:
    ScopedScissor();
    ~ScopedScissor();
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;

    void Box(GLint x, GLint y, GLsizei width, GLsizei height) const { glScissor(x, y, width, height); }

private:
    GLint hostBox_[4] = {};
};

} // namespace gl
