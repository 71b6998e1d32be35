// Drives an effect object of the test binary into a float host framebuffer,
// so whatever values the effect writes come back as numbers.
#pragma once

#include "host/HostTextures.h"
#include "plugin/Plugin.h"

#include "support/FloatTarget.h"

#include <vector>

namespace qgtest {

class FloatFrame {
public:
    // A width x height RGBA32F host framebuffer and an input picture.
    bool Create(int width, int height, const ffglhost::RgbaImage& picture);
    void Release();

    // GL set-up with the framebuffer's size as the plugin viewport.
    bool Setup(ffglqs::Plugin& effect) const;
    // Another framebuffer size; the effect's plugin viewport follows.
    bool Resize(ffglqs::Plugin& effect, int width, int height);

    // Sets the host time, binds the framebuffer with a matching viewport,
    // draws one frame and unbinds.
    FFResult Draw(ffglqs::Plugin& effect, double hostTime) const;

    bool Update(const ffglhost::RgbaImage& picture) { return input_.Update(picture); }
    // The four channels at (x, y) from the bottom left.
    std::vector<float> Texel(int x, int y) const { return target_.ReadTexel(x, y); }
    const FloatTarget& Target() const { return target_; }
    const ffglhost::InputTexture& Input() const { return input_; }

private:
    ffglhost::InputTexture input_;
    FloatTarget target_;
};

// A solid opaque picture whose red channel is `red`.
ffglhost::RgbaImage RedPicture(int width, int height, unsigned char red);

} // namespace qgtest
