#include "platform/GlContextIdentity.h"

#include "platform/AbandonedGlNames.h"
#include "platform/Gl.h"
#include "platform/GlContextKey.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Mark {
    void* handle = nullptr;
    std::uint64_t generation = 0;
    GLuint sampler = 0;
    GLuint token[4] = {};
    int holders = 0;
};

std::mutex& MarkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never freed by a static destructor: instances may be torn down during
// process exit, after static destructors have run.
std::vector<Mark>* gMarks = nullptr;

std::vector<Mark>& Marks()
{
    if (gMarks == nullptr)
        gMarks = new std::vector<Mark>();
    return *gMarks;
}

void FreeMarksWhenEmpty()
{
    if (gMarks != nullptr && gMarks->empty()) {
        delete gMarks;
        gMarks = nullptr;
    }
}

// Differs between two copies of the plugin in one process (each has its own
// statics) and between runs, so no other copy writes the same token.
std::uint64_t CopySeed()
{
    static const std::uint64_t seed = [] {
        static const char here = 0;
        std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&here)) ^
                          static_cast<std::uint64_t>(SteadyNanoseconds()) * 0x9E3779B97F4A7C15ull;
        // splitmix64 finaliser: every input bit reaches every output bit.
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }();
    return seed;
}

std::uint64_t gLastGeneration = 0;

bool CarriesToken(const Mark& mark)
{
    if (glIsSampler(mark.sampler) != GL_TRUE)
        return false;
    GLuint found[4] = {};
    glGetSamplerParameterIuiv(mark.sampler, GL_TEXTURE_BORDER_COLOR, found);
    return std::equal(std::begin(found), std::end(found), std::begin(mark.token));
}

// The mark of this handle that the current context still carries.
Mark* FindCarried(void* handle)
{
    if (gMarks == nullptr)
        return nullptr;
    for (Mark& mark : *gMarks) {
        if (mark.handle == handle && CarriesToken(mark))
            return &mark;
    }
    return nullptr;
}

bool MakeMark(void* handle, Mark& mark)
{
    mark.handle = handle;
    mark.generation = ++gLastGeneration;
    const std::uint64_t seed = CopySeed();
    mark.token[0] = 0x51474D4Bu; // "QGMK": never all zero, unlike a fresh sampler's border
    mark.token[1] = static_cast<GLuint>(mark.generation);
    mark.token[2] = static_cast<GLuint>(seed);
    mark.token[3] = static_cast<GLuint>(seed >> 32);
    glGenSamplers(1, &mark.sampler);
    if (mark.sampler == 0)
        return false;
    glSamplerParameterIuiv(mark.sampler, GL_TEXTURE_BORDER_COLOR, mark.token);
    if (CarriesToken(mark))
        return true;
    glDeleteSamplers(1, &mark.sampler);
    mark.sampler = 0;
    return false;
}

} // namespace

GlContextIdentity IdentifyGlContext(void* handle)
{
    if (handle == nullptr)
        return GlContextIdentity{};
    std::lock_guard<std::mutex> lock(MarkMutex());
    const Mark* mark = FindCarried(handle);
    return GlContextIdentity{handle, mark != nullptr ? mark->generation : 0};
}

GlContextIdentity HoldGlContextMark(void* handle)
{
    if (handle == nullptr)
        return GlContextIdentity{};
    std::lock_guard<std::mutex> lock(MarkMutex());
    if (Mark* carried = FindCarried(handle)) {
        ++carried->holders;
        return GlContextIdentity{handle, carried->generation};
    }
    Mark mark;
    if (!MakeMark(handle, mark)) {
        FreeMarksWhenEmpty();
        return GlContextIdentity{handle, 0};
    }
    mark.holders = 1;
    Marks().push_back(mark);
    return GlContextIdentity{handle, mark.generation};
}

bool IsCurrentGlContext(const GlContextIdentity& held)
{
    void* const current = CurrentGlContextKey();
    if (current == nullptr || current != held.handle)
        return false;
    return held.generation == 0 || IdentifyGlContext(current) == held;
}

void ReleaseGlContextMark(const GlContextIdentity& held)
{
    if (held.generation == 0)
        return;
    std::lock_guard<std::mutex> lock(MarkMutex());
    if (gMarks == nullptr)
        return;
    auto found = std::find_if(gMarks->begin(), gMarks->end(),
                              [&](const Mark& mark) { return mark.generation == held.generation; });
    if (found == gMarks->end() || --found->holders > 0)
        return;
    // Only the context that carries the token has our sampler under that
    // name; anywhere else the name may be somebody else's.
    if (MayDeleteGlNames() && CurrentGlContextKey() != nullptr && CarriesToken(*found))
        glDeleteSamplers(1, &found->sampler);
    gMarks->erase(found);
    FreeMarksWhenEmpty();
}

std::size_t GlContextMarkCount()
{
    std::lock_guard<std::mutex> lock(MarkMutex());
    return gMarks != nullptr ? gMarks->size() : 0;
}

} // namespace platform
