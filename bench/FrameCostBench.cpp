// Milliseconds per frame of the built plugin at three output sizes: at its
// defaults, with every framework feature on, and beside them the host's own
// plain copy of the input at the same size. A program, not a test.
//
//   qg-bench [frames per row, default 3] [plugin path]
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/BenchFrames.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using qgbench::PluginFrameMs;
using qgbench::Setting;
using qgbench::Size;

const std::vector<Setting> kAllFeatures = {
    {"Scope", 1.0f},  {"Mask_Source", 1.0f}, {"Edge_Smooth", 0.8f}, {"Motion_Mode", 1.0f},
    {"Inertia", 2.0f}, {"Studio_3D", 1.0f},  {"Volume_3D", 1.0f},
};

// The debris layer with pieces flying: sparks thrown by a figure that jumps
// between two places every frame, timed once pieces have spawned.
const std::vector<Setting> kDebrisOn = {{"Material", 9.0f}, {"Debris", 1.0f}, {"Scope", 1.0f}};
constexpr int kDebrisWarmUpFrames = 30;

// The host blitting its input into its framebuffer: the floor any effect
// is measured against.
double CopyFrameMs(Size size, int frames, const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& target)
{
    GLuint readFramebuffer = 0;
    glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.name, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    double total = 0.0;
    for (int frame = -1; frame < frames; ++frame) {
        const qgbench::Clock::time_point start = qgbench::Clock::now();
        glBlitFramebuffer(0, 0, static_cast<GLint>(input.record.Width), static_cast<GLint>(input.record.Height), 0, 0,
                          size.width, size.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        qgbench::Finish();
        if (frame >= 0)
            total += qgbench::Milliseconds(start);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readFramebuffer);
    return total / frames;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string path = argc > 2 ? argv[2] : QG_PLUGIN_PATH;

    qgbench::BenchHost bench;
    if (!bench.Open("qg-bench", path))
        return 1;
    const ffglhost::PluginHost& host = *bench.host;
    std::string error;

    std::printf("ms per frame, %d frames per row after one untimed frame (%s)\n", frames, path.c_str());
    std::printf("%-11s %12s %14s %12s %12s\n", "size", "defaults", "all features", "debris", "host copy");
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{3840, 2160}}) {
        ffglhost::InputTexture input;
        ffglhost::InputTexture moved;
        ffglhost::HostFramebuffer target;
        if (!input.Create(qgbench::FigurePicture(size.width, size.height), &error) ||
            !moved.Create(qgbench::FigurePicture(size.width, size.height, 0.05f), &error) ||
            !target.Create(size.width, size.height, &error)) {
            std::fprintf(stderr, "qg-bench: %s\n", error.c_str());
            return 1;
        }
        const double defaults = PluginFrameMs(host, size, {}, frames, input, target);
        const double all = PluginFrameMs(host, size, kAllFeatures, frames, input, target);
        const double debris =
            PluginFrameMs(host, size, kDebrisOn, frames, input, target, &moved, kDebrisWarmUpFrames);
        const double copy = CopyFrameMs(size, frames, input, target);
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-11s %12.2f %14.2f %12.2f %12.2f\n", label.c_str(), defaults, all, debris, copy);
        std::fflush(stdout);
        input.Release();
        moved.Release();
        target.Release();
    }
    return 0;
}
