// An OpenGL 4.1 core context without a window, made by the host for itself.
// One class for every OS: EglContext.cpp on Linux, WglContext.cpp on Windows.
#pragma once

#include <memory>
#include <string>

namespace ffglhost {

class HeadlessGlContext {
public:
    // Makes a new context (not current); nullptr and a reason on failure.
    // Several may exist at once; they share no GL objects.
    static std::unique_ptr<HeadlessGlContext> Create(std::string* error);

    ~HeadlessGlContext();
    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    // Makes this context current on the calling thread; the first success in
    // the process also loads the host's GL entry points.
    bool MakeCurrent();

    // Leaves the calling thread with no current context.
    static void ReleaseCurrent();

    // The OS handle of the context (EGLContext or HGLRC).
    void* NativeHandle() const;

    // The OS handle of whatever context is current on this thread, ours or
    // not; nullptr when none.
    static void* CurrentNativeHandle();

    // What the driver says about itself: GL_VERSION and GL_RENDERER of the
    // current context ("" when none is current).
    static std::string DescribeCurrent();

    struct Impl;

private:
    explicit HeadlessGlContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace ffglhost
