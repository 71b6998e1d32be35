// Milliseconds per frame of the built plugin at three output sizes: at its
// defaults, with every framework feature on, and beside them the host's own
// plain copy of the input at the same size. A program, not a test.
//
//   qg-bench [frames per row, default 3] [plugin path]
//
// With "debris" first, what the debris layer costs instead: Sparks at full
// amount with Person scope, pieces flying, against the same frames without
// debris, at 640x360 and 1920x1080; the two are timed in alternating rounds
// of the same run, so a busy machine weighs on both alike.
//
//   qg-bench debris [frames per round, default 10] [plugin path]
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
const std::vector<Setting> kDebrisOff = {{"Scope", 1.0f}};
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

// The figure in two places, and the host's framebuffer, at one size.
struct FigureFrames {
    ffglhost::InputTexture input;
    ffglhost::InputTexture moved;
    ffglhost::HostFramebuffer target;

    bool Create(Size size, std::string* error)
    {
        return input.Create(FigurePicture(size.width, size.height), error) &&
               moved.Create(FigurePicture(size.width, size.height, 0.05f), error) &&
               target.Create(size.width, size.height, error);
    }
    void Release()
    {
        input.Release();
        moved.Release();
        target.Release();
    }
};

// Debris frames against the same frames without debris: two instances fed
// the same pictures, timed frame by frame in turn after untimed warm-up
// frames (the pieces spawn within them).
void CompareDebris(const ffglhost::PluginHost& host, int frames)
{
    std::printf("debris cost: Sparks, Debris 1, Person scope against Person scope alone; ms per frame, %d frames "
                "each, timed in turn\n",
                frames);
    std::printf("%-11s %12s %12s %8s\n", "size", "without", "debris", "ratio");
    for (const Size size : {Size{640, 360}, Size{1920, 1080}}) {
        std::string error;
        FigureFrames pictures;
        if (!pictures.Create(size, &error)) {
            std::fprintf(stderr, "qg-bench: %s\n", error.c_str());
            return;
        }
        const ffglhost::InputTexture& input = pictures.input;
        const ffglhost::InputTexture& moved = pictures.moved;
        const ffglhost::HostFramebuffer& target = pictures.target;
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, size.width, size.height);
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
        void* instances[2] = {host.Instantiate(viewport).Pointer(), host.Instantiate(viewport).Pointer()};
        if (instances[0] == nullptr || instances[1] == nullptr) {
            std::fprintf(stderr, "qg-bench: no instance at %dx%d\n", size.width, size.height);
            return;
        }
        const std::vector<Setting>* settings[2] = {&kDebrisOff, &kDebrisOn};
        double total[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k)
            for (const Setting& s : *settings[k])
                host.SetParameter(instances[k], static_cast<FFUInt32>(host.FindParameter(s.name)), s.value);
        for (int frame = -kDebrisWarmUpFrames; frame < frames; ++frame) {
            const ffglhost::InputTexture& picture = (frame & 1) != 0 ? moved : input;
            for (int k = 0; k < 2; ++k) {
                host.SetTime(instances[k], 1.0 + (frame + kDebrisWarmUpFrames) / 60.0);
                const Clock::time_point start = Clock::now();
                host.Process(instances[k], &picture.record, target.framebuffer);
                Finish();
                if (frame >= 0)
                    total[k] += Milliseconds(start);
            }
        }
        for (void* instance : instances)
            host.Deinstantiate(instance);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-11s %12.2f %12.2f %7.2fx\n", label.c_str(), total[0] / frames, total[1] / frames,
                    total[1] / total[0]);
        std::fflush(stdout);
        pictures.Release();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool debrisOnly = argc > 1 && std::string(argv[1]) == "debris";
    if (debrisOnly) {
        --argc;
        ++argv;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : (debrisOnly ? 10 : 3);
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
    if (debrisOnly) {
        CompareDebris(host, frames);
        host.Deinitialise();
        return 0;
    }

    std::printf("ms per frame, %d frames per row after one untimed frame (%s)\n", frames, path.c_str());
    std::printf("%-11s %12s %14s %12s %12s\n", "size", "defaults", "all features", "debris", "host copy");
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}, Size{3840, 2160}}) {
        FigureFrames pictures;
        if (!pictures.Create(size, &error)) {
            std::fprintf(stderr, "qg-bench: %s\n", error.c_str());
            return 1;
        }
        const ffglhost::InputTexture& input = pictures.input;
        const ffglhost::InputTexture& moved = pictures.moved;
        const ffglhost::HostFramebuffer& target = pictures.target;
        const double defaults = PluginFrameMs(host, size, {}, frames, input, target);
        const double all = PluginFrameMs(host, size, kAllFeatures, frames, input, target);
        const double debris =
            PluginFrameMs(host, size, kDebrisOn, frames, input, target, &moved, kDebrisWarmUpFrames);
        const double copy = CopyFrameMs(size, frames, input, target);
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-11s %12.2f %14.2f %12.2f %12.2f\n", label.c_str(), defaults, all, debris, copy);
        std::fflush(stdout);
        pictures.Release();
    }
    host.Deinitialise();
    return 0;
}
