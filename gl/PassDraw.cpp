#include "gl/PassDraw.h"

namespace gl {

void ReportInputProblems(std::initializer_list<PassInput> inputs)
{
    if (inputs.size() > kMaxPassInputs) {
        ffgl::ReportFailure("a pass has %u inputs; the ones past the first %u are not bound (first sampler \"%s\")",
                            static_cast<unsigned>(inputs.size()), static_cast<unsigned>(kMaxPassInputs),
                            inputs.begin()->sampler);
    }
    for (const PassInput* a = inputs.begin(); a != inputs.end(); ++a) {
        for (const PassInput* b = a + 1; b != inputs.end(); ++b) {
            if (a->unit == b->unit) {
                ffgl::ReportFailure("a pass binds \"%s\" and \"%s\" to one texture unit, %u", a->sampler,
                                    b->sampler, a->unit);
            }
        }
    }
}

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

} // namespace gl
