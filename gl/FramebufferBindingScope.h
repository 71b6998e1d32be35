// Binds a framebuffer for the lifetime of a scope and puts the previous draw
// and read framebuffers back when it ends.
#pragma once

#include "platform/Gl.h"

namespace gl {

// The draw and read framebuffer bindings to return to. They may differ: a
// host can read from one framebuffer while drawing into another.
struct FramebufferBindings {
    GLuint draw = 0;
    GLuint read = 0;

    // Asks GL; two state queries.
    static FramebufferBindings Current();
};

class FramebufferBindingScope {
public:
    // Reads the bindings to restore from GL. For set-up work (target creation,
    // allocation clears), which runs only when a size changes.
    explicit FramebufferBindingScope(GLuint framebuffer);

    // Restores bindings the caller already knows. The frame pipeline runs a
    // dozen passes per frame and knows the host framebuffer from the frame
    // record (or reads the bindings once at frame entry), so its passes take
    // this form and never stall the driver with a query per pass.
    FramebufferBindingScope(GLuint framebuffer, FramebufferBindings restore);

    ~FramebufferBindingScope();

    FramebufferBindingScope(const FramebufferBindingScope&) = delete;
    FramebufferBindingScope& operator=(const FramebufferBindingScope&) = delete;

private:
    FramebufferBindings restore_;
};

} // namespace gl
