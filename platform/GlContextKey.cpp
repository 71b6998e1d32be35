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

// Looked up at run time: the plugin neither links EGL nor GLX, so it works in
// whichever of the two the host has loaded.
GetCurrentContextFunction LookUp(const char* symbol)
{
    return reinterpret_cast<GetCurrentContextFunction>(dlsym(RTLD_DEFAULT, symbol));
}

} // namespace

void* CurrentGlContextKey()
{
    // A library loaded after the first call is found on a later call; once
    // found, a symbol is kept.
    static GetCurrentContextFunction egl = nullptr;
    static GetCurrentContextFunction glx = nullptr;
    if (egl == nullptr) {
        egl = LookUp("eglGetCurrentContext");
    }
    if (egl != nullptr) {
        if (void* context = egl()) {
            return context;
        }
    }
    if (glx == nullptr) {
        glx = LookUp("glXGetCurrentContext");
    }
    return glx != nullptr ? glx() : nullptr;
}

#endif

} // namespace platform
