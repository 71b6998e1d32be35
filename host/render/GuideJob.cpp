/*
 * Plans the guide's tiles, reads the input frames once, draws every tile with the plugin, and
 * writes the tiles as one PNG with an optional text report. RunGuideJob checks the request and the
 * input before it makes the GL context, so a bad setting or view ends the run early. RenderTile
 * then runs once per tile, sharing the context, input texture and framebuffer held by GuideGl,
 * while the plugin instance is made anew each time. The finished tiles stay in a flat list in the
 * order of the planned knobs, and the layout, picture and report rely on that order.
 */
#include "host/render/GuideJob.h"

#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/render/FrameSource.h"
#include "host/render/KnobGuide.h"
#include "host/render/PluginFrame.h"
#include "host/render/PngIo.h"
#include "host/render/RenderJob.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ffglrender {

namespace {

constexpr const char* kProgramName = "ffgl-render";
constexpr const char* kProgramVersion = "1.0";

// The GL objects and the instance, released with the context current on
// every way out.
struct GuideGl {
    // Borrowed, not owned: the session was opened by the caller and stays open after the guide is
    // done.
    PluginSession& plugin;
    // Null until the context has been made; the destructor takes that as the sign that there is
    // nothing to release.
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer framebuffer;

    explicit GuideGl(PluginSession& p) : plugin(p) {}
    // Runs before the members are destroyed, so the context still exists while the instance,
    // texture and framebuffer go. It also covers a tile that failed halfway and left its instance
    // behind; after a full run the last tile has already deleted its own.
    ~GuideGl()
    {
        if (context) {
            plugin.DeleteInstance();
            input.Release();
            framebuffer.Release();
            ffglhost::HeadlessGlContext::ReleaseCurrent();
        }
    }
};

// Hands the exit code back so that a caller can report and leave in one statement. Requests that
// cannot be met pass kExitUsage, other failures keep the default.
int Fail(std::FILE* err, const std::string& message, int code = kExitFailure)
{
    std::fprintf(err, "%s: error: %s\n", kProgramName, message.c_str());
    return code;
}

// "Qari Glimmet 1.0", with the version the plugin's extended info gives.
std::string PluginTitle(const PluginSession& plugin)
{
    std::string title = plugin.Name();
    const auto* extended = static_cast<const PluginExtendedInfoStruct*>(plugin.Host().GetExtendedInfo().Pointer());
    // Without extended info the title is the plain name.
    if (extended) {
        title += " " + std::to_string(extended->PluginMajorVersion) + "." + std::to_string(extended->PluginMinorVersion);
    }
    return title;
}

// "Studio 3D 1, Scope Person", or "the defaults".
std::string SettingsText(const std::vector<ParameterInfo>& parameters, const std::vector<ParameterSetting>& settings)
{
    std::string text;
    for (const ParameterSetting& s : settings) {
        // The index is used unchecked, so the settings must have been resolved against this same
        // parameter list.
        const ParameterInfo& p = parameters[s.index];
        text += (text.empty() ? "" : ", ") + DisplayName(p.name) + " " + ValueText(p, s.value);
    }
    return text.empty() ? "the defaults" : text;
}

// One tile: a fresh instance with the settings, the frames drawn in turn, the
// moments of the view read back and composed.
bool RenderTile(GuideGl& gl, const std::vector<Picture>& frames, const RenderOptions& options, double fps,
                const std::vector<ParameterSetting>& settings, Picture* tile, std::string* error)
{
    // Frame indices in the order they are shown; moments runs parallel to it, so moments[m] holds
    // the picture of frame wanted[m].
    const std::vector<int> wanted = GuideMoments(options.guideView, static_cast<int>(frames.size()));
    std::vector<Picture> moments(wanted.size());
    // A new instance keeps the previous tile's temporal state out of this one. The size comes from
    // the first frame, so frames must not be empty.
    if (!gl.plugin.CreateInstance(frames.front().width, frames.front().height, kProgramName, kProgramVersion, error)) {
        return false;
    }
    // Applied in list order, so where a knob occurs twice its later value is set last.
    for (const ParameterSetting& s : settings) {
        if (!gl.plugin.Apply(s, error)) {
            return false;
        }
    }
    ffglhost::RgbaImage upload;
    ffglhost::RgbaImage readback;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // With a start of 2 s at 30 fps, frame 15 is drawn at 2.5 s, while the bar phase below is
        // given 0.5 s, as it counts from the start of the run.
        const double seconds = options.start + static_cast<double>(i) / fps;
        if (!UploadInput(frames[i], &upload, &gl.input, error)) {
            return false;
        }
        const ffglhost::PluginAnswer drawn =
            DrawPluginFrame(gl.plugin.Host(), gl.plugin.Instance(), gl.input, gl.framebuffer.framebuffer, seconds,
                            options.bpm, BarPhaseAt(seconds - options.start, options.bpm, options.barPhase));
        if (drawn.Failed()) {
            *error = "the plugin failed to draw frame " + std::to_string(i);
            return false;
        }
        bool read = false; // once per frame, however many moments show it
        // Every frame is drawn even if no moment shows it, because later frames build on earlier
        // ones. A moment listed twice is filled twice from the one readback.
        for (std::size_t m = 0; m < wanted.size(); ++m) {
            if (wanted[m] == static_cast<int>(i)) {
                if (!read) {
                    gl.framebuffer.ReadRgba8(&readback);
                    read = true;
                }
                moments[m].Resize(frames[i].width, frames[i].height);
                FlipRowsFromHost(readback, &moments[m]);
            }
        }
    }
    *tile = ComposeGuideView(options.guideView, moments);
    gl.plugin.DeleteInstance();
    return true;
}

} // namespace

