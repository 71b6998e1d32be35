#include "host/HostGlLoader.h"

#include "host/HostGl.h"

#include <mutex>

namespace ffglhost {

namespace {

// The entry points beyond GL 1.1 the host library and its tests call.
bool HostEntryPointsPresent()
{
    return glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
           glDeleteFramebuffers && glActiveTexture && glBindVertexArray && glGenVertexArrays &&
           glDeleteVertexArrays && glGenBuffers && glBindBuffer && glBufferData && glDeleteBuffers &&
           glUseProgram && glIsProgram && glIsShader && glBindSampler && glBlendFuncSeparate &&
           glBlendEquationSeparate && glVertexAttribPointer && glEnableVertexAttribArray &&
           glCreateShader && glCreateProgram;
}

} // namespace

bool LoadHostGlEntryPoints(std::string* error)
{
    static std::once_flag once;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        // GLEW built for GLX loads everything and then misses its GLX display
        // under EGL; that is fine when what we call is there.
        if (result != GLEW_OK && !(result == GLEW_ERROR_NO_GLX_DISPLAY && HostEntryPointsPresent())) {
            failure = std::string("glewInit failed: ") +
                      reinterpret_cast<const char*>(glewGetErrorString(result));
        } else if (!HostEntryPointsPresent()) {
            failure = "GL entry points of OpenGL 4.1 are missing";
        } else {
            loaded = true;
        }
        while (glGetError() != GL_NO_ERROR) {
        }
    });
    if (!loaded && error)
        *error = failure;
    return loaded;
}

} // namespace ffglhost
