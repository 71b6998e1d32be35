/*
 * Drives a plugin from opening its library to the closing report, with one pass of the loop per
 * drawn frame. Setup goes from the plugin and its settings to the input, then the window with its
 * GL context, and last the objects that need that context, so a bad setting fails before a window
 * opens. In the loop, key presses and control changes move the playback clock, the view switches
 * and the parameter panel; the clock picks the input frame, the plugin draws it into an offscreen
 * framebuffer, and that texture is composited beside the controls. A Session owns what must be
 * released while the context is current.
 */
#include "host/preview/PreviewRun.h"

#include "host/HostGl.h"
#include "host/HostGlLoader.h"
#include "host/HostTextures.h"
#include "host/LiveGlObjects.h"
#include "host/preview/InputPlayback.h"
#include "host/preview/InstanceTally.h"
#include "host/preview/MovingAverage.h"
#include "host/preview/ParameterPanel.h"
#include "host/preview/PictureView.h"
#include "host/preview/PlaybackClock.h"
#include "host/preview/StderrTap.h"
#include "host/render/AlphaConversion.h"
#include "host/render/PluginFrame.h"
#include "host/render/PluginSession.h"
#include "host/render/PngIo.h"
#include "host/render/RenderJob.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ffglpreview {

namespace {

constexpr const char* kProgramName = "ffgl-preview";
constexpr const char* kProgramVersion = "1.0";
// Used when neither the options nor the source give a rate, and for the source request when the
// options give none.
constexpr double kDefaultFps = 30.0;
// The controls take a fixed strip at the right; the pictures get the rest.
constexpr int kPanelWidth = 320;

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time cannot make an interval negative or jump the
// playback.
double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Returns the exit code it is given, so a caller can report and leave in one statement; Session's
// destructor then cleans up whatever had been set up by that point.
int Fail(std::FILE* err, const std::string& message, int code = ffglrender::kExitFailure)
{
    std::fprintf(err, "%s: error: %s\n", kProgramName, message.c_str());
    return code;
}

std::string SizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// GLFW's error callback carries no user pointer, so the text travels through this static. It holds
// the most recent error and is read after a GLFW call has failed.
std::string& GlfwError()
{
    static std::string text;
    return text;
}

// Copies the text, because GLFW's string is not guaranteed to outlive the callback.
void KeepGlfwError(int, const char* description)
{
    GlfwError() = description ? description : "";
}

// The window, its GL context and the GL objects of a run, with the plugin.
// Close releases them in order with the context current, so that what is
// still alive afterwards was left behind.
struct Session {
    // Members are destroyed after the destructor's body has run, when the window and GLFW are
    // already gone. The instance therefore has to be deleted in ReleaseGl and cannot wait for this
    // member's own destructor.
    ffglrender::PluginSession plugin;
    bool glfwReady = false;
    GLFWwindow* window = nullptr;
    bool imguiContext = false;
    bool imguiWindow = false;
    bool imguiGl = false;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer output;
    PictureView view;

    // Runs twice in a complete run: once before the closing count and again from the destructor.
    // It also runs after a failed setup, when some objects were never created. The flags keep the
    // ImGui shutdowns from repeating; the Release calls and DeleteInstance have to accept both
    // cases.
    void ReleaseGl()
    {
        // Without a window there was never a context, and the GL objects and the instance are
        // created after it.
        if (!window) {
            return;
        }
        glfwMakeContextCurrent(window);
        // Both ImGui backends keep their state in the ImGui context, so they shut down before it
        // is destroyed, in the reverse order of their setup.
        if (imguiGl) {
            ImGui_ImplOpenGL3_Shutdown();
            imguiGl = false;
        }
        if (imguiWindow) {
            ImGui_ImplGlfw_Shutdown();
            imguiWindow = false;
        }
        if (imguiContext) {
            ImGui::DestroyContext();
            imguiContext = false;
        }
        view.Release();
        input.Release();
        output.Release();
        plugin.DeleteInstance();
    }

