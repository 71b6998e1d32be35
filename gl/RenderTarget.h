// One offscreen picture: a framebuffer with one colour texture attached.
#pragma once

#include <cstdint>

#include "ffgl/FFGLTypes.h"
#include "platform/Gl.h"

namespace gl {

// Zero state means "no target"; a non-zero framebuffer is the existence test.
// One record owns its GL names: it moves, and is never copied.
struct RenderTarget {
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    // The moved-from record is left empty. Assigning onto a target that
    // still exists would lose its names: release it first.
    RenderTarget(RenderTarget&& other) noexcept { TakeFrom(other); }
    RenderTarget& operator=(RenderTarget&& other) noexcept
    {
        if (this != &other)
            TakeFrom(other);
        return *this;
    }

    std::int32_t width = 0;
    std::int32_t height = 0;
    GLenum internalFormat = 0; // GL_RGBA8, GL_R8, GL_R32F, GL_RGBA16F or GL_RGBA32F
    GLuint framebuffer = 0;
    GLuint depthRenderbuffer = 0; // never made here; deleted by Release when set
    GLuint depthTexture = 0;      // made by AddDepthBuffer
    GLuint colourTexture = 0;

    // Makes the framebuffer and its texture (linear filtering, clamp to edge,
    // undefined content). Fails without change on a target that exists, and
    // on any failure leaves the record released. The caller's framebuffer,
    // texture and unpack buffer bindings are as they were afterwards.
    bool Create(std::int32_t w, std::int32_t h, GLenum format);

    // Attaches a 16-bit depth texture of the target's size (undefined
    // content), for a pass that keeps a later draw to some of its pixels.
    // Fails on a target that does not exist or has one; on any other failure
    // the target stays as it was, without depth. The caller's framebuffer and
    // texture bindings are as they were afterwards.
    bool AddDepthBuffer();
    bool HasDepth() const { return depthTexture != 0; }

    // Deletes every non-zero name and zeroes it; safe on an empty target.
    // The internal format is kept.
    void Release();

    bool Exists() const { return framebuffer != 0; }
    GLuint Framebuffer() const { return framebuffer; }

    // The shape of the host's texture record: the texture fills its storage.
    FFGLTextureStruct TextureInfo() const;

private:
    void TakeFrom(RenderTarget& other)
    {
        width = other.width;
        height = other.height;
        internalFormat = other.internalFormat;
        framebuffer = other.framebuffer;
        depthRenderbuffer = other.depthRenderbuffer;
        depthTexture = other.depthTexture;
        colourTexture = other.colourTexture;
        other.width = other.height = 0;
        other.framebuffer = other.depthRenderbuffer = other.depthTexture = other.colourTexture = 0;
    }
};

} // namespace gl
