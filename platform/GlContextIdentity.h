// Tells a GL context apart from every other one the process has met, also
// from one that a host destroyed and made again at the same address (a
// display change, leaving full screen): there the address alone would hand
// out names of objects that died with the old context.
//
// Whoever keeps GL objects per context holds a mark in it: a sampler object,
// never bound, whose border colour carries a token of its own. A context is
// the one a holder met when the mark under the recorded name still carries
// that token; a recreated context has no such sampler, or someone else's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct GlContextIdentity {
    void* handle = nullptr;       // what the windowing API calls the context
    std::uint64_t generation = 0; // 0: the context carries no mark of ours

    bool operator==(const GlContextIdentity& other) const
    {
        return handle == other.handle && generation == other.generation;
    }
    bool operator!=(const GlContextIdentity& other) const { return !(*this == other); }
};

// The identity of the context known by this handle, which must be current
// (nullptr: none is current). Marks nothing; an unmarked context answers
// generation 0, which no holder has.
GlContextIdentity IdentifyGlContext(void* handle);

// Adds a holder to the mark of the context known by this handle, which must
// be current, marking it first when it carries no mark of ours. Generation 0
// when there is no context or the mark cannot be made.
GlContextIdentity HoldGlContextMark(void* handle);

// Whether the current context is the one this identity was held in. Without
// a mark (none could be made) the address is all there is to go by.
bool IsCurrentGlContext(const GlContextIdentity& held);

// Drops a holder; the last one deletes the sampler when its context is
// current (and no AbandonGlNames scope is open), and otherwise leaves it to
// die with its context.
void ReleaseGlContextMark(const GlContextIdentity& held);

// Marks alive in the process, of every context.
std::size_t GlContextMarkCount();

} // namespace platform
