// Milliseconds per frame of the built plugin at three output sizes: at its
// defaults, with every framework feature on, and beside them the host's own
// plain copy of the input at the same size. A program, not a test.
//
//   qg-bench [frames per row, default 3] [plugin path]
#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
    int width, height;
};

struct Setting {
    const char* name;
    float value;
};

const std::vector<Setting> kAllFeatures = {
    {"Scope", 1.0f},  {"Mask_Source", 1.0f}, {"Edge_Smooth", 0.8f}, {"Motion_Mode", 1.0f},
    {"Inertia", 2.0f}, {"Studio_3D", 1.0f},  {"Volume_3D", 1.0f},
};

// The frame has finished on the GPU when this returns.
void Finish()
{
    glFinish();
}

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The debris layer with pieces flying: sparks thrown by a figure that jumps
// between two places every frame, timed once pieces have spawned.
const std::vector<Setting> kDebrisOn = {{"Material", 9.0f}, {"Debris", 1.0f}, {"Scope", 1.0f}};
constexpr int kDebrisWarmUpFrames = 30;

// Average ms per frame of the plugin after untimed warm-up frames (programs
// and targets made on first use). A second input alternates with the first.
double PluginFrameMs(const ffglhost::PluginHost& host, Size size, const std::vector<Setting>& settings, int frames,
                     const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& target,
                     const ffglhost::InputTexture* other = nullptr, int warmUp = 1)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, size.width, size.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    const ffglhost::PluginAnswer made = host.Instantiate(viewport);
    if (made.Failed())
        return -1.0;
    void* instance = made.Pointer();
    for (const Setting& s : settings)
        host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter(s.name)), s.value);
    double total = 0.0;
    for (int frame = -warmUp; frame < frames; ++frame) {
        host.SetTime(instance, 1.0 + (frame + warmUp) / 60.0);
        const ffglhost::InputTexture& picture = (other != nullptr && (frame & 1) != 0) ? *other : input;
        const Clock::time_point start = Clock::now();
        host.Process(instance, &picture.record, target.framebuffer);
        Finish();
        if (frame >= 0)
            total += Milliseconds(start);
    }
    host.Deinstantiate(instance);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return total / frames;
}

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
        const Clock::time_point start = Clock::now();
        glBlitFramebuffer(0, 0, static_cast<GLint>(input.record.Width), static_cast<GLint>(input.record.Height), 0, 0,
                          size.width, size.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        Finish();
        if (frame >= 0)
            total += Milliseconds(start);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readFramebuffer);
    return total / frames;
}

// A premultiplied picture with a figure: an opaque disc on a translucent
// gradient, so the mask, keys and relief have something to work on.
ffglhost::RgbaImage FigurePicture(int width, int height, float shift = 0.0f)
{
    ffglhost::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float dx = (x - width * 0.5f) / height - shift, dy = (y - height * 0.5f) / height;
            const bool figure = dx * dx + dy * dy < 0.09f;
            const int alpha = figure ? 255 : 60;
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(alpha * x / width);
            p[1] = static_cast<std::uint8_t>(alpha * y / height);
            p[2] = static_cast<std::uint8_t>(figure ? 200 : alpha / 2);
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string path = argc > 2 ? argv[2] : QG_PLUGIN_PATH;

    std::string error;
    std::unique_ptr<ffglhost::HeadlessGlContext> context = ffglhost::HeadlessGlContext::Create(&error);
    if (!context || !context->MakeCurrent()) {
        std::fprintf(stderr, "qg-bench: no GL context: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<ffglhost::PluginLibrary> library = ffglhost::PluginLibrary::Load(path, &error);
    if (!library) {
        std::fprintf(stderr, "qg-bench: %s\n", error.c_str());
        return 1;
    }
    ffglhost::PluginHost host(*library);
    host.Initialise();

    std::printf("ms per frame, %d frames per row after one untimed frame (%s)\n", frames, path.c_str());
    std::printf("%-11s %12s %14s %12s %12s\n", "size", "defaults", "all features", "debris", "host copy");
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{3840, 2160}}) {
        ffglhost::InputTexture input;
        ffglhost::InputTexture moved;
        ffglhost::HostFramebuffer target;
        if (!input.Create(FigurePicture(size.width, size.height), &error) ||
            !moved.Create(FigurePicture(size.width, size.height, 0.05f), &error) ||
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
    host.Deinitialise();
    return 0;
}
