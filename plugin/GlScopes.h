// Bindings made for a draw, undone when the scope ends. The host hands over a
// context with nothing bound and expects it back that way, so each scope
// returns its binding to 0 (and the active unit to unit 0).
#pragma once

#include "platform/Gl.h"

namespace ffglqs {

class ScopedProgramBinding {
public:
    explicit ScopedProgramBinding(GLuint program) { glUseProgram(program); }
    ~ScopedProgramBinding() { glUseProgram(0); }
    ScopedProgramBinding(const ScopedProgramBinding&) = delete;
    ScopedProgramBinding& operator=(const ScopedProgramBinding&) = delete;
};

// A 2D texture on texture unit `unit` (0, 1, ..., not GL_TEXTURE0 + n).
class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLuint unit, GLuint texture) : unit_(unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~ScopedTextureBinding()
    {
        glActiveTexture(GL_TEXTURE0 + unit_);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLuint unit_;
};

class ScopedVertexArrayBinding {
public:
    explicit ScopedVertexArrayBinding(GLuint vertexArray) { glBindVertexArray(vertexArray); }
    ~ScopedVertexArrayBinding() { glBindVertexArray(0); }
    ScopedVertexArrayBinding(const ScopedVertexArrayBinding&) = delete;
    ScopedVertexArrayBinding& operator=(const ScopedVertexArrayBinding&) = delete;
};

// A buffer on a target such as GL_ARRAY_BUFFER.
class ScopedBufferBinding {
public:
    ScopedBufferBinding(GLenum target, GLuint buffer) : target_(target) { glBindBuffer(target_, buffer); }
    ~ScopedBufferBinding() { glBindBuffer(target_, 0); }
    ScopedBufferBinding(const ScopedBufferBinding&) = delete;
    ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

private:
    GLenum target_;
};

} // namespace ffglqs