    // The window goes after the objects living in its context, and GLFW goes last because
    // destroying a window needs it initialised.
    ~Session()
    {
        ReleaseGl();
        if (window) {
            glfwDestroyWindow(window);
        }
        if (glfwReady) {
            glfwTerminate();
        }
    }
};

// What the user switches while watching.
struct ViewState {
    bool sideBySide = false;
    ffglrender::Background background = ffglrender::Background::Checkerboard;
    bool loop = true;
};

// Requests from the keyboard, collected by the key callback and handled once
// per frame.
struct KeyRequests {
    bool togglePlay = false;
    bool step = false;
    bool toggleInput = false;
    bool toggleBackground = false;
    bool saveFrame = false;
    bool printSettings = false;
};

// Called from glfwPollEvents, so it just sets flags and leaves the work to the loop, where the
// context and the frame are in a known state. A held key acts once, since repeats arrive as
// GLFW_REPEAT, and keys ImGui wants, such as typing into a field, are ignored.
void OnKey(GLFWwindow* window, int key, int, int action, int)
{
    if (action != GLFW_PRESS || ImGui::GetIO().WantCaptureKeyboard) {
        return;
    }
    auto* keys = static_cast<KeyRequests*>(glfwGetWindowUserPointer(window));
    switch (key) {
    case GLFW_KEY_SPACE: keys->togglePlay = true; break;
    case GLFW_KEY_RIGHT: keys->step = true; break;
    case GLFW_KEY_I: keys->toggleInput = true; break;
    case GLFW_KEY_B: keys->toggleBackground = true; break;
    case GLFW_KEY_S: keys->saveFrame = true; break;
    case GLFW_KEY_P: keys->printSettings = true; break;
    // Marks the window for closing; the frame in progress is still finished, because the loop
    // tests the mark at its top.
    case GLFW_KEY_ESCAPE: glfwSetWindowShouldClose(window, GLFW_TRUE); break;
    default: break;
    }
}

// The whole window as it is about to be shown, rows from the top, opaque.
bool ReadWindow(int width, int height, ffglrender::Picture* picture)
{
    ffglhost::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    // The back buffer holds the finished frame until the swap and is undefined after it, so this
    // has to be called before glfwSwapBuffers.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows of four-byte pixels are multiples of 4 already, so this alignment adds no padding and
    // the buffer size above is exact: 3 pixels take 12 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    ffglrender::FlipRowsFromHost(image, picture);
    // Blending leaves arbitrary alpha in the window, which would make the PNG partly transparent.
    // Alpha is the fourth byte of a pixel: indices 3, 7, 11 and so on.
    for (std::size_t i = 3; i < picture->pixels.size(); i += 4) {
        picture->pixels[i] = 255;
    }
    return true;
}

// The plugin's last frame as a PNG, straight alpha as ffgl-render writes it.
bool SaveOutput(const ffglhost::HostFramebuffer& output, const std::string& path, std::string* error)
{
    ffglhost::RgbaImage image;
    if (!output.ReadRgba8(&image)) {
        *error = "cannot read the plugin's frame back";
        return false;
    }
    ffglrender::Picture picture;
    ffglrender::FlipRowsFromHost(image, &picture);
    // The plugin's colours are already multiplied by alpha: a channel of 64 at alpha 128 stands
    // for a straight value of about 128.
    ffglrender::UnpremultiplyInPlace(&picture);
    return ffglrender::WritePng(path, picture, error);
}

// The bars of the per-stage GPU times, or how to get them.
void DrawPassTimes(const StderrTap* tap)
{
    // Null when the variable is off, and also when the tap could not be installed.
    if (!tap) {
        ImGui::TextDisabled("GPU stage times: set FX_PASS_TIMES=1");
        return;
    }
    std::vector<StageTime> stages;
    if (tap->LatestPassTimes(&stages) == 0) {
        ImGui::TextDisabled("GPU stage times: waiting for the plugin's report");
        return;
    }
    // Bars are scaled to the slowest stage, not to a frame budget. With stages of 0.120 and 1.500
    // ms the second bar is full and the first reaches 0.08. If all stages are 0, the test below
    // avoids dividing by zero and draws empty bars.
    double most = 0.0;
    for (const StageTime& s : stages) {
        most = std::max(most, s.milliseconds);
    }
    ImGui::Text("GPU ms per stage (the plugin's report)");
    char label[64];
    for (const StageTime& s : stages) {
        // Cuts a long stage name to what fits the buffer, 63 characters and the terminator.
        std::snprintf(label, sizeof label, "%s %.3f", s.stage.c_str(), s.milliseconds);
        ImGui::ProgressBar(most > 0.0 ? static_cast<float>(s.milliseconds / most) : 0.0f, ImVec2(-1.0f, 0.0f), label);
    }
}

// What the controls show about the run.
struct FrameFacts {
    // Filled by position in RunPreview, so the order of these fields matters: two neighbours of
    // the same type could be swapped without a compile error. The width and height are the
    // plugin's viewport; the window sizes are in framebuffer pixels.
    double framesPerSecond;
    double pluginMilliseconds;
    int width;
    int height;
    int windowWidth;
    int windowHeight;
    double seconds;
    int inputFrame;
};

// The strip of controls: what runs and how fast, playback, the GPU stage
// times and a control per parameter.
void DrawControls(const ffglrender::PluginSession& plugin, const FrameFacts& facts, const PixelRect& strip,
                  const StderrTap* tap, PlaybackClock* clock, ViewState* view, ParameterPanel* panel)
{
    // Set again for each frame, before Begin, so that the strip follows the right edge when the
    // window is resized.
    ImGui::SetNextWindowPos(ImVec2(static_cast<float>(strip.x), 0.0f));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(strip.width), static_cast<float>(strip.height)));
    ImGui::Begin("controls", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoTitleBar);
    ImGui::Text("%s (%s)", plugin.Name().c_str(), plugin.Id().c_str());
    ImGui::Text("%.1f fps, plugin %.2f ms per frame", facts.framesPerSecond, facts.pluginMilliseconds);
    ImGui::Text("viewport %s, window %s", SizeText(facts.width, facts.height).c_str(),
                SizeText(facts.windowWidth, facts.windowHeight).c_str());
    ImGui::Text("time %.2f s, input frame %d", facts.seconds, facts.inputFrame);
    // By the time the controls are drawn, the plugin has already drawn this frame, so a click here
    // or a moved slider shows from the next one.
    if (ImGui::Button(clock->Playing() ? "Pause" : "Play")) {
        clock->SetPlaying(!clock->Playing());
    }
    ImGui::SameLine();
    if (ImGui::Button("Step")) {
        clock->Step();
    }
    ImGui::SameLine();
    ImGui::Checkbox("Loop", &view->loop);
    ImGui::SameLine();
    ImGui::Checkbox("Input", &view->sideBySide);
    DrawPassTimes(tap);
    ImGui::Separator();
    // Room for the parameter names beside the controls.
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
    panel->Draw();
    ImGui::PopItemWidth();
    ImGui::End();
}

} // namespace

