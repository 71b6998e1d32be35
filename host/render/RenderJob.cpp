#include "host/render/RenderJob.h"

#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/render/AlphaConversion.h"
#include "host/render/ContactSheet.h"
#include "host/render/FrameSource.h"
#include "host/render/FrameTimings.h"
#include "host/render/Interruption.h"
#include "host/render/ParameterCatalog.h"
#include "host/render/PendingFile.h"
#include "host/render/PngIo.h"
#include "host/render/ProgressReporter.h"
#include "host/render/VideoPipe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace ffglrender {

namespace fs = std::filesystem;

namespace {

constexpr double kDefaultFps = 30.0;
constexpr const char* kProgramName = "ffgl-render";
constexpr const char* kProgramVersion = "1.0";

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Fail(std::FILE* err, const std::string& message, int code = kExitFailure)
{
    std::fprintf(err, "%s: error: %s\n", kProgramName, message.c_str());
    return code;
}

// Files (top row first) and GL textures (bottom row first) meet here.
void FlipRowsToHost(const Picture& from, ffglhost::RgbaImage* to)
{
    to->width = from.width;
    to->height = from.height;
    to->pixels.resize(from.ByteCount());
    const std::size_t row = static_cast<std::size_t>(from.width) * 4u;
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to->pixels.data() + static_cast<std::size_t>(from.height - 1 - y) * row, from.Row(y), row);
    }
}

void FlipRowsFromHost(const ffglhost::RgbaImage& from, Picture* to)
{
    to->Resize(from.width, from.height);
    const std::size_t row = static_cast<std::size_t>(from.width) * 4u;
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to->Row(y), from.pixels.data() + static_cast<std::size_t>(from.height - 1 - y) * row, row);
    }
}

std::string SizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// Owns the plugin-wide and instance state so that every exit path releases
// GL objects with the context current, deletes the instance and
// deinitialises the plugin.
struct Session {
    std::unique_ptr<ffglhost::PluginLibrary> library;
    std::unique_ptr<ffglhost::PluginHost> host;
    bool initialised = false;
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    void* instance = nullptr;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer framebuffer;

    ~Session()
    {
        if (context) {
            if (instance) {
                host->Deinstantiate(instance);
            }
            input.Release();
            framebuffer.Release();
            ffglhost::HeadlessGlContext::ReleaseCurrent();
        }
        if (initialised) {
            host->Deinitialise();
        }
        host.reset();
        context.reset();
        library.reset();
    }
};

// Tempo and phase: four beats to the bar, the phase running 0..1 per bar.
float BarPhaseAt(double seconds, const RenderOptions& options)
{
    const double bars = seconds * options.bpm / 240.0;
    const double phase = std::fmod(options.barPhase + bars, 1.0);
    return static_cast<float>(phase < 0.0 ? phase + 1.0 : phase);
}

} // namespace

std::string DefaultPluginPath()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return "QariGlimmet.so";
    }
    return (self.parent_path() / "QariGlimmet.so").string();
}

