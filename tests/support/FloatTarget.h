// An RGBA32F render target for shader tests: draw into it, read numbers back.
#pragma once

#include "host/HostGl.h"

#include <vector>

namespace qgtest {

struct FloatTarget {
    GLuint framebuffer = 0;
    GLuint texture = 0; // GL_RGBA32F, nearest filtering, clamp to edge
    int width = 0;
    int height = 0;

    bool Create(int width, int height);
    void Release();

    // Binds it as draw and read framebuffer with a matching viewport; the
    // previous bindings and viewport come back when the scope ends.
    class Bind {
    public:
        explicit Bind(const FloatTarget& target);
        ~Bind();
        Bind(const Bind&) = delete;
        Bind& operator=(const Bind&) = delete;

    private:
        GLint draw_ = 0, read_ = 0, viewport_[4] = {};
    };

    void Clear(float r, float g, float b, float a) const;
    // width * height * 4 floats, rows bottom to top.
    std::vector<float> Read() const;
    // The four channels of one texel (x, y from the bottom left).
    std::vector<float> ReadTexel(int x, int y) const;
};

// Draws two triangles over the viewport with the bound program: attribute 0
// is the position (x, y, 0, 1 from -1..1), attribute 1 the uv (0..1).
void DrawFullscreenQuad();

} // namespace qgtest
