/*
 * Renders an input through a plugin and returns the exit code. RunRenderJob first deals with the
 * requests that do not enter the frame loop, such as the help and the parameter lists, then runs
 * OpenClip, StartInstance, OpenOutputs, RenderFrames and FinishOutputs in that order, since later
 * steps use what earlier ones made. The steps report through Outcome, and the first failure ends
 * the job. Session, Clip and Outputs own the resources, so an early return releases them too.
 * Errors and progress go to err, results to out.
 */
#include "host/render/RenderJob.h"

#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/render/AlphaConversion.h"
#include "host/render/ContactSheet.h"
#include "host/render/FrameSource.h"
#include "host/render/FrameTimings.h"
#include "host/render/GuideJob.h"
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
#include <optional>
#include <string>
#include <vector>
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
    // steady_clock does not go backwards, so a change of the system time cannot distort a
    // measurement.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Prints one error line and hands the code back, so that a caller can report and leave in a single
// return statement.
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
    // Members are destroyed in reverse order: the GL objects go before the context, and the plugin
    // goes last.
    PluginSession plugin;
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer framebuffer;

    ~Session()
    {
        // StartInstance makes the context before the instance and the GL objects, so without a
        // context it has left nothing to release here. ReleaseCurrent comes last because the calls
        // above it need the context current.
        if (context) {
            plugin.DeleteInstance();
            input.Release();
            framebuffer.Release();
            ffglhost::HeadlessGlContext::ReleaseCurrent();
        }
    }
};

// A step that failed: what to print and the exit code.
struct JobError {
    std::string message;
    int code = kExitFailure;
};
using Outcome = std::optional<JobError>; // empty: the step went well

// A filled Outcome is a failure, so a test such as "if (failed)" is true when the step went wrong,
// and std::nullopt means success.
Outcome Error(std::string message, int code = kExitFailure)
{
    return JobError{std::move(message), code};
}

// What is rendered: where the frames come from, how many, at what rate and
// size.
struct Clip {
    std::unique_ptr<FrameSource> source;
    double fps = kDefaultFps;
    int width = 0;
    int height = 0;
    int frames = 0; // 0: until the input ends
};

Outcome OpenClip(const RenderOptions& options, Clip* clip)
{
    SourceRequest request;
    request.input = options.input;
    request.width = options.width;
    request.height = options.height;
    request.start = options.start;
    request.fps = options.fps > 0.0 ? options.fps : kDefaultFps;
    std::string error;
    clip->source = OpenFrameSource(request, &error);
    if (!clip->source) {
        return Error(error);
    }
    const FrameSource& source = *clip->source;
    // The option wins, then the input's own rate, then the default: a 25 fps input without the
    // option runs at 25. Width, height and frame count likewise take the option first and the
    // source second.
    clip->fps = options.fps > 0.0 ? options.fps : (source.NativeRate() > 0.0 ? source.NativeRate() : kDefaultFps);
    clip->width = options.width > 0 ? options.width : source.Width();
    clip->height = options.height > 0 ? options.height : source.Height();
    clip->frames = options.frames > 0 ? options.frames : source.FrameCount();
    // A count of zero is an error only when the source says its count is exact; otherwise it means
    // rendering until the input ends.
    if (clip->frames <= 0 && source.CountIsExact()) {
        return Error("the input '" + options.input + "' has no frames after the start time");
    }
    return std::nullopt;
}

