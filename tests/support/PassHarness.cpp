/*
 * Runs a fragment shader on float images and gives tests the numbers it wrote, plus a CPU image to
 * compute the expected ones. A test fills PassImages, compiles a PassProgram, draws into an image
 * or into the target of a PassImageSet for several outputs, and reads the image back.
 * PassProgram::Draw takes samplers in list order as texture units 0, 1, 2 and so on, and puts back
 * the bindings, program and viewport it changes.
 */
#include "support/PassHarness.h"

#include "platform/GlLoader.h"
#include "shaders/PassVertexShader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qgtest {

void PassTest::SetUp()
{
    GlTest::SetUp();
    // An ASSERT in the base SetUp only returns from that function, so its failure has to be
    // checked here before going on.
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(platform::LoadGlEntryPoints()) << "the plugin's GL entry points did not load";
}

bool PassImage::Create(int w, int h, const float* rgba, GLenum internalFormat)
{
    Release();
    width = w;
    height = h;
    GLint previousTexture = 0;
    GLint previousDraw = 0;
    GLint previousRead = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);

    std::vector<float> zeros;
    // A null pointer would leave the texels undefined, so a missing picture becomes zeros.
    if (rgba == nullptr) {
        zeros.assign(static_cast<size_t>(w) * h * 4, 0.0f);
        rgba = zeros.data();
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, GL_RGBA, GL_FLOAT, rgba);
    // The default minification filter needs mipmaps; with level 0 alone the texture would be
    // incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    if (!complete) {
        Release();
        return false;
    }
    return true;
}

bool PassImage::Create(int w, int h, const std::vector<float>& rgba, GLenum internalFormat)
{
    // The pointer overload cannot know the length, so a mismatch is refused here; a 2 x 2 image
    // needs 16 floats. The existing image is kept in that case.
    if (rgba.size() != static_cast<size_t>(w) * h * 4) {
        return false;
    }
    return Create(w, h, rgba.data(), internalFormat);
}

// Replaces the texels of the existing texture, so framebuffers it is attached to stay valid. rgba
// must hold width * height * 4 floats.
void PassImage::Upload(const std::vector<float>& rgba)
{
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
}

void PassImage::Release()
{
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    width = 0;
    height = 0;
}

// Attaches the images' textures to one framebuffer, the first at colour attachment 0, the next at
// 1 and so on. The set does not own the textures, so the images must outlive its use.
bool PassImageSet::Create(std::initializer_list<const PassImage*> images)
{
    Release();
    if (images.size() < 2 || images.size() > 4) {
        return false;
    }
    const PassImage& first = **images.begin();
    glGenFramebuffers(1, &target.framebuffer);
    target.width = first.width;
    target.height = first.height;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    GLenum outputs[4] = {};
    GLsizei n = 0;
    bool sameSize = true;
    for (const PassImage* image : images) {
        outputs[n] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(n);
        glFramebufferTexture2D(GL_FRAMEBUFFER, outputs[n], GL_TEXTURE_2D, image->texture, 0);
        // Attachments of different sizes can still be complete, with drawing limited to the area
        // they share, so the sizes are compared by hand.
        sameSize = sameSize && image->width == first.width && image->height == first.height;
        ++n;
    }
    // A new framebuffer writes only to attachment 0; this routes shader output i to attachment i,
    // and the framebuffer object remembers it.
    glDrawBuffers(n, outputs);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return complete && sameSize;
}

void PassImageSet::Release()
{
    if (target.framebuffer != 0) {
        glDeleteFramebuffers(1, &target.framebuffer);
    }
    // Create leaves target.texture at 0, so deleting the framebuffer is enough, and this clears
    // the size as well.
    target = PassImage{};
}

std::vector<float> ReadFramebufferFloats(GLuint framebuffer, int width, int height)
{
    std::vector<float> out(static_cast<size_t>(width) * height * 4, 0.0f);
    GLint previousRead = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return out;
}

std::vector<float> PassImage::Read() const
{
    return ReadFramebufferFloats(framebuffer, width, height);
}

bool PassProgram::Compile(const char* fragment)
{
    Release();
    if (!quad_.Create()) {
        return false;
    }
    return program_.Compile(shaders::kPassVS, "", fragment);
}

void PassProgram::Release()
{
    program_.Release();
    quad_.Release();
}

void PassProgram::Draw(const PassImage& target, std::initializer_list<PassSampler> samplers,
                       std::initializer_list<PassUniform> uniforms)
{
    GLint previousDraw = 0;
    GLint previousRead = 0;
    GLint previousProgram = 0;
    GLint previousUnit = 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glGetIntegerv(GL_VIEWPORT, viewport);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(program_.Name());

    std::vector<GLint> previousTextures;
    int unit = 0;
    for (const PassSampler& sampler : samplers) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Read after the unit is made active, since the texture binding belongs to the active
        // unit.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        previousTextures.push_back(previous);
        glBindTexture(GL_TEXTURE_2D, sampler.image->texture);
        program_.SetInt(sampler.name, unit);
        ++unit;
    }
    for (const PassUniform& uniform : uniforms) {
        // A count other than 1 is sent as a vec2, so two components are the most a uniform carries
        // here.
        switch (uniform.count) {
        case 1: program_.SetFloat(uniform.name, uniform.value[0]); break;
        default: program_.SetVec2(uniform.name, uniform.value[0], uniform.value[1]); break;
        }
    }

    quad_.Draw();

    for (int i = unit - 1; i >= 0; --i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTextures[static_cast<size_t>(i)]));
    }
    // Restored after the loop, which has to switch units to reach their bindings.
    glActiveTexture(static_cast<GLenum>(previousUnit));
    glUseProgram(static_cast<GLuint>(previousProgram));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

CpuImage::CpuImage(int w, int h, std::vector<float> data) : width(w), height(h), rgba(std::move(data)) {}

CpuImage::CpuImage(int w, int h, float r, float g, float b, float a) : width(w), height(h)
{
    rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
}

// Bilinear lookup in the way of GL_LINEAR with GL_CLAMP_TO_EDGE, the sampling that PassImage sets.
// Texel centres lie at half steps: with width 4, u = 0.5 gives x = 1.5, an even mix of texels 1
// and 2, while u = 0.125 gives exactly texel 0.
float CpuImage::Sample(float u, float v, int c) const
{
    float x = u * static_cast<float>(width) - 0.5f;
    float y = v * static_cast<float>(height) - 0.5f;
    // floor, not a cast, because x can be negative: u = 0 gives x = -0.5, so x0 = -1 and ax = 0.5.
    float fx = std::floor(x);
    float fy = std::floor(y);
    float ax = x - fx;
    float ay = y - fy;
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    auto texel = [&](int tx, int ty) {
        // Beyond the edge both neighbours clamp to the same texel, so the blend returns its value.
        tx = std::clamp(tx, 0, width - 1);
        ty = std::clamp(ty, 0, height - 1);
        return At(tx, ty)[c];
    };
    float bottom = texel(x0, y0) * (1.0f - ax) + texel(x0 + 1, y0) * ax;
    float top = texel(x0, y0 + 1) * (1.0f - ax) + texel(x0 + 1, y0 + 1) * ax;
    return bottom * (1.0f - ay) + top * ay;
}

}  // namespace qgtest
