// A fresh copy of the built plugin driven through the host library, with the
// state check watching every call. The copy runs on the demo clock (host time
// drives its time uniforms), so two instances given the same host times draw
// the same frames; the environment is restored when the session ends.
#pragma once

#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/StateCheck.h"

#include <memory>
#include <string>

namespace qgtest {

class PluginSession {
public:
    std::unique_ptr<ffglhost::PluginLibrary> library;
    std::unique_ptr<ffglhost::PluginHost> host;
    ffglhost::StateCheck check;

    PluginSession() = default;
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;
    ~PluginSession();

    bool Open(std::string* error);

    // Clears the host framebuffer, draws one frame of instance over input
    // into it and reads it back; false when the call or readback fails.
    bool DrawFrame(void* instance, const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& target,
                   ffglhost::RgbaImage* out) const;

private:
    bool switchedClock_ = false;
    bool hadClockSwitch_ = false;
    std::string previousClockSwitch_;
};

// A premultiplied picture whose neighbouring pixels all differ: a pattern in
// blue, gradients in red and green, and a checkerboard of opaque and
// translucent 8 x 8 squares.
ffglhost::RgbaImage MakeTestPicture(int width, int height);

// The largest difference of any channel of any pixel (images of one size).
int MaxChannelDifference(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b);

// Where two images differ by more than tolerance: the count, the bounding box
// and the worst pixel with both values, for failure messages.
std::string DescribeDifferences(const ffglhost::RgbaImage& a, const ffglhost::RgbaImage& b, int tolerance);

} // namespace qgtest