// A headless context made current, the size checked against its limits, the
// host framebuffer, and the instance with the settings applied.
Outcome StartInstance(Session& session, const Clip& clip, const std::vector<ParameterSetting>& settings)
{
    std::string error;
    session.context = ffglhost::HeadlessGlContext::Create(&error);
    if (!session.context) {
        return Error("cannot make a headless OpenGL context: " + error);
    }
    if (!session.context->MakeCurrent()) {
        return Error("cannot make the headless OpenGL context current");
    }
    GLint maxTexture = 0;
    GLint maxViewport[2] = {0, 0};
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // The output is held to the smallest of these limits. With 16384 for textures and viewports
    // but 8192 for renderbuffers, no side may pass 8192. The queries need the context made current
    // above.
    const int limit = std::min({maxTexture, maxViewport[0], maxViewport[1], maxRenderbuffer});
    if (clip.width > limit || clip.height > limit) {
        return Error("the size " + SizeText(clip.width, clip.height) + " is beyond this OpenGL's limit of " +
                         std::to_string(limit) + " pixels per side",
                     kExitUsage);
    }
    // The input is only uploaded as a texture, so the viewport and renderbuffer limits do not
    // matter for it. It needs its own check because its size can differ from the output's.
    if (clip.source->Width() > maxTexture || clip.source->Height() > maxTexture) {
        return Error("the input is " + SizeText(clip.source->Width(), clip.source->Height()) +
                     ", beyond this OpenGL's texture limit of " + std::to_string(maxTexture) + " pixels per side");
    }
    if (!session.framebuffer.Create(clip.width, clip.height, &error)) {
        return Error("cannot make the host framebuffer of " + SizeText(clip.width, clip.height) + ": " + error);
    }
    if (!session.plugin.CreateInstance(clip.width, clip.height, kProgramName, kProgramVersion, &error)) {
        return Error(error);
    }
    // The values are sent to the instance, so they wait until it exists. A refused value counts as
    // a usage error, unlike a failure to create the instance.
    for (const ParameterSetting& s : settings) {
        if (!session.plugin.Apply(s, &error)) {
            return Error(error, kExitUsage);
        }
    }
    return std::nullopt;
}

// Where the frames go: the PNG folder, the MP4 pipe and the contact sheet,
// each when asked for.
struct Outputs {
    std::string stem;
    std::string framesDir;
    std::string mp4Path;
    std::string sheetPath;
    VideoWriter video;
    std::optional<ContactSheet> sheet;
};

Outcome OpenOutputs(const RenderOptions& options, const Clip& clip, Outputs* outputs)
{
    std::string error;
    outputs->stem = options.name.empty() ? clip.source->Stem() : options.name;
    if (!EnsureFolder(options.outDir, &error)) {
        return Error(error);
    }
    const fs::path outDir(options.outDir);
    // With the stem "clip" the outputs are clip-frames, clip.mp4 and clip-sheet.png inside the
    // output folder.
    outputs->framesDir = (outDir / (outputs->stem + "-frames")).string();
    outputs->mp4Path = (outDir / (outputs->stem + ".mp4")).string();
    outputs->sheetPath = (outDir / (outputs->stem + "-sheet.png")).string();
    if (options.writePng && !EnsureFolder(outputs->framesDir, &error)) {
        return Error(error);
    }
    if (options.writeMp4 && !outputs->video.Open(outputs->mp4Path, clip.width, clip.height, clip.fps, &error)) {
        return Error(error);
    }
    // An unknown frame count is 0 here, so the sheet is told at least 1, with a flag that is true
    // for an exact count or an endless source. The sheet object is made even when none was asked
    // for; options.writeSheet decides later whether it gets frames.
    outputs->sheet.emplace(clip.width, clip.height, std::max(clip.frames, 1),
                           clip.source->CountIsExact() || clip.source->Endless(), options.sheet);
    return std::nullopt;
}

// What the frame loop did.
struct Tally {
    // Counts frames that reached the requested outputs; a frame that failed on the way is not
    // included.
    int done = 0;
    bool inputEnded = false;
    FrameTimings pluginTimes;
    FrameTimings wholeTimes;
};

// One rendered frame, premultiplied, top row first, to every output asked for.
Outcome WriteFrame(const RenderOptions& options, int index, const Picture& result, Outputs& outputs,
                   Picture* pngFrame, std::vector<std::uint8_t>* rgb)
{
    std::string error;
    if (options.writePng) {
        *pngFrame = result;
        // Works on a copy because the video and the sheet still take the premultiplied result,
        // while PNG stores straight alpha.
        UnpremultiplyInPlace(pngFrame);
        char number[32];
        // Index 7 with the stem "clip" gives clip-000007.png.
        std::snprintf(number, sizeof number, "-%06d.png", index);
        if (!WritePng((fs::path(outputs.framesDir) / (outputs.stem + number)).string(), *pngFrame, &error)) {
            return Error(error);
        }
    }
    if (options.writeMp4) {
        // The RGB buffer has no room for alpha, so the frame is laid over the chosen background
        // first.
        FlattenToRgb(result, options.background, rgb);
        if (!outputs.video.Write(*rgb, &error)) {
            return Error(error);
        }
    }
    if (options.writeSheet) {
        outputs.sheet->Offer(index, result);
    }
    return std::nullopt;
}

