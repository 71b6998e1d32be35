#include "gl/SharedTargets.h"

#include "ffgl/FailureReport.h"
#include "ffgl/ProcessRegistry.h"
#include "platform/AbandonedGlNames.h"
#include "platform/GlContextKey.h"

namespace gl {
namespace {

ffgl::ProcessRegistry<SharedTarget>& Registry()
{
    return ffgl::ProcessRegistry<SharedTarget>::Get();
}

bool Matches(const SharedTarget& entry, std::int32_t w, std::int32_t h, SharedUse use, GLenum format)
{
    return entry.width == w && entry.height == h && entry.format == static_cast<std::int32_t>(format) &&
           entry.use == use && entry.target.Exists();
}

} // namespace

namespace SharedTargets {

bool Acquire(SharedTarget*& handle, std::int32_t w, std::int32_t h, SharedUse use, GLenum format)
{
    void* context = platform::CurrentGlContextKey();
    // Asked every frame, so the address alone decides: a context recreated
    // under a holder has taken the holder's own objects with it too.
    if (handle != nullptr && handle->context.handle == context && Matches(*handle, w, h, use, format))
        return true;
    Release(handle);
    if (context == nullptr) {
        ffgl::ReportFailure("shared target %dx%d: no GL context is current", w, h);
        return false;
    }

    // Identifying the context asks GL; with no entry there is nothing to find.
    const platform::GlContextIdentity current =
        Registry().Count() != 0 ? platform::IdentifyGlContext(context) : platform::GlContextIdentity{};
    if (current.generation != 0) {
        handle = Registry().Share([&](const SharedTarget& entry) {
            return entry.context == current && Matches(entry, w, h, use, format);
        });
        if (handle != nullptr)
            return true;
    }

    auto* entry = new SharedTarget();
    entry->width = w;
    entry->height = h;
    entry->format = static_cast<std::int32_t>(format);
    entry->use = use;
    if (!entry->target.Create(w, h, format)) {
        entry->target.Release();
        delete entry;
        return false;
    }
    entry->context = platform::HoldGlContextMark(context);
    Registry().Enter(entry);
    handle = entry;
    return true;
}

void Release(SharedTarget*& handle)
{
    SharedTarget* entry = handle;
    handle = nullptr;
    if (entry == nullptr)
        return;
    if (!Registry().Leave(entry))
        return;
    // GL names mean something only in their own context: deleting them from
    // another one, a recreated one at the same address included, would delete
    // whatever that context has under those names. Away from home they are
    // left to die with their context.
    if (platform::MayDeleteGlNames() && platform::IsCurrentGlContext(entry->context))
        entry->target.Release();
    platform::ReleaseGlContextMark(entry->context);
    delete entry;
}

std::size_t EntryCount()
{
    return Registry().Count();
}

int HolderCount(const SharedTarget* entry)
{
    return Registry().Holders(entry);
}

} // namespace SharedTargets
} // namespace gl
