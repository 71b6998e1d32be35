// Drives an effect object of the test binary the way a host does: its input
// texture and framebuffer, one DrawFrame per call, the picture read back.
#pragma once

#include "host/HostTextures.h"
#include "plugin/Plugin.h"

#include <string>

namespace qgtest {

class DirectFrame {
public:
    // A width x height host framebuffer and an input picture of its own size
    // (or inside a hardware texture of hardwareWidth x hardwareHeight).
    bool Create(int width, int height, const ffglhost::RgbaImage& picture, int hardwareWidth = 0,
                int hardwareHeight = 0);
    void Release();

    // The plugin viewport is the framebuffer's size.
    bool Setup(ffglqs::Plugin& effect) const;

    // Binds the host framebuffer with a matching viewport, draws one frame,
    // unbinds. `withInput` false sends a record without textures.
    FFResult Draw(ffglqs::Plugin& effect, bool withInput = true) const;
    FFResult Draw(ffglqs::Plugin& effect, double hostTime) const;

    bool Read(ffglhost::RgbaImage* out) const { return target_.ReadRgba8(out); }
    void Clear(float r, float g, float b, float a) const { target_.Clear(r, g, b, a); }
    bool Update(const ffglhost::RgbaImage& picture) { return input_.Update(picture); }
    const ffglhost::HostFramebuffer& Target() const { return target_; }
    const ffglhost::InputTexture& Input() const { return input_; }

private:
    ffglhost::InputTexture input_;
    ffglhost::HostFramebuffer target_;
};

// A picture of one colour with an opaque square of another at (x, y), side s;
// premultiplied.
ffglhost::RgbaImage SquareOn(int width, int height, const unsigned char background[4], const unsigned char square[4],
                             int x, int y, int side);

} // namespace qgtest