int RunGuideJob(const RenderOptions& options, PluginSession& plugin, std::FILE* out, std::FILE* err)
{
    std::string error;
    std::vector<ParameterSetting> base;
    if (!plugin.Resolve(options.assignments, &base, &error)) {
        return Fail(err, error, kExitUsage);
    }
    std::vector<GuideKnob> knobs;
    if (options.guideAsSet) {
        // A guide of the settings as they stand is planned as one knob with one tile, so the loops
        // below need no special case; movesKnob false keeps the tile's unset setting from being
        // applied.
        GuideTile tile;
        tile.movesKnob = false;
        tile.title = "Settings";
        tile.caption = SettingsText(plugin.Parameters(), base);
        knobs.push_back(GuideKnob{{tile}});
    } else if (!PlanGuide(plugin.Parameters(), options.guideOnly, options.guideWith, options.guideValues, &knobs,
                          &error)) {
        return Fail(err, error, kExitUsage);
    }
    const int width = options.width > 0 ? options.width : kGuideTileWidth;
    const int height = options.height > 0 ? options.height : kGuideTileHeight;
    const int frameCount = options.frames > 0 ? options.frames : kGuideFrames;
    const double fps = options.fps > 0.0 ? options.fps : 30.0;

    // The same input frames for every tile, read once.
    SourceRequest request;
    request.input = options.input;
    request.width = width;
    request.height = height;
    request.start = options.start;
    request.fps = fps;
    std::unique_ptr<FrameSource> source = OpenFrameSource(request, &error);
    if (!source) {
        return Fail(err, error);
    }
    std::vector<Picture> frames(static_cast<std::size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        bool ended = false;
        if (!source->Next(options.start + i / fps, &frames[static_cast<std::size_t>(i)], &ended, &error)) {
            // Next answers false both at the end of the input and on an error; only ended tells
            // them apart.
            if (!ended) {
                return Fail(err, error);
            }
            frames.resize(static_cast<std::size_t>(i)); // a short input: its frames only
            break;
        }
    }
    if (frames.empty()) {
        return Fail(err, "the input '" + options.input + "' gave no frames");
    }
    // The framebuffer, the viewport and the tile size below all use width and height, so an input
    // that comes in another size cannot be drawn.
    if (frames.front().width != width || frames.front().height != height) {
        return Fail(err, "the guide's input must be the demo clip or pictures of the size " +
                             std::to_string(width) + "x" + std::to_string(height), kExitUsage);
    }
    // Checked against the frames really read, not those asked for: moment 10 is refused if the
    // input ended after 6 frames.
    if (!CheckGuideView(options.guideView, width, height, static_cast<int>(frames.size()), &error)) {
        return Fail(err, error, kExitUsage);
    }

    // Declared before the context is made, so each return below passes through its destructor.
    GuideGl gl(plugin);
    gl.context = ffglhost::HeadlessGlContext::Create(&error);
    if (!gl.context || !gl.context->MakeCurrent()) {
        return Fail(err, "cannot make a headless OpenGL context: " + error);
    }
    if (!gl.framebuffer.Create(width, height, &error)) {
        return Fail(err, "cannot make the host framebuffer: " + error);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer.framebuffer);
    glViewport(0, 0, width, height);

    // The time in the summary covers drawing the tiles, without reading the input or writing the
    // files.
    const auto started = std::chrono::steady_clock::now();
    std::vector<Picture> tiles;
    for (const GuideKnob& knob : knobs) {
        for (const GuideTile& tile : knob.tiles) {
            // Starts from a fresh copy of the user's settings, then adds the tile's context and
            // last the moved knob, so the value the tile is about is applied after the others.
            std::vector<ParameterSetting> settings = base;
            settings.insert(settings.end(), tile.context.begin(), tile.context.end());
            if (tile.movesKnob) {
                settings.push_back(tile.setting);
            }
            Picture picture;
            if (!RenderTile(gl, frames, options, fps, settings, &picture, &error)) {
                return Fail(err, tile.title + " (" + tile.caption + "): " + error);
            }
            tiles.push_back(std::move(picture));
        }
        // Progress goes to err, which leaves out with just the closing summary.
        if (!knob.tiles.empty()) {
            std::fprintf(err, "%s: guide: %s, %zu tiles\n", kProgramName, knob.tiles.front().title.c_str(),
                         knob.tiles.size());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    int tileWidth = 0;
    int tileHeight = 0;
    // Must be given the same view and drawn size as the tiles, so that the layout's cells match
    // the pictures RenderTile composed.
    GuideTileSize(options.guideView, width, height, &tileWidth, &tileHeight);
    const GuideLayout layout = PlanGuideLayout(knobs, options.guideColumns, tileWidth, tileHeight);
    // A title given by the user wins; otherwise the plugin's own title is used, with a note on the
    // moved knob unless the guide shows the settings as they are.
    const std::string header = !options.guideTitle.empty() ? options.guideTitle
                               : options.guideAsSet       ? PluginTitle(plugin)
                                                          : PluginTitle(plugin) + ": one knob moved, the others at default";
    const Picture guide = ComposeGuide(layout, knobs, tiles, header);
    if (!WritePng(options.guidePath, guide, &error)) {
        return Fail(err, error);
    }
    if (!options.guideReport.empty()) {
        const std::string report = GuideReportText(MeasureGuide(knobs, tiles));
        std::FILE* file = std::fopen(options.guideReport.c_str(), "wb");
        const bool written = file && std::fwrite(report.data(), 1, report.size(), file) == report.size();
        // The order matters: a file that did not open is never passed to fclose, and one that did
        // is closed even after a short write. Buffered data may fail to reach the disk only at
        // fclose, so its result counts too.
        if (!file || std::fclose(file) != 0 || !written) {
            return Fail(err, "cannot write " + options.guideReport);
        }
    }
    std::fprintf(out, "rendered %zu guide tiles of %dx%d, %zu frames each, in %.1f s\nwrote %s\n", tiles.size(),
                 width, height, frames.size(), seconds, options.guidePath.c_str());
    return kExitSuccess;
}

} // namespace ffglrender
