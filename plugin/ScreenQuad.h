// Two triangles over the whole viewport: attribute 0 is the position (x, y, z),
// attribute 1 the texture coordinate (u, v).
#pragma once

#include "platform/Gl.h"

namespace ffglqs {

struct ScreenQuad {
    GLuint vertexArray = 0;
    GLuint buffer = 0;

    // Leaves no binding behind; on failure releases what it made.
    bool Create();
    void Draw() const;
    void Release();
};

} // namespace ffglqs
