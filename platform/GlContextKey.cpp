#include "platform/GlContextKey.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

#ifdef _WIN32

void* CurrentGlContextKey()
{
    return reinterpret_cast<void*>(wglGetCurrentContext());
}

#else

namespace {

using GetCurrentContextFunction = void* (*)();

// Looked up at run time, so the plugin needs neither library itself and
// serves EGL and GLX hosts alike.
GetCurrentContextFunction LookUp(const char* symbol)
{
    return reinterpret_cast<GetCurrentContextFunction>(dlsym(RTLD_DEFAULT, symbol));
}

} // namespace

void* CurrentGlContextKey()
{
    // Whichever library the host uses is loaded before it makes a context.
    static const GetCurrentContextFunction egl = LookUp("eglGetCurrentContext");
    static const GetCurrentContextFunction glx = LookUp("glXGetCurrentContext");
    if (egl != nullptr) {
        if (void* context = egl()) {
            return context;
        }
    }
    return glx != nullptr ? glx() : nullptr;
}

#endif

} // namespace platform
