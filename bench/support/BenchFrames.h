// What the frame-cost benchmarks share: timing one frame of the built plugin
// through its binary interface, and the picture they feed it.
#pragma once

#include "host/GlContext.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qgbench {

using Clock = std::chrono::steady_clock;

struct Size {
    int width, height;
};

struct Setting {
    const char* name;
    float value;
};

// A current headless GL context and the plugin loaded and initialised.
struct BenchHost {
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    std::unique_ptr<ffglhost::PluginLibrary> library;
    std::unique_ptr<ffglhost::PluginHost> host;

    // False after printing the reason, prefixed by the program's name.
    bool Open(const char* program, const std::string& pluginPath);
    ~BenchHost();
};

// A program of a vertex and a fragment text; 0 when it does not link.
unsigned LinkProgram(const char* vertex, const char* fragment);

// Blocks until the GPU has finished every frame sent so far.
void Finish();

double Milliseconds(Clock::time_point from);

// Average ms per frame of the plugin after untimed warm-up frames (programs
// and targets made on first use). A second input alternates with the first.
double PluginFrameMs(const ffglhost::PluginHost& host, Size size, const std::vector<Setting>& settings, int frames,
                     const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& target,
                     const ffglhost::InputTexture* other = nullptr, int warmUp = 1);

// A premultiplied picture with a figure: an opaque disc on a translucent
// gradient, so the mask, keys and relief have something to work on.
ffglhost::RgbaImage FigurePicture(int width, int height, float shift = 0.0f);

// The figure, the figure moved a little, and a framebuffer, all of one size.
struct FigureFrames {
    ffglhost::InputTexture input;
    ffglhost::InputTexture moved;
    ffglhost::HostFramebuffer target;

    // False after printing the reason, prefixed by the program's name.
    bool Create(const char* program, Size size);
    void Release();
};

} // namespace qgbench
