// HeadlessGlContext on Windows: a hidden window whose device context carries
// an OpenGL 4.1 core context made through wglCreateContextAttribsARB. The
// host renders only into framebuffer objects, so the window is never shown.
#include "host/GlContext.h"

#include "host/HostGl.h"
#include "host/HostGlLoader.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ffglhost {

namespace {

// WGL_ARB_create_context and WGL_ARB_create_context_profile.
constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x00000001;

using CreateContextAttribsFunction = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

const wchar_t kWindowClassName[] = L"QariGlimmetHeadlessGl";

// Registered once per process; the class outlives every context.
bool RegisterWindowClassOnce(std::string* error)
{
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC; // each window keeps the DC its pixel format was set on
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (atom == 0 && error)
        *error = "RegisterClassExW failed (error " + std::to_string(GetLastError()) + ")";
    return atom != 0;
}

// The context that was current before we made our own current, restored on
// every way out so that creating a context leaves the caller's binding alone.
class PreviousCurrentScope {
public:
    PreviousCurrentScope() : dc_(wglGetCurrentDC()), context_(wglGetCurrentContext()) {}
    ~PreviousCurrentScope() { wglMakeCurrent(context_ ? dc_ : nullptr, context_); }
    PreviousCurrentScope(const PreviousCurrentScope&) = delete;
    PreviousCurrentScope& operator=(const PreviousCurrentScope&) = delete;

private:
    HDC dc_;
    HGLRC context_;
};

} // namespace

struct HeadlessGlContext::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    void Release()
    {
        if (context) {
            if (wglGetCurrentContext() == context)
                wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
            context = nullptr;
        }
        if (dc) {
            ReleaseDC(window, dc);
            dc = nullptr;
        }
        if (window) {
            DestroyWindow(window);
            window = nullptr;
        }
    }
};

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::Create(std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<HeadlessGlContext>();
    };
    if (!RegisterWindowClassOnce(error))
        return nullptr;

    std::unique_ptr<Impl> impl(new Impl());
    // Impl has no destructor of its own: this releases whatever was made when
    // a step below fails.
    struct ReleaseOnFailure {
        Impl* impl;
        ~ReleaseOnFailure()
        {
            if (impl)
                impl->Release();
        }
    } guard{impl.get()};

    impl->window = CreateWindowExW(0, kWindowClassName, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                   0, 0, 64, 64, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!impl->window)
        return fail("CreateWindowExW failed (error " + std::to_string(GetLastError()) + ")");
    impl->dc = GetDC(impl->window);
    if (!impl->dc)
        return fail("GetDC failed");

    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int formatIndex = ChoosePixelFormat(impl->dc, &format);
    if (formatIndex == 0)
        return fail("ChoosePixelFormat found no OpenGL pixel format");
    if (!SetPixelFormat(impl->dc, formatIndex, &format))
        return fail("SetPixelFormat failed (error " + std::to_string(GetLastError()) + ")");

    {
        PreviousCurrentScope previous;

        // wglCreateContextAttribsARB is reachable only through a current
        // context, so a legacy one serves just long enough to fetch it.
        HGLRC bootstrap = wglCreateContext(impl->dc);
        if (!bootstrap)
            return fail("wglCreateContext failed (error " + std::to_string(GetLastError()) + ")");
        CreateContextAttribsFunction createContextAttribs = nullptr;
        if (wglMakeCurrent(impl->dc, bootstrap)) {
            createContextAttribs = reinterpret_cast<CreateContextAttribsFunction>(
                reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        }
        if (createContextAttribs) {
            const int attributes[] = {
                kWglContextMajorVersion, 4,
                kWglContextMinorVersion, 1,
                kWglContextProfileMask, kWglContextCoreProfileBit,
                0,
            };
            impl->context = createContextAttribs(impl->dc, nullptr, attributes);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(bootstrap);
        if (!createContextAttribs)
            return fail("the driver offers no wglCreateContextAttribsARB");
        if (!impl->context)
            return fail("wglCreateContextAttribsARB could not make an OpenGL 4.1 core context");
    }

    guard.impl = nullptr;
    return std::unique_ptr<HeadlessGlContext>(new HeadlessGlContext(std::move(impl)));
}

HeadlessGlContext::HeadlessGlContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HeadlessGlContext::~HeadlessGlContext()
{
    if (impl_)
        impl_->Release();
}

bool HeadlessGlContext::MakeCurrent()
{
    if (!wglMakeCurrent(impl_->dc, impl_->context))
        return false;
    std::string error;
    return LoadHostGlEntryPoints(&error);
}

void HeadlessGlContext::ReleaseCurrent()
{
    wglMakeCurrent(nullptr, nullptr);
}

void* HeadlessGlContext::NativeHandle() const
{
    return impl_->context;
}

void* HeadlessGlContext::CurrentNativeHandle()
{
    return wglGetCurrentContext();
}

std::string HeadlessGlContext::DescribeCurrent()
{
    if (!wglGetCurrentContext())
        return std::string();
    // glGetString is OpenGL 1.1, exported by opengl32 itself.
    const GLubyte* version = glGetString(GL_VERSION);
    const GLubyte* renderer = glGetString(GL_RENDERER);
    std::string text = version ? reinterpret_cast<const char*>(version) : "?";
    text += " on ";
    text += renderer ? reinterpret_cast<const char*>(renderer) : "?";
    return text;
}

} // namespace ffglhost
