/*
 * Builds a program from a vertex and a fragment text; the caller owns the returned name.
 */
#include "host/HostProgram.h"

#include <utility>

namespace ffglhost {

GLuint LinkHostProgram(const char* vertex, const char* fragment)
{
    GLuint program = glCreateProgram();
    for (const auto& [type, text] :
         {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion and goes with the program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Compile status is not asked separately, since a stage that failed to compile also fails the
    // link.
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace ffglhost
