#include "host/render/RenderJob.h"

#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/render/AlphaConversion.h"
#include "host/render/ContactSheet.h"
#include "host/render/FrameSource.h"
#include "host/render/FrameTimings.h"
#include "host/render/Interruption.h"
#include "host/render/ParameterCatalog.h"
#include "host/render/PendingFile.h"
#include "host/render/PluginFrame.h"
#include "host/render/PluginSession.h"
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

std::string SizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// Owns the plugin and the GL objects so that every exit path releases the
// GL objects and the instance with the context current before the plugin is
// deinitialised.
struct Session {
    PluginSession plugin;
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer framebuffer;

    ~Session()
    {
        if (context) {
            plugin.DeleteInstance();
            input.Release();
            framebuffer.Release();
            ffglhost::HeadlessGlContext::ReleaseCurrent();
        }
    }
};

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
    if (!session.plugin.Open(pluginPath, &error)) {
        return Fail(err, error);
    }
    const ffglhost::PluginHost& host = session.plugin.Host();
    const std::string& pluginName = session.plugin.Name();
    const std::vector<ParameterInfo>& parameters = session.plugin.Parameters();
    if (options.list) {
        std::fprintf(out, "%s (%s), %zu parameters\n", pluginName.c_str(), session.plugin.Id().c_str(),
                     parameters.size());
        std::fputs(DescribeParameters(parameters).c_str(), out);
        return kExitSuccess;
    }
    std::vector<ParameterSetting> settings;
    if (!session.plugin.Resolve(options.assignments, &settings, &error)) {
        return Fail(err, error, kExitUsage);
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
    if (!session.plugin.CreateInstance(width, height, kProgramName, kProgramVersion, &error)) {
        return Fail(err, error);
    }
    for (const ParameterSetting& s : settings) {
        if (!session.plugin.Apply(s, &error)) {
            return Fail(err, error, kExitUsage);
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
        if (!UploadInput(frame, &upload, &session.input, &error)) {
            progress.Finish();
            return Fail(err, "cannot upload input frame " + std::to_string(i) + (error.empty() ? "" : ": " + error));
        }

        const Clock::time_point pluginStart = Clock::now();
        const ffglhost::PluginAnswer drawn =
            DrawPluginFrame(host, session.plugin.Instance(), session.input, session.framebuffer.framebuffer, seconds,
                            options.bpm, BarPhaseAt(seconds - options.start, options.bpm, options.barPhase));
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
