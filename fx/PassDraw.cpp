#include "fx/PassDraw.h"

namespace fx {

void ClearTarget(const RenderTarget& target)
{
    if (!target.Exists()) {
        return;
    }
    FramebufferBindingScope bound(target.framebuffer);
    // glClearBufferfv leaves the clear colour alone. The frame's render state
    // has scissor test and colour mask out of the way.
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, zero);
}

} // namespace fx
