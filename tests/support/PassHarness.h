// Runs one analysis pass program on small float fixtures: upload arrays as
// textures, draw the pass over a whole target, read the numbers back; and a
// CPU sampler that filters exactly like those textures, for the models the
// tests compare against.
#pragma once

#include "platform/Gl.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"
#include "support/SharedGlContext.h"

#include <initializer_list>
#include <vector>

namespace qgtest {

// A texture with its own framebuffer, so it serves as pass input and target
// alike. Linear filtering and clamp-to-edge, like the plugin's field targets.
struct PassImage {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;

    // rgba: width * height * 4 floats, rows bottom to top; null leaves zeros.
    bool Create(int width, int height, const float* rgba = nullptr, GLenum internalFormat = GL_RGBA32F);
    bool Create(int width, int height, const std::vector<float>& rgba, GLenum internalFormat = GL_RGBA32F);
    void Upload(const std::vector<float>& rgba);
    void Release();

    std::vector<float> Read() const;
};

// Every texel of a framebuffer's first colour attachment as RGBA floats, rows
// bottom to top; the read binding comes back.
std::vector<float> ReadFramebufferFloats(GLuint framebuffer, int width, int height);

// A framebuffer drawing into two to four images of one size at once (colour
// attachments 0, 1, ... in order) for a program with several outputs;
// `target` is what Draw takes (its texture is 0). It owns only the
// framebuffer.
struct PassImageSet {
    PassImage target;

    bool Create(std::initializer_list<const PassImage*> images);
    void Release();
};

struct PassSampler {
    const char* name;
    const PassImage* image;
};

// A float uniform of one to four components, set by name.
struct PassUniform {
    PassUniform(const char* name, float x) : name(name), count(1), value{x, 0, 0, 0} {}
    PassUniform(const char* name, float x, float y) : name(name), count(2), value{x, y, 0, 0} {}
    const char* name;
    int count;
    float value[4];
};

// The pass vertex shader with one fragment program, drawn over the
// plugin's own screen quad.
class PassProgram {
public:
    bool Compile(const char* fragment);
    void Release();

    // Draws the screen quad into the whole of target with the samplers on
    // units 0, 1, ... in order; every binding and the viewport are restored.
    void Draw(const PassImage& target, std::initializer_list<PassSampler> samplers,
              std::initializer_list<PassUniform> uniforms);

private:
    ffglqs::ShaderProgram program_;
    ffglqs::ScreenQuad quad_;
};

// CPU copy of an image, sampled the way GL_LINEAR with clamp-to-edge does.
struct CpuImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    CpuImage() = default;
    CpuImage(int width, int height, std::vector<float> rgba);
    CpuImage(int width, int height, float r, float g, float b, float a);

    float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // Channel c of the bilinear sample at uv.
    float Sample(float u, float v, int c) const;
};

// The shared context is current and the plugin's GL entry points are loaded.
class PassTest : public GlTest {
protected:
    void SetUp() override;
};

// Texel centre of (x, y) in uv units of a width x height image.
inline float CentreU(int x, int width) { return (static_cast<float>(x) + 0.5f) / static_cast<float>(width); }

}  // namespace qgtest
