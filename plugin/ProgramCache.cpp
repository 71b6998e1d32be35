#include "plugin/ProgramCache.h"

#include "platform/GlContextKey.h"

#include <algorithm>
#include <mutex>

namespace ffglqs {
namespace ProgramCache {

namespace {

std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<ProgramCacheEntry>>& Entries()
{
    static std::vector<std::shared_ptr<ProgramCacheEntry>> entries;
    return entries;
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

std::shared_ptr<ProgramCacheEntry> Acquire(void* context, const std::string& key)
{
    const platform::GlContextIdentity current = platform::IdentifyGlContext(context);
    if (current.generation == 0) {
        return nullptr; // no entry was made in this context
    }
    std::lock_guard<std::mutex> lock(CacheMutex());
    for (const auto& entry : Entries()) {
        if (entry->context == current && entry->key == key && glIsProgram(entry->program) == GL_TRUE) {
            ++entry->uses;
            return entry;
        }
    }
    return nullptr;
}

std::shared_ptr<ProgramCacheEntry> Insert(void* context, std::string key, GLuint program)
{
    auto entry = std::make_shared<ProgramCacheEntry>();
    entry->context = platform::HoldGlContextMark(context);
    entry->key = std::move(key);
    entry->program = program;
    entry->uses = 1;
    std::lock_guard<std::mutex> lock(CacheMutex());
    Entries().push_back(entry);
    return entry;
}

void Drop(const std::shared_ptr<ProgramCacheEntry>& entry)
{
    if (!entry) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        if (--entry->uses > 0) {
            return;
        }
        auto& entries = Entries();
        entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    }
    // A program name means something only in the context that made it; in any
    // other context, a recreated one at the same address included, the same
    // number may be somebody else's program.
    if (entry->program != 0 && platform::IsCurrentGlContext(entry->context) &&
        glIsProgram(entry->program) == GL_TRUE) {
        glDeleteProgram(entry->program);
    }
    entry->program = 0;
    platform::ReleaseGlContextMark(entry->context);
}

std::size_t EntryCount()
{
    std::lock_guard<std::mutex> lock(CacheMutex());
    return Entries().size();
}

} // namespace ProgramCache
} // namespace ffglqs
