// Bindings made for a draw, undone when the scope ends. The host's GL state is
// borrowed, and the host may leave anything bound between calls, so each scope
// reads the binding it replaces and puts exactly that back.
#pragma once

#include "platform/Gl.h"

namespace gl {

class ScopedProgramBinding {
public:
    explicit ScopedProgramBinding(GLuint program)
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &previous_);
        glUseProgram(program);
    }
    ~ScopedProgramBinding() { glUseProgram(static_cast<GLuint>(previous_)); }
    ScopedProgramBinding(const ScopedProgramBinding&) = delete;
    ScopedProgramBinding& operator=(const ScopedProgramBinding&) = delete;

private:
    GLint previous_ = 0;
};

// A 2D texture on texture unit `unit` (0, 1, ..., not GL_TEXTURE0 + n). The
// active unit is back to what it was when the scope ends.
class ScopedTextureBinding {
public:
    ScopedTextureBinding(GLuint unit, GLuint texture) : unit_(unit)
    {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit_);
        glActiveTexture(GL_TEXTURE0 + unit_);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~ScopedTextureBinding()
    {
        glActiveTexture(GL_TEXTURE0 + unit_);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture_));
        glActiveTexture(static_cast<GLenum>(previousUnit_));
    }
    ScopedTextureBinding(const ScopedTextureBinding&) = delete;
    ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

private:
    GLuint unit_;
    GLint previousUnit_ = GL_TEXTURE0;
    GLint previousTexture_ = 0;
};

class ScopedVertexArrayBinding {
public:
    explicit ScopedVertexArrayBinding(GLuint vertexArray)
    {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_);
        glBindVertexArray(vertexArray);
    }
    ~ScopedVertexArrayBinding() { glBindVertexArray(static_cast<GLuint>(previous_)); }
    ScopedVertexArrayBinding(const ScopedVertexArrayBinding&) = delete;
    ScopedVertexArrayBinding& operator=(const ScopedVertexArrayBinding&) = delete;

private:
    GLint previous_ = 0;
};

// A buffer on GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER,
// GL_TRANSFORM_FEEDBACK_BUFFER or GL_UNIFORM_BUFFER.
class ScopedBufferBinding {
public:
    ScopedBufferBinding(GLenum target, GLuint buffer) : target_(target)
    {
        glGetIntegerv(BindingQuery(target_), &previous_);
        glBindBuffer(target_, buffer);
    }
    ~ScopedBufferBinding() { glBindBuffer(target_, static_cast<GLuint>(previous_)); }
    ScopedBufferBinding(const ScopedBufferBinding&) = delete;
    ScopedBufferBinding& operator=(const ScopedBufferBinding&) = delete;

private:
    static GLenum BindingQuery(GLenum target)
    {
        switch (target) {
        case GL_ELEMENT_ARRAY_BUFFER:
            return GL_ELEMENT_ARRAY_BUFFER_BINDING;
        case GL_TRANSFORM_FEEDBACK_BUFFER:
            return GL_TRANSFORM_FEEDBACK_BUFFER_BINDING;
        case GL_UNIFORM_BUFFER:
            return GL_UNIFORM_BUFFER_BINDING;
        default:
            return GL_ARRAY_BUFFER_BINDING;
        }
    }

    GLenum target_;
    GLint previous_ = 0;
};

} // namespace gl
