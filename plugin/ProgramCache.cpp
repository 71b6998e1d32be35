#include "plugin/ProgramCache.h"

#include "ffgl/ProcessRegistry.h"
#include "platform/AbandonedGlNames.h"
#include "platform/GlContextKey.h"

namespace ffglqs {
namespace ProgramCache {

namespace {

ffgl::ProcessRegistry<ProgramCacheEntry>& Entries()
{
    return ffgl::ProcessRegistry<ProgramCacheEntry>::Get();
}

} // namespace

std::string MakeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings)
{
    std::string key;
    key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
    key += vertex;
    key += '\1';
    key += geometry;
    key += '\1';
    key += fragment;
    key += '\1';
    for (const std::string& varying : varyings) {
        key += varying;
        key += '\2';
    }
    return key;
}

ProgramCacheEntry* Acquire(void* context, const std::string& key)
{
    const platform::GlContextIdentity current = platform::IdentifyGlContext(context);
    if (current.generation == 0) {
        return nullptr; // no entry was made in this context
    }
    return Entries().Share([&](const ProgramCacheEntry& entry) {
        return entry.context == current && entry.key == key && glIsProgram(entry.program) == GL_TRUE;
    });
}

ProgramCacheEntry* Insert(void* context, std::string key, GLuint program)
{
    auto* entry = new ProgramCacheEntry();
    entry->context = platform::HoldGlContextMark(context);
    entry->key = std::move(key);
    entry->program = program;
    Entries().Enter(entry);
    return entry;
}

void Drop(ProgramCacheEntry* entry)
{
    if (entry == nullptr || !Entries().Leave(entry)) {
        return;
    }
    // A program name means something only in the context that made it; in any
    // other context, a recreated one at the same address included, the same
    // number may be somebody else's program.
    if (entry->program != 0 && platform::MayDeleteGlNames() && platform::IsCurrentGlContext(entry->context) &&
        glIsProgram(entry->program) == GL_TRUE) {
        glDeleteProgram(entry->program);
    }
    platform::ReleaseGlContextMark(entry->context);
    delete entry;
}

std::size_t EntryCount()
{
    return Entries().Count();
}

} // namespace ProgramCache
} // namespace ffglqs
