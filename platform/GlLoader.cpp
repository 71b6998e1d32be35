#include "platform/GlLoader.h"

#include "platform/Gl.h"
#include "platform/GlContextKey.h"

#include <mutex>

namespace platform {

namespace {

#ifndef _WIN32
// Debian's GLEW is built for GLX. Under an EGL context glewInit() loads every
// entry point and then reports that it found no GLX display; the load is good
// when everything the plugin calls is there.
bool CoreEntryPointsPresent()
{
    const void* const entryPoints[] = {
        reinterpret_cast<const void*>(glActiveTexture),
        reinterpret_cast<const void*>(glAttachShader),
        reinterpret_cast<const void*>(glBeginQuery),
        reinterpret_cast<const void*>(glBeginTransformFeedback),
        reinterpret_cast<const void*>(glBindBuffer),
        reinterpret_cast<const void*>(glBindBufferBase),
        reinterpret_cast<const void*>(glBindFramebuffer),
        reinterpret_cast<const void*>(glBindVertexArray),
        reinterpret_cast<const void*>(glBlitFramebuffer),
        reinterpret_cast<const void*>(glBufferData),
        reinterpret_cast<const void*>(glCheckFramebufferStatus),
        reinterpret_cast<const void*>(glCompileShader),
        reinterpret_cast<const void*>(glCreateProgram),
        reinterpret_cast<const void*>(glCreateShader),
        reinterpret_cast<const void*>(glDeleteBuffers),
        reinterpret_cast<const void*>(glDeleteFramebuffers),
        reinterpret_cast<const void*>(glDeleteProgram),
        reinterpret_cast<const void*>(glDeleteQueries),
        reinterpret_cast<const void*>(glDeleteSamplers),
        reinterpret_cast<const void*>(glDeleteShader),
        reinterpret_cast<const void*>(glDeleteVertexArrays),
        reinterpret_cast<const void*>(glDetachShader),
        reinterpret_cast<const void*>(glDrawBuffers),
        reinterpret_cast<const void*>(glEnableVertexAttribArray),
        reinterpret_cast<const void*>(glEndQuery),
        reinterpret_cast<const void*>(glEndTransformFeedback),
        reinterpret_cast<const void*>(glFramebufferTexture2D),
        reinterpret_cast<const void*>(glGenBuffers),
        reinterpret_cast<const void*>(glGenFramebuffers),
        reinterpret_cast<const void*>(glGenQueries),
        reinterpret_cast<const void*>(glGenSamplers),
        reinterpret_cast<const void*>(glGenVertexArrays),
        reinterpret_cast<const void*>(glGetProgramInfoLog),
        reinterpret_cast<const void*>(glGetProgramiv),
        reinterpret_cast<const void*>(glGetQueryObjectui64v),
        reinterpret_cast<const void*>(glGetSamplerParameterIuiv),
        reinterpret_cast<const void*>(glGetShaderInfoLog),
        reinterpret_cast<const void*>(glGetShaderiv),
        reinterpret_cast<const void*>(glGetUniformLocation),
        reinterpret_cast<const void*>(glIsProgram),
        reinterpret_cast<const void*>(glIsSampler),
        reinterpret_cast<const void*>(glLinkProgram),
        reinterpret_cast<const void*>(glQueryCounter),
        reinterpret_cast<const void*>(glSamplerParameterIuiv),
        reinterpret_cast<const void*>(glShaderSource),
        reinterpret_cast<const void*>(glTransformFeedbackVaryings),
        reinterpret_cast<const void*>(glUniform1f),
        reinterpret_cast<const void*>(glUniform1i),
        reinterpret_cast<const void*>(glUniform2f),
        reinterpret_cast<const void*>(glUniform3f),
        reinterpret_cast<const void*>(glUniform4f),
        reinterpret_cast<const void*>(glUseProgram),
        reinterpret_cast<const void*>(glVertexAttribPointer),
    };
    for (const void* entryPoint : entryPoints) {
        if (entryPoint == nullptr) {
            return false;
        }
    }
    return true;
}
#endif

bool LoadOnce()
{
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    bool loaded = status == GLEW_OK;
#ifndef _WIN32
    if (status == GLEW_ERROR_NO_GLX_DISPLAY) {
        loaded = CoreEntryPointsPresent();
    }
#endif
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
