#include "gl/HostInputCopy.h"

#include "gl/ReleaseNames.h"

namespace gl {
namespace {

GLint AttachmentValue(GLenum name)
{
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, &value);
    return value;
}

// The attached texture's problem, or None with the format its copy takes.
// Runs with readFramebuffer bound on both targets: GL_SAMPLE_BUFFERS is a
// property of the draw framebuffer.
InputProblem CheckAttachment(GLenum& copyFormat)
{
    if (AttachmentValue(GL_FRAMEBUFFER_ATTACHMENT_LAYERED) != GL_FALSE) {
        return InputProblem::Layered;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return InputProblem::Incomplete;
    }
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) {
        return InputProblem::Multisampled;
    }
    const GLint type = AttachmentValue(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE);
    if (type == GL_INT || type == GL_UNSIGNED_INT) {
        return InputProblem::NotColour;
    }
    copyFormat = GL_RGBA8;
    if (type == GL_FLOAT || type == GL_SIGNED_NORMALIZED) {
        copyFormat = AttachmentValue(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) > 16 ? GL_RGBA32F : GL_RGBA16F;
    }
    return InputProblem::None;
}

} // namespace

const char* Describe(InputProblem problem)
{
    switch (problem) {
    case InputProblem::None:
        return "it can be read";
    case InputProblem::Layered:
        return "it is a 3D, cube-map or array texture, not a 2D one";
    case InputProblem::Multisampled:
        return "it is a multisample texture";
    case InputProblem::NotColour:
        return "its texels are integers";
    case InputProblem::Incomplete:
        return "its level 0 has no storage or a format that cannot be copied";
    case InputProblem::NoCopy:
        return "no copy of its size can be made";
    }
    return "unknown";
}

InputProblem HostInputCopy::Copy(GLuint texture, std::int32_t width, std::int32_t height,
                                 const FramebufferBindings& restore)
{
    if (readFramebuffer == 0) {
        glGenFramebuffers(1, &readFramebuffer);
    }
    FramebufferBindingScope bound(readFramebuffer, restore);
    // The one attachment call that takes every texture target.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0);
    GLenum format = GL_RGBA8;
    InputProblem problem = CheckAttachment(format);
    // A new target's creation puts the framebuffer bindings back as it found
    // them.
    if (problem == InputProblem::None && !SharedTargets::Acquire(copy, width, height, SharedUse::HostInput, format)) {
        problem = InputProblem::NoCopy;
    }
    if (problem == InputProblem::None) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy->target.framebuffer);
        // The frame's render state has the scissor test, sRGB writes and the
        // colour mask out of the way. A same-size nearest blit copies exactly.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Attached, the host's texture would live on after the host deletes it.
    glFramebufferTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, 0, 0);
    return problem;
}

void HostInputCopy::Release()
{
    SharedTargets::Release(copy);
    ReleaseName(glDeleteFramebuffers, readFramebuffer);
}

} // namespace gl