int RunRenderJob(const RenderOptions& options, std::FILE* out, std::FILE* err)
{
    if (options.help) {
        std::fputs(UsageText().c_str(), out);
        return kExitSuccess;
    }
    // Frames are made offline, so the plugin's clock must follow host time,
    // not the wall clock.
    ::setenv("FX_DEMO_CLOCK", "1", 0);

    Session session;
    const std::string pluginPath = options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath;
    std::string error;
    session.library = ffglhost::PluginLibrary::Load(pluginPath, &error);
    if (!session.library) {
        return Fail(err, "cannot load the plugin '" + pluginPath + "': " + error);
    }
    session.host = std::make_unique<ffglhost::PluginHost>(*session.library);
    const ffglhost::PluginHost& host = *session.host;
    const PluginInfoStruct* info = host.Info();
    if (!info) {
        return Fail(err, "the plugin '" + pluginPath + "' does not describe itself (code 0 failed)");
    }
    const std::string pluginName = ffglhost::PluginNameText(*info);
    if (host.Initialise().Failed()) {
        return Fail(err, "the plugin '" + pluginName + "' (" + pluginPath + ") failed to initialise");
    }
    session.initialised = true;

    std::vector<ParameterInfo> parameters;
    if (!ReadParameters(host, &parameters, &error)) {
        return Fail(err, error);
    }
    if (options.list) {
        std::fprintf(out, "%s (%s), %zu parameters\n", pluginName.c_str(), ffglhost::PluginIdText(*info).c_str(),
                     parameters.size());
        std::fputs(DescribeParameters(parameters).c_str(), out);
        return kExitSuccess;
    }
    std::vector<ParameterSetting> settings;
    for (const std::string& assignment : options.assignments) {
        ParameterSetting setting;
        if (!ResolveAssignment(parameters, assignment, &setting, &error)) {
            return Fail(err, error, kExitUsage);
        }
        settings.push_back(setting);
    }
    if (!options.writePng && !options.writeMp4 && !options.writeSheet) {
        return Fail(err, "nothing to write (see --write)", kExitUsage);
    }
    if (options.writeMp4 && !CheckFfmpegPresent(false, &error)) {
        return Fail(err, error);
    }

    // The input.
    SourceRequest request;
    request.input = options.input;
    request.width = options.width;
    request.height = options.height;
    request.start = options.start;
    request.fps = options.fps > 0.0 ? options.fps : kDefaultFps;
    std::unique_ptr<FrameSource> source = OpenFrameSource(request, &error);
    if (!source) {
        return Fail(err, error);
    }
    const double fps = options.fps > 0.0 ? options.fps : (source->NativeRate() > 0.0 ? source->NativeRate() : kDefaultFps);
    const int width = options.width > 0 ? options.width : source->Width();
    const int height = options.height > 0 ? options.height : source->Height();
    const int frames = options.frames > 0 ? options.frames : source->FrameCount();
    if (frames <= 0 && source->CountIsExact()) {
        return Fail(err, "the input '" + options.input + "' has no frames after the start time");
    }

    // GL and the instance.
    session.context = ffglhost::HeadlessGlContext::Create(&error);
    if (!session.context) {
        return Fail(err, "cannot make a headless OpenGL context: " + error);
    }
    if (!session.context->MakeCurrent()) {
        return Fail(err, "cannot make the headless OpenGL context current");
    }
    GLint maxTexture = 0;
    GLint maxViewport[2] = {0, 0};
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    const int limit = std::min({maxTexture, maxViewport[0], maxViewport[1], maxRenderbuffer});
    if (width > limit || height > limit) {
        return Fail(err, "the size " + SizeText(width, height) + " is beyond this OpenGL's limit of " +
                             std::to_string(limit) + " pixels per side", kExitUsage);
    }
    if (source->Width() > maxTexture || source->Height() > maxTexture) {
        return Fail(err, "the input is " + SizeText(source->Width(), source->Height()) +
                             ", beyond this OpenGL's texture limit of " + std::to_string(maxTexture) + " pixels per side");
    }
    if (!session.framebuffer.Create(width, height, &error)) {
        return Fail(err, "cannot make the host framebuffer of " + SizeText(width, height) + ": " + error);
    }
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    const ffglhost::PluginAnswer created = host.Instantiate(viewport);
    if (created.Failed() || !created.Pointer()) {
        return Fail(err, "the plugin '" + pluginName + "' failed to create an instance at " + SizeText(width, height));
    }
    session.instance = created.Pointer();
    host.SetHostInfo(session.instance, kProgramName, kProgramVersion);
    for (const ParameterSetting& s : settings) {
        if (host.SetParameter(session.instance, s.index, s.value).Failed()) {
            return Fail(err, "the plugin refused the value " + FormatNumber(s.value) + " for " +
                                 parameters[s.index].name, kExitUsage);
        }
    }

    // Outputs.
    const std::string stem = options.name.empty() ? source->Stem() : options.name;
    const std::string outDir = options.outDir;
    if (!EnsureFolder(outDir, &error)) {
        return Fail(err, error);
    }
    const std::string framesDir = (fs::path(outDir) / (stem + "-frames")).string();
    const std::string mp4Path = (fs::path(outDir) / (stem + ".mp4")).string();
    const std::string sheetPath = (fs::path(outDir) / (stem + "-sheet.png")).string();
    if (options.writePng && !EnsureFolder(framesDir, &error)) {
        return Fail(err, error);
    }
    VideoWriter video;
    if (options.writeMp4 && !video.Open(mp4Path, width, height, fps, &error)) {
        return Fail(err, error);
    }
    ContactSheet sheet(width, height, std::max(frames, 1), source->CountIsExact() || source->Endless(), options.sheet);

    const bool knownTotal = frames > 0;
    std::fprintf(err, "%s: %s through %s at %s, %.5g fps, %s\n", kProgramName, source->Describe().c_str(),
                 pluginName.c_str(), SizeText(width, height).c_str(), fps,
                 knownTotal ? (std::to_string(frames) + " frames").c_str() : "until the input ends");
    ProgressReporter progress(err, ::isatty(::fileno(err)) != 0, knownTotal ? frames : 0);

    // The host framebuffer stays bound with the viewport over it, as a host
    // hands it to the plugin for every frame.
    glBindFramebuffer(GL_FRAMEBUFFER, session.framebuffer.framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    Picture frame;
    Picture result;
    Picture pngFrame;
    ffglhost::RgbaImage upload;
    ffglhost::RgbaImage readback;
    std::vector<std::uint8_t> rgb;
    FrameTimings pluginTimes;
    FrameTimings wholeTimes;
    pluginTimes.Reserve(frames);
    wholeTimes.Reserve(frames);
    const Clock::time_point renderStart = Clock::now();
    int done = 0;
    bool inputEnded = false;
    CatchInterruption();

    for (int i = 0; !knownTotal || i < frames; ++i) {
        if (Interrupted()) {
            progress.Finish();
            return Fail(err, "interrupted after " + std::to_string(done) + " frames; no output was finished");
        }
        const Clock::time_point frameStart = Clock::now();
        const double seconds = options.start + i / fps;
        bool ended = false;
        if (!source->Next(seconds, &frame, &ended, &error)) {
            if (ended) {
                inputEnded = true;
                break;
            }
            progress.Finish();
            return Fail(err, error);
        }
        FlipRowsToHost(frame, &upload);
        const bool uploaded = session.input.name ? session.input.Update(upload) : session.input.Create(upload, &error);
        if (!uploaded) {
            progress.Finish();
            return Fail(err, "cannot upload input frame " + std::to_string(i) + (error.empty() ? "" : ": " + error));
        }

        const Clock::time_point pluginStart = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        host.SetTime(session.instance, seconds);
        host.SetBeat(session.instance, static_cast<float>(options.bpm), BarPhaseAt(seconds - options.start, options));
        const ffglhost::PluginAnswer drawn = host.Process(session.instance, &session.input.record,
                                                          session.framebuffer.framebuffer);
        glFinish(); // the frame's GPU work counts towards its time
        pluginTimes.Add(MillisecondsSince(pluginStart));
        if (drawn.Failed()) {
            progress.Finish();
            return Fail(err, "the plugin failed to draw frame " + std::to_string(i));
        }
        session.framebuffer.ReadRgba8(&readback);
        FlipRowsFromHost(readback, &result);

        if (options.writePng) {
            pngFrame = result;
            UnpremultiplyInPlace(&pngFrame);
            char number[32];
            std::snprintf(number, sizeof number, "-%06d.png", i);
            if (!WritePng((fs::path(framesDir) / (stem + number)).string(), pngFrame, &error)) {
                progress.Finish();
                return Fail(err, error);
            }
        }
        if (options.writeMp4) {
            FlattenToRgb(result, options.background, &rgb);
            if (!video.Write(rgb, &error)) {
                progress.Finish();
                return Fail(err, error);
            }
        }
        if (options.writeSheet) {
            sheet.Offer(i, result);
        }
        ++done;
        wholeTimes.Add(MillisecondsSince(frameStart));
        progress.FrameDone(done, MillisecondsSince(renderStart) / 1000.0);
    }
    progress.Finish();
    const double totalSeconds = MillisecondsSince(renderStart) / 1000.0;

    if (done == 0) {
        return Fail(err, "the input '" + options.input + "' gave no frames");
    }
    if (inputEnded && knownTotal && done < frames) {
        std::fprintf(err, "%s: the input ended after %d of %d frames\n", kProgramName, done, frames);
    }
    std::vector<std::string> written;
    if (options.writeMp4) {
        if (!video.Finish(&error)) {
            return Fail(err, error);
        }
        written.push_back(mp4Path);
    }
    if (options.writeSheet) {
        Picture composed = sheet.Compose();
        if (!WritePng(sheetPath, composed, &error)) {
            return Fail(err, error);
        }
        written.push_back(sheetPath);
    }
    if (options.writePng) {
        written.push_back(framesDir + "/ (" + std::to_string(done) + " PNG frames)");
    }

    std::fprintf(out, "rendered %d frames of %s in %.2f s (%.2f fps)\n", done, SizeText(width, height).c_str(),
                 totalSeconds, done / std::max(totalSeconds, 1e-9));
    std::fprintf(out, "plugin time per frame: %s\n", pluginTimes.Summary().c_str());
    std::fprintf(out, "whole frame (input, plugin, readback, output): %s\n", wholeTimes.Summary().c_str());
    for (const std::string& path : written) {
        std::fprintf(out, "wrote %s\n", path.c_str());
    }
    return kExitSuccess;
}

} // namespace ffglrender
