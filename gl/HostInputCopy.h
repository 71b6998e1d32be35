// The host's input texture, copied at the start of every frame into a texture
// of the plugin's own, which every pass then reads. The host's filter, wrap,
// mipmap, level-of-detail and swizzle settings are texture state that would
// otherwise shape the picture (a swizzle even through a sampler object), and
// the texture is the host's to set: it is never bound, only attached to a
// framebuffer of ours for one blit of its level 0, which reads the stored
// texels and ignores all of that state. The attachment takes a texture of any
// target without a GL error, so a texture that cannot be read as one picture
// (3D, cube map, array, multisample, integer, incomplete) is told apart by
// framebuffer queries alone and turned away, and an error the host left
// pending stays the host's.
#pragma once

#include "gl/FramebufferBindingScope.h"
#include "gl/SharedTargets.h"

#include <cstdint>

namespace gl {

enum class InputProblem {
    None,
    // 3D, cube map or array: many pictures in one name.
    Layered,
    Multisampled,
    // Integer texels have no colour to filter.
    NotColour,
    // No storage at level 0, or a format that cannot be attached.
    Incomplete,
    // The copy of that size could not be made.
    NoCopy,
};

// For failure reports: "it is a 3D, cube-map or array texture", ...
const char* Describe(InputProblem problem);

struct HostInputCopy {
    HostInputCopy() = default;
    HostInputCopy(const HostInputCopy&) = delete;
    HostInputCopy& operator=(const HostInputCopy&) = delete;

    // Holds the host's texture only during Copy.
    GLuint readFramebuffer = 0;
    // Written and read within a frame, so shared by the instances of a
    // context.
    SharedTarget* copy = nullptr;

    // Copies level 0 of `texture` (a texture name, of any target), width x
    // height texels from its bottom-left corner, into `copy`, taken anew when
    // the size or the kind of texel changes: 8-bit for fixed-point texels,
    // 16- or 32-bit float for float ones. Leaves the framebuffer bindings as
    // `restore` and no GL error behind; on a problem the answer names it and
    // nothing is copied.
    InputProblem Copy(GLuint texture, std::int32_t width, std::int32_t height, const FramebufferBindings& restore);

    // The copied picture; 0 before the first copy.
    GLuint Texture() const { return copy != nullptr ? copy->target.colourTexture : 0; }

    void Release();
};

} // namespace gl