// Frame by frame: input, upload, the plugin's draw, readback, outputs.
Outcome RenderFrames(const RenderOptions& options, Session& session, Clip& clip, Outputs& outputs,
                     ProgressReporter& progress, Clock::time_point renderStart, Tally* tally)
{
    // The host framebuffer stays bound with the viewport over it, as a host
    // hands it to the plugin for every frame.
    glBindFramebuffer(GL_FRAMEBUFFER, session.framebuffer.framebuffer);
    // DrawPluginFrame clears whatever framebuffer is bound, so the binding and the viewport have
    // to be in place before the loop.
    glViewport(0, 0, clip.width, clip.height);

    const bool knownTotal = clip.frames > 0;
    // These buffers live outside the loop so that their storage can be reused from frame to frame.
    Picture frame;
    Picture result;
    Picture pngFrame;
    ffglhost::RgbaImage upload;
    ffglhost::RgbaImage readback;
    std::vector<std::uint8_t> rgb;
    std::string error;
    tally->pluginTimes.Reserve(clip.frames);
    tally->wholeTimes.Reserve(clip.frames);
    CatchInterruption();

    for (int i = 0; !knownTotal || i < clip.frames; ++i) {
        // Checked between frames, so an interrupted job leaves through the normal error return and
        // the destructors still run.
        if (Interrupted()) {
            return Error("interrupted after " + std::to_string(tally->done) + " frames; no output was finished");
        }
        const Clock::time_point frameStart = Clock::now();
        // Computed from the index rather than added up, so rounding errors do not build up. With a
        // start of 2 and 25 fps, frame 50 is at 4 seconds.
        const double seconds = options.start + i / clip.fps;
        bool ended = false;
        // Next returns false both at the end of the input and on a failure; only ended tells the
        // two apart.
        if (!clip.source->Next(seconds, &frame, &ended, &error)) {
            if (ended) {
                tally->inputEnded = true;
                break;
            }
            return Error(error);
        }
        if (!UploadInput(frame, &upload, &session.input, &error)) {
            // A failed update of an existing texture gives no text, hence the check for an empty
            // error.
            return Error("cannot upload input frame " + std::to_string(i) + (error.empty() ? "" : ": " + error));
        }

        // The plugin's time covers the clear, the time and tempo calls, the draw and the wait for
        // the GPU, but not the upload or the readback. The bar phase counts from the start time,
        // so frame 0 has options.barPhase even when the clip starts later in the input.
        const Clock::time_point pluginStart = Clock::now();
        const ffglhost::PluginAnswer drawn = DrawPluginFrame(
            session.plugin.Host(), session.plugin.Instance(), session.input, session.framebuffer.framebuffer,
            seconds, options.bpm, BarPhaseAt(seconds - options.start, options.bpm, options.barPhase));
        glFinish(); // the frame's GPU work counts towards its time
        tally->pluginTimes.Add(MillisecondsSince(pluginStart));
        if (drawn.Failed()) {
            return Error("the plugin failed to draw frame " + std::to_string(i));
        }
        session.framebuffer.ReadRgba8(&readback);
        // The readback has the bottom row first, while the outputs take the top row first.
        FlipRowsFromHost(readback, &result);
        if (Outcome failed = WriteFrame(options, i, result, outputs, &pngFrame, &rgb)) {
            return failed;
        }
        ++tally->done;
        tally->wholeTimes.Add(MillisecondsSince(frameStart));
        progress.FrameDone(tally->done, MillisecondsSince(renderStart) / 1000.0);
    }
    return std::nullopt;
}

// Closes the MP4 and writes the contact sheet; lists what was written.
Outcome FinishOutputs(const RenderOptions& options, int done, Outputs& outputs, std::vector<std::string>* written)
{
    std::string error;
    // The video and the sheet are completed only in this step. The PNG frames were renamed into
    // place one by one, so their folder is merely listed.
    if (options.writeMp4) {
        if (!outputs.video.Finish(&error)) {
            return Error(error);
        }
        written->push_back(outputs.mp4Path);
    }
    if (options.writeSheet) {
        Picture composed = outputs.sheet->Compose();
        if (!WritePng(outputs.sheetPath, composed, &error)) {
            return Error(error);
        }
        written->push_back(outputs.sheetPath);
    }
    if (options.writePng) {
        written->push_back(outputs.framesDir + "/ (" + std::to_string(done) + " PNG frames)");
    }
    return std::nullopt;
}

} // namespace

