// One framebuffer that draws into the textures of several render targets at
// once (colour attachments 0, 1, ... in order), for a pass with several
// outputs. It owns only the framebuffer; the targets keep their textures and
// must outlive it.
#pragma once

#include "gl/RenderTarget.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace gl {

// GL 4.1 guarantees eight draw buffers; the passes use up to four.
inline constexpr std::size_t kMaxFramebufferTargets = 4;

struct MultiTargetFramebuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    GLuint framebuffer = 0;

    // Two to kMaxFramebufferTargets targets, all existing and of one size.
    // Fails without change on a record that exists; any failure leaves the
    // record released. The caller's framebuffer bindings are as they were
    // afterwards.
    bool Create(std::initializer_list<const RenderTarget*> targets);
    // Deletes the framebuffer, not the targets' textures; safe twice.
    void Release();
    bool Exists() const { return framebuffer != 0; }
};

} // namespace gl
