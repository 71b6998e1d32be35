// What a host hands a plugin and gets back: input textures (premultiplied
// RGBA8, bottom-left origin, the picture possibly inside a larger hardware
// texture) and a framebuffer of the viewport size that can be read back.
// These are host-side calls: they restore the texture and framebuffer
// bindings they change.
#pragma once

#include "host/HostGl.h"

#include "ffgl/FFGLTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ffglhost {

// RGBA8 pixels, rows bottom to top, 4 bytes per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Float RGBA pixels, rows bottom to top, 4 floats per pixel.
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    float* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const float* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct InputTexture {
    GLuint name = 0;
    FFGLTextureStruct record{}; // what code 17 is given

    // The picture (width x height) sits at the bottom-left of a hardware
    // texture of hardwareWidth x hardwareHeight (0 = same as the picture);
    // the rest is filled with paddingRgba. Linear filtering, clamp to edge.
    bool Create(const RgbaImage& picture, int hardwareWidth, int hardwareHeight,
                const std::uint8_t paddingRgba[4], std::string* error);
    bool Create(const RgbaImage& picture, std::string* error);
    // Replaces the picture (same size) of an existing texture.
    bool Update(const RgbaImage& picture);
    void Release();
};

struct HostFramebuffer {
    GLuint framebuffer = 0;
    GLuint texture = 0; // GL_RGBA8 colour attachment
    int width = 0;
    int height = 0;

    bool Create(int width, int height, std::string* error);
    void Release();

    // Clears to a colour (restores the bindings and clear colour it touches).
    void Clear(float r, float g, float b, float a) const;
    bool ReadRgba8(RgbaImage* out) const;
    bool ReadFloat(FloatImage* out) const;
};

// A solid RGBA8 picture.
RgbaImage MakeSolidImage(int width, int height, const std::uint8_t rgba[4]);

} // namespace ffglhost
