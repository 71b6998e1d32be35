/*
 * Points both framebuffer targets at one framebuffer and later returns each to its own earlier
 * binding; the one-argument constructor queries GL and delegates to the other.
 */
#include "gl/FramebufferBindingScope.h"

namespace gl {

FramebufferBindings FramebufferBindings::Current()
{
    GLint draw = 0;
    GLint read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    return FramebufferBindings{static_cast<GLuint>(draw), static_cast<GLuint>(read)};
}

FramebufferBindingScope::FramebufferBindingScope(GLuint framebuffer)
    : FramebufferBindingScope(framebuffer, FramebufferBindings::Current())
{
}

FramebufferBindingScope::FramebufferBindingScope(GLuint framebuffer, FramebufferBindings restore)
    : restore_(restore)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

FramebufferBindingScope::~FramebufferBindingScope()
{
    // Binding GL_FRAMEBUFFER replaced both targets, so each is restored separately.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, restore_.draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, restore_.read);
}

} // namespace gl
