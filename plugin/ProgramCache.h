// Programs shared by every instance of the process: one entry per GL context
// and source text, counted by its users. Guarded by one mutex.
#pragma once

#include "platform/Gl.h"
#include "platform/GlContextIdentity.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

struct ProgramCacheEntry {
    // The context that made the program: its handle and the generation of
    // the mark the entry holds in it.
    platform::GlContextIdentity context;
    std::string key;
    GLuint program = 0;
    int uses = 0;
};

namespace ProgramCache {

// The cache key of a program's texts: stage texts separated by byte 1, each
// varying name followed by byte 2.
std::string MakeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings);

// The entry for this key made in the context known by this handle, which
// must be current, with one more use; nullptr when there is none. An entry of
// an earlier context at the same address is never handed out.
std::shared_ptr<ProgramCacheEntry> Acquire(void* context, const std::string& key);

// Enters a freshly linked program of the current context, known by this
// handle, with one use.
std::shared_ptr<ProgramCacheEntry> Insert(void* context, std::string key, GLuint program);

// Drops one use; the last one removes the entry and deletes its program when
// its own context is current.
void Drop(const std::shared_ptr<ProgramCacheEntry>& entry);

std::size_t EntryCount();

} // namespace ProgramCache

} // namespace ffglqs