// Locals are destroyed in reverse order, and teardown depends on it: the session ends before the
// tally its plugin reports to and before the tap, so what the plugin prints while closing is still
// forwarded. The setenv call passes 0 for overwrite, which leaves a value the user has set in
// place.
int RunPreview(const PreviewOptions& options, std::FILE* out, std::FILE* err)
{
    if (options.help) {
        std::fputs(PreviewUsageText().c_str(), out);
        return ffglrender::kExitSuccess;
    }
    // The plugin's clock follows the playback clock, which pauses and steps.
    ::setenv("FX_DEMO_CLOCK", "1", 0);
    std::unique_ptr<StderrTap> tap;
    std::string error;
    // On as the plugin reads it: set, and neither "0" nor empty.
    const char* passTimes = std::getenv("FX_PASS_TIMES");
    if (passTimes != nullptr && passTimes[0] != '\0' && std::strcmp(passTimes, "0") != 0) {
        tap = std::make_unique<StderrTap>();
        // Comes before the plugin is opened, so its earliest output passes through too. A failure
        // costs just the bars: the run goes on with a null tap.
        if (!tap->Install(&error)) {
            std::fprintf(err, "%s: %s; no GPU stage times\n", kProgramName, error.c_str());
            tap.reset();
        }
    }

    // Outlives the session, which calls the plugin until its end.
    InstanceTally instances;
    Session session;
    const std::string pluginPath = options.pluginPath.empty() ? ffglrender::DefaultPluginPath() : options.pluginPath;
    if (!session.plugin.Open(pluginPath, &error)) {
        return Fail(err, error);
    }
    // Attached before CreateInstance, so the tally is in place when the instance is made.
    session.plugin.SetObserver(&instances);
    std::vector<ffglrender::ParameterSetting> settings;
    // Names and values are checked while no window exists yet, so a mistyped setting ends with the
    // usage code even on a machine without a display.
    if (!session.plugin.Resolve(options.assignments, &settings, &error)) {
        return Fail(err, error, ffglrender::kExitUsage);
    }
    // Scripted changes are resolved now as well, so a bad one stops the run at the start and not
    // at its frame. One assignment is resolved at a time, hence the single front() taken below.
    std::vector<std::pair<int, ffglrender::ParameterSetting>> scripted;
    for (const ScriptedChange& change : options.scriptedChanges) {
        std::vector<ffglrender::ParameterSetting> resolved;
        if (!session.plugin.Resolve({change.assignment}, &resolved, &error)) {
            return Fail(err, error, ffglrender::kExitUsage);
        }
        scripted.emplace_back(change.frame, resolved.front());
    }

    ffglrender::SourceRequest request;
    request.input = options.input;
    request.width = options.width;
    request.height = options.height;
    request.start = options.start;
    request.fps = options.fps > 0.0 ? options.fps : kDefaultFps;
    InputPlayback input;
    if (!input.Open(request, &error)) {
        return Fail(err, error);
    }
    // The option wins, then the source's own rate, then the default: without the option, a source
    // reporting 25 plays at 25 and one reporting 0 plays at 30.
    const double fps = options.fps > 0.0 ? options.fps : (input.Source().NativeRate() > 0.0 ? input.Source().NativeRate() : kDefaultFps);
    const int width = options.width > 0 ? options.width : input.Source().Width();
    const int height = options.height > 0 ? options.height : input.Source().Height();

    // The window and its context.
    glfwSetErrorCallback(KeepGlfwError);
    if (!glfwInit()) {
        return Fail(err, "cannot open a window: " + GlfwError(), kExitNoWindow);
    }
    session.glfwReady = true;
    // The shaders are written for GLSL 4.10, which needs this version; macOS grants such a context
    // only when it is core and forward compatible.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    const std::string title = std::string(kProgramName) + ": " + session.plugin.Name() + " on " + input.Source().Describe();
    session.window = glfwCreateWindow(options.windowWidth, options.windowHeight, title.c_str(), nullptr, nullptr);
    if (!session.window) {
        return Fail(err, "cannot open a window with an OpenGL 4.1 core context: " + GlfwError(), kExitNoWindow);
    }
    glfwMakeContextCurrent(session.window);
    // A headless run does not wait for the display's refresh; a watched one is paced by it.
    glfwSwapInterval(options.frames > 0 ? 0 : 1);
    if (!ffglhost::LoadHostGlEntryPoints(&error)) {
        return Fail(err, error);
    }
    // Taken once the entry points are loaded and before the run makes its own objects, so the
    // difference at the end shows what this run left behind.
    const ffglhost::LiveGlObjects objectsBefore = ffglhost::LiveGlObjects::Count();

    if (!session.output.Create(width, height, &error)) {
        return Fail(err, "cannot make the host framebuffer of " + SizeText(width, height) + ": " + error);
    }
    if (!session.view.Create(&error)) {
        return Fail(err, error);
    }
    if (!session.plugin.CreateInstance(width, height, kProgramName, kProgramVersion, &error)) {
        return Fail(err, error);
    }
    ParameterPanel panel(session.plugin.Parameters());
    std::vector<std::string> labels;
    // One label per parameter in list order, because the panel matches labels to parameters by
    // index. The display names are asked of the instance, so it has to exist by now.
    for (const ffglrender::ParameterInfo& p : session.plugin.Parameters()) {
        labels.push_back(session.plugin.Host().DisplayNameText(session.plugin.Instance(), p.index));
    }
    panel.SetLabels(std::move(labels));
    panel.SetNotes(ReadControlNotes(pluginPath));
    // These go into the panel and reach the plugin with the first SendChanges, by the same path as
    // a moved control.
    for (const ffglrender::ParameterSetting& s : settings) {
        panel.Change(s);
    }

    KeyRequests keys;
    glfwSetWindowUserPointer(session.window, &keys);
    // Has to come before ImGui's setup; installed later, it would replace ImGui's key callback
    // instead of being called by it.
    glfwSetKeyCallback(session.window, OnKey);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    session.imguiContext = true;
    // Keeps ImGui from reading or writing a layout file, so no state carries over between runs.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // ImGui's callbacks pass every event on to the ones set before.
    session.imguiWindow = ImGui_ImplGlfw_InitForOpenGL(session.window, true);
    // The GL backend is started only if the window backend was, so testing this one flag covers
    // both.
    session.imguiGl = session.imguiWindow && ImGui_ImplOpenGL3_Init("#version 410 core");
    if (!session.imguiGl) {
        return Fail(err, "cannot set up the controls on this OpenGL context");
    }

    std::fprintf(err, "%s: %s through %s at %s, %.5g fps\n", kProgramName, input.Source().Describe().c_str(),
                 session.plugin.Name().c_str(), SizeText(width, height).c_str(), fps);

    const bool headless = options.frames > 0;
    // Headless, the clock moves by 1/fps per drawn frame however long the drawing takes, so frame
    // n is at the same time in each run.
    PlaybackClock clock(fps, headless, !options.paused);
    ViewState view{options.sideBySide, options.background, options.loop};
    MovingAverage frameSeconds;
    MovingAverage pluginMilliseconds;
    ffglhost::RgbaImage upload;
    int savedFrames = 0;
    Clock::time_point last = Clock::now();

    for (int drawn = 0; !glfwWindowShouldClose(session.window) && (!headless || drawn < options.frames); ++drawn) {
        glfwPollEvents();
        const Clock::time_point now = Clock::now();
        clock.Advance(SecondsBetween(last, now));
        // The first interval measures the setup since last was taken, not a frame, and would
        // distort the mean.
        if (drawn > 0) {
            frameSeconds.Add(SecondsBetween(last, now));
        }
        last = now;
        if (keys.togglePlay) {
            clock.SetPlaying(!clock.Playing());
        }
        // Handled after the play toggle, so if both keys arrive in one frame the step wins and
        // playback ends up paused.
        if (keys.step) {
            clock.Step();
        }
        // Exclusive or: a request flips the switch, no request leaves it as it is.
        view.sideBySide ^= keys.toggleInput;
        if (keys.toggleBackground) {
            view.background = view.background == ffglrender::Background::Checkerboard ? ffglrender::Background::Black
                                                                                       : ffglrender::Background::Checkerboard;
        }

        // Follows the key handling so that a step shows its frame at once. The clock is passed by
        // pointer because the input's pass restarts on it when looping.
        if (!input.Advance(&clock, view.loop, &error)) {
            return Fail(err, error);
        }
        const ffglrender::Picture& frame = input.Frame();
        if (!ffglrender::UploadInput(frame, &upload, &session.input, &error)) {
            return Fail(err, "cannot upload input frame " + std::to_string(input.FrameNumber()) +
                                 (error.empty() ? "" : ": " + error));
        }

        // Compared with the count of drawn frames, not with the input's frame number, so a change
        // for frame 0 is in effect for the first picture and looping does not repeat it.
        for (const auto& [at, setting] : scripted) {
            if (at == drawn) {
                panel.Change(setting);
            }
        }
        if (!panel.SendChanges(session.plugin, &error)) {
            return Fail(err, error);
        }

        // The plugin's frame, into the host framebuffer as ffgl-render hands it over.
        const double seconds = options.start + clock.Seconds();
        const Clock::time_point pluginStart = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, session.output.framebuffer);
        glViewport(0, 0, width, height);
        // The plugin gets the time including the start offset, while the bar phase counts from the
        // start of playback: with a start of 10 and 0.5 s played, the time is 10.5 and the phase
        // is worked out from 0.5.
        const ffglhost::PluginAnswer result = ffglrender::DrawPluginFrame(
            session.plugin.Host(), session.plugin.Instance(), session.input, session.output.framebuffer, seconds,
            options.bpm, ffglrender::BarPhaseAt(seconds - options.start, options.bpm, options.barPhase));
        glFinish(); // the frame's GPU work counts towards the plugin's time
        pluginMilliseconds.Add(SecondsBetween(pluginStart, Clock::now()) * 1000.0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (result.Failed()) {
            return Fail(err, "the plugin failed to draw frame " + std::to_string(drawn));
        }
        // Saved from the host framebuffer before the window is composed, so the file has neither
        // background nor controls. A failed save is reported without ending the run, and its
        // number is used up.
        if (keys.saveFrame) {
            char name[48];
            std::snprintf(name, sizeof name, "%s-%06d.png", kProgramName, savedFrames++);
            if (SaveOutput(session.output, name, &error)) {
                std::fprintf(out, "saved %s\n", name);
            } else {
                std::fprintf(err, "%s: cannot save the frame: %s\n", kProgramName, error.c_str());
            }
        }
        if (keys.printSettings) {
            std::fprintf(out, "%s\n", panel.SetArguments().c_str());
        }
        // Makes saved names and settings visible at once when the output is a pipe or a file,
        // which would otherwise be buffered.
        std::fflush(out);
        // Without this a single press would act again on each following frame.
        keys = KeyRequests{};

        // The window: pictures on the left, controls on the right.
        int windowWidth = 0;
        int windowHeight = 0;
        // The framebuffer size, not the window size: on high-density displays the two differ, and
        // GL works in pixels.
        glfwGetFramebufferSize(session.window, &windowWidth, &windowHeight);
        glViewport(0, 0, windowWidth, windowHeight);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // A window 1280 wide leaves 960 for the pictures; one narrower than the panel leaves 0,
        // and the strip then takes its whole width.
        const int pictureArea = std::max(0, windowWidth - kPanelWidth);
        if (view.sideBySide) {
            // The output gets the remainder, so an odd width loses no column: 961 splits into 480
            // and 481.
            const int half = pictureArea / 2;
            session.view.Draw(session.input.name, frame.width, frame.height,
                              FitPicture(frame.width, frame.height, PixelRect{0, 0, half, windowHeight}), view.background);
            session.view.Draw(session.output.texture, width, height,
                              FitPicture(width, height, PixelRect{half, 0, pictureArea - half, windowHeight}),
                              view.background);
        } else {
            session.view.Draw(session.output.texture, width, height,
                              FitPicture(width, height, PixelRect{0, 0, pictureArea, windowHeight}), view.background);
        }

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        // The mean is 0 until a second frame has been timed, and the rate then shows as 0; a mean
        // of 0.04 s shows as 25 fps.
        const double meanFrame = frameSeconds.Mean();
        const FrameFacts facts{meanFrame > 0.0 ? 1.0 / meanFrame : 0.0, pluginMilliseconds.Mean(), width, height,
                               windowWidth, windowHeight, seconds, input.FrameNumber()};
        DrawControls(session.plugin, facts, PixelRect{pictureArea, 0, windowWidth - pictureArea, windowHeight},
                     tap.get(), &clock, &view, &panel);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

        // Taken after the controls are drawn and before the swap, so the picture has the whole
        // window. A headless run closed early never reaches its last frame and writes none.
        if (headless && drawn + 1 == options.frames && !options.screenshot.empty()) {
            ffglrender::Picture shot;
            if (!ReadWindow(windowWidth, windowHeight, &shot)) {
                return Fail(err, "cannot read the window back");
            }
            if (!ffglrender::WritePng(options.screenshot, shot, &error)) {
                return Fail(err, error);
            }
        }
        glfwSwapBuffers(session.window);
    }

    // Closing: everything made in the context goes, and the count tells what
    // did not.
    const std::string settingsText = panel.SetArguments();
    // Done by hand here because the count on the next line needs the context, which is still
    // current now and would be gone after the destructor.
    session.ReleaseGl();
    const std::string left = ffglhost::LiveGlObjects::Change(objectsBefore, ffglhost::LiveGlObjects::Count());
    std::fprintf(out, "settings: %s\n", settingsText.empty() ? "(defaults)" : settingsText.c_str());
    std::fprintf(out, "closed: %d instances alive, GL objects left: %s\n", instances.Alive(),
                 left.empty() ? "none" : left.c_str());
    // Leftovers bring a warning but do not change the exit code; a caller that cares has to read
    // the closing line.
    if (instances.Alive() != 0 || !left.empty()) {
        std::fprintf(err, "%s: warning: closing left plugin instances or GL objects behind\n", kProgramName);
    }
    return ffglrender::kExitSuccess;
}

} // namespace ffglpreview
