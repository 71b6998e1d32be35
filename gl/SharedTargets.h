// The process-wide registry through which instances share the pictures they
// write and read within one frame (the scaled frame, the debris capture
// buffer, the copy of the host's input): one target per GL context, use, size
// and format, counted by its holders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gl/RenderTarget.h"
#include "platform/GlContextIdentity.h"

namespace gl {

// What a shared target is for. Pictures of different uses may be drawn and
// read in one frame of one instance (the moving pixels are drawn apart and
// then composited into the debris capture), so each use has entries of its
// own.
enum class SharedUse { Picture, MovingPixels, HostInput };

struct SharedTarget {
    // The GL context current when the entry was made: its handle and the
    // generation of the mark the entry holds in it.
    platform::GlContextIdentity context;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t format = GL_RGBA8;
    SharedUse use = SharedUse::Picture;
    RenderTarget target;
};

// A handle is an owner's pointer field: empty, or one registry entry.
namespace SharedTargets {

// Makes the handle hold a w x h target of the current context, for `use`, in
// `format` (GL_RGBA8, GL_RGBA16F or GL_RGBA32F). A handle that
// already holds one keeps it; otherwise its old entry is released first, then
// a matching entry is shared or a new one made (never one of an earlier
// context at the same address). Fails with the handle empty.
bool Acquire(SharedTarget*& handle, std::int32_t w, std::int32_t h, SharedUse use = SharedUse::Picture,
             GLenum format = GL_RGBA8);

// Empties the handle; the last holder of an entry deletes its GL objects.
void Release(SharedTarget*& handle);

// Number of entries in the registry, of every context.
std::size_t EntryCount();

// The handles that hold this entry; 0 for one the registry does not hold.
int HolderCount(const SharedTarget* entry);

} // namespace SharedTargets
} // namespace gl
