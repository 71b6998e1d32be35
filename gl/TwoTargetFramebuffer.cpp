/*
 * Joins the colour textures of two render targets in one framebuffer, so that one draw can write
 * both. Create rejects unsuitable input before making a GL name, then attaches and checks under a
 * scoped binding. Release serves both the owner and Create's last failure path, and leaves the
 * record ready for another Create.
 */
#include "gl/TwoTargetFramebuffer.h"

#include "ffgl/FailureReport.h"
#include "gl/FramebufferBindingScope.h"

namespace gl {

bool TwoTargetFramebuffer::Create(const RenderTarget& first, const RenderTarget& second)
{
    // A 640x360 target paired with a 640x480 one is refused here, with the record unchanged.
    if (framebuffer != 0 || !first.Exists() || !second.Exists() || first.width != second.width ||
        first.height != second.height) {
        ffgl::ReportFailure("two-target framebuffer: needs two existing targets of one size (%dx%d and %dx%d)",
                            first.width, first.height, second.width, second.height);
        return false;
    }
    glGenFramebuffers(1, &framebuffer);
    if (framebuffer == 0) {
        ffgl::ReportFailure("two-target framebuffer %dx%d: GL gave no framebuffer name", first.width, first.height);
        return false;
    }
    width = first.width;
    height = first.height;
    GLenum status = 0;
    {
        FramebufferBindingScope bind(framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.colourTexture, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.colourTexture, 0);
        // Part of the framebuffer's own state: set once here.
        const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, outputs);
        // Asked inside the scope because the query is about the bound framebuffer; status is
        // declared outside so that Release runs only after the scope has ended.
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ffgl::ReportFailure("two-target framebuffer %dx%d: incomplete (status 0x%04x)", width, height, status);
        Release();
        return false;
    }
    return true;
}

void TwoTargetFramebuffer::Release()
{
    width = 0;
    height = 0;
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
}

} // namespace gl
