/*
 * Prepares a headless GL context and a loaded plugin for the benchmarks, times the plugin's
 * frames, and paints the pictures fed to it. Open has to succeed before the GL work of the other
 * functions, since it makes the context current. PluginFrameMs then takes one plugin instance from
 * creation to destruction, drawing a picture into a framebuffer and averaging the timed frames.
 */
#include "support/BenchFrames.h"

#include "host/HostGl.h"
#include "host/HostProgram.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace qgbench {

bool BenchHost::Open(const char* program, const std::string& pluginPath)
{
    std::string error;
    context = ffglhost::HeadlessGlContext::Create(&error);
    if (!context || !context->MakeCurrent()) {
        std::fprintf(stderr, "%s: no GL context: %s\n", program, error.c_str());
        return false;
    }
    library = ffglhost::PluginLibrary::Load(pluginPath, &error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    host = std::make_unique<ffglhost::PluginHost>(*library);
    host->Initialise();
    return true;
}

// The body runs before the members are destroyed, so the plugin is deinitialised while its library
// and the context still exist. host is null when Open failed before making it.
BenchHost::~BenchHost()
{
    if (host)
        host->Deinitialise();
}

unsigned LinkProgram(const char* vertex, const char* fragment)
{
    return ffglhost::LinkHostProgram(vertex, fragment);
}

void Finish()
{
    glFinish();
}

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double PluginFrameMs(const ffglhost::PluginHost& host, Size size, const std::vector<Setting>& settings, int frames,
                     const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& target,
                     const ffglhost::InputTexture* other, int warmUp)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, size.width, size.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    const ffglhost::PluginAnswer made = host.Instantiate(viewport);
    // A negative result cannot be mistaken for a time, as sums from a steady clock are not
    // negative.
    if (made.Failed())
        return -1.0;
    void* instance = made.Pointer();
    for (const Setting& s : settings)
        host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter(s.name)), s.value);
    double total = 0.0;
    // Negative frames are the warm-up: with warmUp 1 and frames 3 the loop runs -1, 0, 1, 2 and
    // times the last three. The plugin's clock starts at 1.0 s and steps by 1/60 s through both
    // kinds.
    for (int frame = -warmUp; frame < frames; ++frame) {
        host.SetTime(instance, 1.0 + (frame + warmUp) / 60.0);
        const ffglhost::InputTexture& picture = (other != nullptr && (frame & 1) != 0) ? *other : input;
        const Clock::time_point start = Clock::now();
        host.Process(instance, &picture.record, target.framebuffer);
        // GL calls may return before the GPU has drawn, so the wait belongs inside the timed span.
        Finish();
        if (frame >= 0)
            total += Milliseconds(start);
    }
    host.Deinstantiate(instance);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return total / frames;
}

ffglhost::RgbaImage FigurePicture(int width, int height, float shift)
{
    ffglhost::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Both axes are divided by the height, so the disc stays round with a radius of 0.3
            // heights. At 36x1080 without a shift dx stays within about 0.017, and the disc fills
            // the whole width of the middle rows.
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

bool FigureFrames::Create(const char* program, Size size)
{
    std::string error;
    if (!input.Create(FigurePicture(size.width, size.height), &error) ||
        !moved.Create(FigurePicture(size.width, size.height, 0.05f), &error) ||
        !target.Create(size.width, size.height, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        Release();
        return false;
    }
    return true;
}

void FigureFrames::Release()
{
    input.Release();
    moved.Release();
    target.Release();
}

} // namespace qgbench
