// One framebuffer that draws into the textures of two render targets at once
// (colour attachments 0 and 1), for a pass with two outputs. It owns only the
// framebuffer; the targets keep their textures and must outlive it.
#pragma once

#include "gl/RenderTarget.h"

#include <cstdint>

namespace gl {

struct TwoTargetFramebuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    GLuint framebuffer = 0;

    // Both targets exist and have one size. Fails without change on a record
    // that exists; any failure leaves the record released. The caller's
    // framebuffer bindings are as they were afterwards.
    bool Create(const RenderTarget& first, const RenderTarget& second);
    // Deletes the framebuffer, not the targets' textures; safe twice.
    void Release();
    bool Exists() const { return framebuffer != 0; }
};

} // namespace gl