std::string DefaultPluginPath()
{
    std::error_code ec;
    // On Linux this link names the running executable, so the default is the library in the same
    // folder, whatever the working directory. If the link cannot be read, the bare file name is
    // returned.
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
    // Comes after the setenv call above, so the variable is there when the library loads; the 0 in
    // that call keeps a value that was already set.
    if (!session.plugin.Open(pluginPath, &error)) {
        return Fail(err, error);
    }
    const std::string& pluginName = session.plugin.Name();
    const std::vector<ParameterInfo>& parameters = session.plugin.Parameters();
    // The lists need the loaded plugin but no GL context, so they return before one is made.
    if (options.list) {
        std::fprintf(out, "%s (%s), %zu parameters\n", pluginName.c_str(), session.plugin.Id().c_str(),
                     parameters.size());
        std::fputs(DescribeParameters(parameters).c_str(), out);
        return kExitSuccess;
    }
    if (options.listMarkdown) {
        std::fputs(ParameterTableMarkdown(parameters).c_str(), out);
        return kExitSuccess;
    }
    if (!options.guidePath.empty()) {
        return RunGuideJob(options, session.plugin, out, err);
    }
    std::vector<ParameterSetting> settings;
    // The assignments, the choice of outputs and ffmpeg are checked before the input is opened, so
    // a mistake there costs no rendering time.
    if (!session.plugin.Resolve(options.assignments, &settings, &error)) {
        return Fail(err, error, kExitUsage);
    }
    if (!options.writePng && !options.writeMp4 && !options.writeSheet) {
        return Fail(err, "nothing to write (see --write)", kExitUsage);
    }
    if (options.writeMp4 && !CheckFfmpegPresent(false, &error)) {
        return Fail(err, error);
    }

    Clip clip;
    Outputs outputs;
    // Each step runs only when the ones before it succeeded. The outputs come last, so a size
    // beyond the GL limits or a refused value is reported before a folder is made or the video is
    // opened.
    Outcome failed = OpenClip(options, &clip);
    if (!failed) {
        failed = StartInstance(session, clip, settings);
    }
    if (!failed) {
        failed = OpenOutputs(options, clip, &outputs);
    }
    if (failed) {
        return Fail(err, failed->message, failed->code);
    }

    const bool knownTotal = clip.frames > 0;
    std::fprintf(err, "%s: %s through %s at %s, %.5g fps, %s\n", kProgramName, clip.source->Describe().c_str(),
                 pluginName.c_str(), SizeText(clip.width, clip.height).c_str(), clip.fps,
                 knownTotal ? (std::to_string(clip.frames) + " frames").c_str() : "until the input ends");
    // A total of 0 selects the reports without a percentage or time left.
    ProgressReporter progress(err, ::isatty(::fileno(err)) != 0, knownTotal ? clip.frames : 0);
    const Clock::time_point renderStart = Clock::now();
    Tally tally;
    failed = RenderFrames(options, session, clip, outputs, progress, renderStart, &tally);
    // Called before the failure check, so that an error message does not land on the bar's line.
    progress.Finish();
    if (failed) {
        return Fail(err, failed->message, failed->code);
    }
    // Taken before FinishOutputs, so closing the video and composing the sheet do not count.
    const double totalSeconds = MillisecondsSince(renderStart) / 1000.0;

    // An input whose length was not known can turn out empty only now. Stopping here keeps a video
    // or sheet from being finished without a frame.
    if (tally.done == 0) {
        return Fail(err, "the input '" + options.input + "' gave no frames");
    }
    // A short input is a note and not a failure: with 100 frames expected and 80 delivered, the 80
    // still go on to FinishOutputs.
    if (tally.inputEnded && knownTotal && tally.done < clip.frames) {
        std::fprintf(err, "%s: the input ended after %d of %d frames\n", kProgramName, tally.done, clip.frames);
    }
    std::vector<std::string> written;
    if (Outcome unfinished = FinishOutputs(options, tally.done, outputs, &written)) {
        return Fail(err, unfinished->message, unfinished->code);
    }

    std::fprintf(out, "rendered %d frames of %s in %.2f s (%.2f fps)\n", tally.done,
                 SizeText(clip.width, clip.height).c_str(), totalSeconds, tally.done / std::max(totalSeconds, 1e-9));
    std::fprintf(out, "plugin time per frame: %s\n", tally.pluginTimes.Summary().c_str());
    std::fprintf(out, "whole frame (input, plugin, readback, output): %s\n", tally.wholeTimes.Summary().c_str());
    for (const std::string& path : written) {
        std::fprintf(out, "wrote %s\n", path.c_str());
    }
    return kExitSuccess;
}

} // namespace ffglrender
