#include "platform/GlLoader.h"

#include "platform/Gl.h"
#include "platform/GlContextKey.h"
#include "platform/GlEntryPoints.h"

#include <mutex>

namespace platform {

namespace {

// A driver may lack a function GLEW knows, so the load is good only when
// everything the plugin calls is there.
bool CoreEntryPointsPresent()
{
#define QG_ENTRY_POINT_ADDRESS(name) reinterpret_cast<const void*>(name),
    const void* const entryPoints[] = {QG_GL_ENTRY_POINTS(QG_ENTRY_POINT_ADDRESS)};
#undef QG_ENTRY_POINT_ADDRESS
    for (const void* entryPoint : entryPoints) {
        if (entryPoint == nullptr) {
            return false;
        }
    }
    return true;
}

bool LoadOnce()
{
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    bool loaded = status == GLEW_OK;
#ifndef _WIN32
    // Debian's GLEW is built for GLX. Under an EGL context glewInit() loads
    // every entry point and then reports that it found no GLX display.
    loaded = loaded || status == GLEW_ERROR_NO_GLX_DISPLAY;
#endif
    loaded = loaded && CoreEntryPointsPresent();
    if (loaded) {
        // glewInit leaves an error behind on core contexts; the bound stops a
        // broken driver from keeping us here.
        for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
        }
    }
    return loaded;
}

} // namespace

bool LoadGlEntryPoints()
{
    // glewInit reads the version of the current context: without one it
    // would fail for good, so such a call fails alone and loads nothing.
    if (CurrentGlContextKey() == nullptr) {
        return false;
    }
    // Render threads of one host may make their first instances at once:
    // glewInit writes GLEW's globals, so it runs once, and every caller waits
    // for its outcome.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = LoadOnce(); });
    return loaded;
}

} // namespace platform
