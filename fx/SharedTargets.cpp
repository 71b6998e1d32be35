#include "fx/SharedTargets.h"

#include <algorithm>
#include <vector>

#include "platform/GlContextKey.h"

namespace fx {
namespace {

// Made by the first entry and freed with the last, never by a static
// destructor: instances may be torn down during process exit, after static
// destructors have run, and a library unloaded with no instance left holds
// nothing on the heap.
std::vector<SharedTarget*>* gRegistry = nullptr;

std::vector<SharedTarget*>& Registry()
{
    if (gRegistry == nullptr)
        gRegistry = new std::vector<SharedTarget*>();
    return *gRegistry;
}

void FreeRegistryWhenEmpty()
{
    if (gRegistry != nullptr && gRegistry->empty()) {
        delete gRegistry;
        gRegistry = nullptr;
    }
}

bool MatchesSize(const SharedTarget& entry, std::int32_t w, std::int32_t h)
{
    return entry.width == w && entry.height == h && entry.format == GL_RGBA8 && entry.target.Exists();
}

} // namespace

namespace SharedTargets {

bool Acquire(SharedTarget*& handle, std::int32_t w, std::int32_t h)
{
    void* context = platform::CurrentGlContextKey();
    // Asked every frame, so the address alone decides: a context recreated
    // under a holder has taken the holder's own objects with it too.
    if (handle != nullptr && handle->context.handle == context && MatchesSize(*handle, w, h))
        return true;
    Release(handle);
    if (context == nullptr)
        return false; // no GL to make anything with

    if (gRegistry != nullptr) {
        const platform::GlContextIdentity current = platform::IdentifyGlContext(context);
        for (SharedTarget* entry : *gRegistry) {
            if (current.generation != 0 && entry->context == current && MatchesSize(*entry, w, h)) {
                ++entry->referenceCount;
                handle = entry;
                return true;
            }
        }
    }

    auto* entry = new SharedTarget();
    entry->width = w;
    entry->height = h;
    entry->format = GL_RGBA8;
    entry->referenceCount = 1;
    if (!entry->target.Create(w, h, GL_RGBA8)) {
        entry->target.Release();
        delete entry;
        return false;
    }
    entry->context = platform::HoldGlContextMark(context);
    Registry().push_back(entry);
    handle = entry;
    return true;
}

void Release(SharedTarget*& handle)
{
    SharedTarget* entry = handle;
    handle = nullptr;
    if (entry == nullptr)
        return;
    if (--entry->referenceCount > 0)
        return;

    if (gRegistry != nullptr) {
        auto found = std::find(gRegistry->begin(), gRegistry->end(), entry);
        if (found != gRegistry->end())
            gRegistry->erase(found);
        FreeRegistryWhenEmpty();
    }
    // GL names mean something only in their own context: deleting them from
    // another one, a recreated one at the same address included, would delete
    // whatever that context has under those names. Away from home they are
    // left to die with their context.
    if (platform::IsCurrentGlContext(entry->context))
        entry->target.Release();
    platform::ReleaseGlContextMark(entry->context);
    delete entry;
}

std::size_t EntryCount()
{
    return gRegistry != nullptr ? gRegistry->size() : 0;
}

} // namespace SharedTargets
} // namespace fx
