#include "fx/PassDraw.h"

namespace fx {

void ClearTarget(const RenderTarget& target)
{
    if (!target.Exists()) {
        return;
    }
    FramebufferBindingScope bound(target.framebuffer);
    // glClearBufferfv leaves the clear colour alone; the whole attachment is
    // cleared unless a scissor test is on, so it is switched off meanwhile.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, zero);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

} // namespace fx
