/*
 * Puts a host framebuffer and the GL context into a state that would spoil drawing which trusts
 * what it finds. Create builds the depth-stencil buffer and the sampler, Apply switches the state
 * on, Reset switches it off and Release takes the objects away again. Apply needs a successful
 * Create, and the framebuffer, owned by the caller, must outlive Release.
 */
#include "support/CompositingHostState.h"

namespace qgtest {

bool CompositingHostState::Create(const ffglhost::HostFramebuffer& target)
{
    Release();
    framebuffer_ = target.framebuffer;
    width_ = target.width;
    height_ = target.height;
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return complete && glGetError() == GL_NO_ERROR;
}

void CompositingHostState::Apply() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // glClear obeys the scissor box, so the test goes off first to let the clear reach the whole
    // buffer.
    glDisable(GL_SCISSOR_TEST);
    // With depth cleared to 0, GL_LESS fails for every fragment, since window depth is not below
    // 0. Stencil 0 likewise fails the test for equality with 1. The clear depth then returns to
    // its default of 1.
    glClearDepth(0.0);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glEnable(GL_SCISSOR_TEST);
    // The middle half in each direction: a 640 x 360 target gets a 320 x 180 box at (160, 90).
    glScissor(width_ / 4, height_ / 4, width_ / 2, height_ / 2);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (int unit = 0; unit < kSamplerUnits; ++unit) {
        glBindSampler(static_cast<GLuint>(unit), sampler_);
    }
}

void CompositingHostState::Reset()
{
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    for (int unit = 0; unit < kSamplerUnits; ++unit) {
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
}

void CompositingHostState::Release()
{
    // Detached by hand, because deleting a renderbuffer detaches it only from the framebuffer
    // bound at that moment.
    if (depthStencil_ != 0 && framebuffer_ != 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (depthStencil_ != 0) {
        glDeleteRenderbuffers(1, &depthStencil_);
        depthStencil_ = 0;
    }
    if (sampler_ != 0) {
        glDeleteSamplers(1, &sampler_);
        sampler_ = 0;
    }
    framebuffer_ = 0;
}

} // namespace qgtest
