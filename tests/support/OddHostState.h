// Host GL state that no plugin would choose, but that leaves its drawing
// unchanged: a bound program, vertex array and buffer of the host's own,
// textures on several units with unit 3 active, a separate read framebuffer,
// blending enabled as a plain copy and a scissor box that covers everything.
// A plugin call must leave all of it exactly as it was.
#pragma once

#include "host/HostGl.h"

namespace qgtest {

class OddHostState {
public:
    // Makes the host's own objects (context current).
    bool Create();
    // Binds everything, with hostFramebuffer as draw framebuffer and the
    // given viewport (and scissor box).
    void Apply(GLuint hostFramebuffer, int width, int height) const;
    // Back to the context's defaults (nothing bound, unit 0, no blend...).
    static void Reset();
    void Release();

    static constexpr int kTexturedUnits[] = {0, 1, 2, 5, 15};

private:
    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
    GLuint textures_[5] = {};
    GLuint readFramebuffer_ = 0;
    GLuint readTexture_ = 0;
};

} // namespace qgtest
