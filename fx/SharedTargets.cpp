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

bool Matches(const SharedTarget& entry, void* context, std::int32_t w, std::int32_t h)
{
    return entry.context == context && entry.width == w && entry.height == h &&
           entry.format == GL_RGBA8 && entry.target.Exists();
}

} // namespace

namespace SharedTargets {

bool Acquire(SharedTarget*& handle, std::int32_t w, std::int32_t h)
{
    void* context = platform::CurrentGlContextKey();
    if (handle != nullptr && Matches(*handle, context, w, h))
        return true;
    Release(handle);
    if (context == nullptr)
        return false; // no GL to make anything with

    if (gRegistry != nullptr) {
        for (SharedTarget* entry : *gRegistry) {
            if (Matches(*entry, context, w, h)) {
                ++entry->referenceCount;
                handle = entry;
                return true;
            }
        }
    }

    auto* entry = new SharedTarget();
    entry->context = context;
    entry->width = w;
    entry->height = h;
    entry->format = GL_RGBA8;
    entry->referenceCount = 1;
    if (!entry->target.Create(w, h, GL_RGBA8)) {
        entry->target.Release();
        delete entry;
        return false;
    }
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
    // another one would delete whatever that context has under those names.
    // Away from home they are left to die with their context.
    if (entry->context == platform::CurrentGlContextKey())
        entry->target.Release();
    delete entry;
}

std::size_t EntryCount()
{
    return gRegistry != nullptr ? gRegistry->size() : 0;
}

} // namespace SharedTargets
} // namespace fx
