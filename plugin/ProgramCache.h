// Programs shared by every instance of the process: one entry per GL context
// and source text, counted by its holders (the shader programs using it).
#pragma once

#include "platform/Gl.h"
#include "platform/GlContextIdentity.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ffglqs {

struct ProgramCacheEntry {
    // The context that made the program: its handle and the generation of
    // the mark the entry holds in it.
    platform::GlContextIdentity context;
    std::string key;
    GLuint program = 0;
};

namespace ProgramCache {

// The cache key of a program's texts: stage texts separated by byte 1, each
// varying name followed by byte 2.
std::string MakeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings);

// The entry for this key made in the context known by this handle, which
// must be current, with one more holder; nullptr when there is none. An entry
// of an earlier context at the same address is never handed out.
ProgramCacheEntry* Acquire(void* context, const std::string& key);

// Enters a freshly linked program of the current context, known by this
// handle, with one holder.
ProgramCacheEntry* Insert(void* context, std::string key, GLuint program);

// Drops one holder; the last one removes the entry, deletes its program when
// its own context is current, and frees the entry.
void Drop(ProgramCacheEntry* entry);

std::size_t EntryCount();

} // namespace ProgramCache

} // namespace ffglqs
