#include "fx/SharedTargets.h"

#include <algorithm>
#include <vector>

#include "platform/GlContextKey.h"

namespace fx {
namespace {

// Made on first use and never freed: instances may be torn down during
// process exit, after static destructors have run.
std::vector<SharedTarget*>& Registry()
{
    static auto* registry = new std::vector<SharedTarget*>();
    return *registry;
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

    for (SharedTarget* entry : Registry()) {
        if (Matches(*entry, context, w, h)) {
            ++entry->referenceCount;
            handle = entry;
            return true;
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

    auto& registry = Registry();
    auto found = std::find(registry.begin(), registry.end(), entry);
    if (found != registry.end())
        registry.erase(found);
    // GL names mean something only in their own context: deleting them from
    // another one would delete whatever that context has under those names.
    // Away from home they are left to die with their context.
    if (entry->context == platform::CurrentGlContextKey())
        entry->target.Release();
    delete entry;
}

std::size_t EntryCount()
{
    return Registry().size();
}

} // namespace SharedTargets
} // namespace fx
