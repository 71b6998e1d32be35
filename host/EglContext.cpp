// HeadlessGlContext on EGL: the surfaceless Mesa platform when offered,
// otherwise the default display; contexts are made current without a surface.
#include "host/GlContext.h"

#include "host/HostGl.h"
#include "host/HostGlLoader.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace ffglhost {

struct HeadlessGlContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Looks for name as a whole word in a space-separated list; a null list, which EGL returns when a
// query fails, counts as not having it.
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    // A plain substring hit is not enough: "EGL_EXT_foo" is found at the start of
    // "EGL_EXT_foo_bar", but p[11] is '_', so the search moves on 11 characters. The p == list
    // test also keeps p[-1] from reading before the string.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Call it straight after the failing EGL call: eglGetError reports on the thread's latest EGL call
// and resets the code. Text beyond the buffer is cut off.
std::string EglErrorText(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

// One display for the whole process: terminating it would end every context
// made on it.
EGLDisplay ProcessDisplay(std::string* error)
{
    static std::mutex mutex;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    // The first call settles the outcome for the process. A failure is remembered too, so later
    // callers get the same text without another attempt, and the lock keeps two threads from both
    // initialising.
    if (display != EGL_NO_DISPLAY || !failure.empty()) {
        if (display == EGL_NO_DISPLAY && error)
            *error = failure;
        return display;
    }

    EGLDisplay candidate = EGL_NO_DISPLAY;
    // Asking without a display gives the client extensions, or null where EGL does not support
    // that query; the default display is then used.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            candidate = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (candidate == EGL_NO_DISPLAY)
        candidate = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (candidate == EGL_NO_DISPLAY) {
        failure = "no EGL display";
    } else if (!eglInitialize(candidate, nullptr, nullptr)) {
        // The order of these tests matters: a display's extensions can be queried only once it is
        // initialised, and display is set only after every test has passed.
        failure = EglErrorText("eglInitialize");
    } else if (!HasExtension(eglQueryString(candidate, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        failure = "the EGL display cannot make a context current without a surface";
    } else {
        display = candidate;
    }
    if (display == EGL_NO_DISPLAY && error)
        *error = failure;
    return display;
}

} // namespace

HeadlessGlContext::HeadlessGlContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HeadlessGlContext::~HeadlessGlContext()
{
    if (impl_->context == EGL_NO_CONTEXT)
        return;
    // Unbinds only if the context is current on this thread, leaving another current context
    // alone. EGL puts off destroying a context that is still current somewhere until it no longer
    // is.
    if (eglGetCurrentContext() == impl_->context)
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->context);
}

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::Create(std::string* error)
{
    std::string reason;
    EGLDisplay display = ProcessDisplay(&reason);
    if (display == EGL_NO_DISPLAY) {
        if (error)
            *error = reason;
        return nullptr;
    }
    // Must come before eglCreateContext, which makes a context for the thread's bound API; EGL's
    // initial choice is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = EglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }

    // Without a surface the config only matters to displays that insist on
    // one; any surface type will do (the default asks for windows).
    EGLConfig config = EGL_NO_CONFIG_KHR;
    // With this extension config stays EGL_NO_CONFIG_KHR and no choice is needed.
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context")) {
        const EGLint configAttributes[] = {
            EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
            EGL_SURFACE_TYPE, 0,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
            EGL_NONE};
        EGLint configCount = 0;
        // eglChooseConfig can succeed with no match, so the count is tested as well.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
            if (error)
                *error = "no EGL config renders with desktop OpenGL";
            return nullptr;
        }
    }

    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 4,
        EGL_CONTEXT_MINOR_VERSION, 1,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (error)
            *error = EglErrorText("eglCreateContext for OpenGL 4.1 core");
        return nullptr;
    }

    // From here the new object owns the context and destroys it; the display is only borrowed from
    // the process.
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->context = context;
    return std::unique_ptr<HeadlessGlContext>(new HeadlessGlContext(std::move(impl)));
}

bool HeadlessGlContext::MakeCurrent()
{
    // The bound API is per thread, and eglGetCurrentContext (which plugins
    // use as their context key) answers only for the bound API.
    if (!eglBindAPI(EGL_OPENGL_API))
        return false;
    if (!eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context))
        return false;
    // Entry points are loaded once the context is current. If loading fails this returns false,
    // but the context stays current.
    return LoadHostGlEntryPoints(nullptr);
}

void HeadlessGlContext::ReleaseCurrent()
{
    // Works from the thread's current display, so it releases whichever context is current there,
    // not just this object's; with none current it does nothing.
    EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void* HeadlessGlContext::NativeHandle() const
{
    return impl_->context;
}

void* HeadlessGlContext::CurrentNativeHandle()
{
    EGLContext current = eglGetCurrentContext();
    return current == EGL_NO_CONTEXT ? nullptr : current;
}

std::string HeadlessGlContext::DescribeCurrent()
{
    // glGetString needs a current context, so without one the answer is an empty string; a null
    // version or renderer shows as "?".
    if (!CurrentNativeHandle())
        return "";
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    std::string text = version ? reinterpret_cast<const char*>(version) : "?";
    text += " on ";
    text += renderer ? reinterpret_cast<const char*>(renderer) : "?";
    return text;
}

} // namespace ffglhost
