// ffgl-crosscheck: drives a plugin build through the host library the way a
// host does, checks the host's GL state after every call, and writes what it
// read and drew. Given the output of another build (--reference), it compares:
// the text report must match exactly, the last frames within a tolerance.
//
//   ffgl-crosscheck --plugin QariGlimmet.dll --out crosscheck/windows
//                   --reference crosscheck/linux
//
// --defaults-only runs the instance that keeps every default alone: the other
// one sets the product's own parameters, which another effect on the
// framework does not have.
//
// The frames depend on time only through the host time when FX_DEMO_CLOCK is
// set, so the program refuses to run without it.
#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/StateCheck.h"
#include "host/wintest/CrossCheckScene.h"
#include "host/wintest/ImageDifference.h"
#include "host/wintest/PamImage.h"
#include "host/wintest/PluginReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using ffglhost::PluginHost;

// Both builds run the same Mesa rasteriser; what may differ is the
// compiler's float code on the CPU side (uniform values, sizes) and rounding
// in the driver's shader compile of a different process. Anything beyond a
// couple of levels is a real difference in behaviour.
constexpr int kDefaultMaxLevels = 3;
// Limit on the average difference, next to the limit on the largest one: it catches a slight shift
// spread over the whole frame, which the maximum alone would let through.
constexpr double kDefaultMeanLevels = 0.05;

struct Options {
    std::string plugin;
    std::string outDir;
    std::string referenceDir;
    int maxLevels = kDefaultMaxLevels;
    double meanLevels = kDefaultMeanLevels;
    bool defaultsOnly = false;
};

void Usage()
{
    std::fprintf(stderr,
                 "usage: ffgl-crosscheck --plugin PATH --out DIR [--reference DIR]\n"
                 "                       [--max-levels N] [--mean-levels X] [--defaults-only]\n");
}

bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--plugin" && hasValue)
            options->plugin = argv[++i];
        else if (arg == "--out" && hasValue)
            options->outDir = argv[++i];
        else if (arg == "--reference" && hasValue)
            options->referenceDir = argv[++i];
        else if (arg == "--max-levels" && hasValue)
            options->maxLevels = std::atoi(argv[++i]);
        else if (arg == "--mean-levels" && hasValue)
            options->meanLevels = std::atof(argv[++i]);
        else if (arg == "--defaults-only")
            options->defaultsOnly = true;
        else
            return false;
    }
    return !options->plugin.empty() && !options->outDir.empty();
}

// Counts what went wrong and says so as it happens.
struct Failures {
    // Steers the run as well as the exit code: above zero, Run draws no further frames and skips
    // the comparison with the reference.
    int count = 0;
    void Add(const std::string& what)
    {
        ++count;
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    }
};

void LogFromPlugin(const char* message)
{
    // Passing a null pointer to %s is undefined, so a null message is printed as an empty one.
    std::fprintf(stderr, "plugin log: %s\n", message ? message : "");
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    // Binary mode keeps '\n' a single byte on Windows too, so reports from both platforms have the
    // same line ends.
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines)
        out << line << '\n';
    return static_cast<bool>(out);
}

// Appends to *lines without clearing it. An empty file counts as read, with no lines; false means
// that it could not be opened.
bool ReadLines(const std::string& path, std::vector<std::string>* lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        lines->push_back(line);
    return true;
}

// Bindings a real host would have in place, different from GL's defaults, so
// that a plugin which "restores" to defaults instead of to what it found is
// caught by the state check.
struct HostStateDressing {
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint texture = 0;

    // Needs a current context, and runs before the first observed plugin call so that these
    // bindings are the state the plugin finds. One texture serves units 0 and 3.
    void Apply()
    {
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Leaves unit 2 active, neither the default unit 0 nor one of the units with a texture, so
        // a plugin that ends on unit 0 has changed the host's state.
        glActiveTexture(GL_TEXTURE2);
    }

    void Release()
    {
        // Must run while the context is still current. Deleting the texture also clears its
        // binding on unit 3, so unit 0 is the one selected here.
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (texture)
            glDeleteTextures(1, &texture);
        if (buffer)
            glDeleteBuffers(1, &buffer);
        if (vertexArray)
            glDeleteVertexArrays(1, &vertexArray);
        texture = buffer = vertexArray = 0;
    }
};

// One plugin instance with its own framebuffer. The target belongs to the GL context and is
// released before that goes; lastFrame holds pixels in ordinary memory and is still compared
// afterwards.
struct RunningInstance {
    crosscheck::InstanceSetup setup;
    void* id = nullptr;
    ffglhost::HostFramebuffer target;
    ffglhost::RgbaImage lastFrame;
};

// Share of pixels with any coverage: a frame that came out empty matches
// nothing a user would want, whatever the other build did.
double CoveredShare(const ffglhost::RgbaImage& image)
{
    size_t covered = 0;
    // Starts at the alpha byte of the first RGBA pixel and steps a pixel at a time: a 2x2 picture
    // has 16 bytes with alpha at 3, 7, 11 and 15, and three non-zero ones give 3 / 4 = 0.75.
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        covered += image.pixels[i] != 0;
    // The test for an empty picture avoids dividing zero by zero; it counts as not covered.
    return image.pixels.empty() ? 0.0 : double(covered) / double(image.pixels.size() / 4);
}

void CompareWithReference(const Options& options, const std::vector<std::string>& report,
                          const std::vector<RunningInstance>& instances, Failures* failures)
{
    std::vector<std::string> expectedReport;
    // Without the reference report the comparison ends here with one failure, whereas a missing
    // frame further down costs just that instance its comparison.
    if (!ReadLines(options.referenceDir + "/report.txt", &expectedReport)) {
        failures->Add("no reference report in " + options.referenceDir +
                      " (the Linux build writes it; run scripts/test-windows.sh)");
        return;
    }
    const std::string reportDifference = crosscheck::FirstDifference(expectedReport, report);
    if (!reportDifference.empty())
        failures->Add("what the host reads differs from the reference, " + reportDifference);
    else
        std::printf("report: identical to the reference (%zu lines)\n", report.size());

    for (const RunningInstance& instance : instances) {
        const std::string name = std::string("frame-") + instance.setup.label + ".pam";
        ffglhost::RgbaImage expected;
        std::string error;
        if (!crosscheck::ReadPam(options.referenceDir + "/" + name, &expected, &error)) {
            failures->Add(error);
            continue;
        }
        const crosscheck::ImageDifference difference = crosscheck::CompareImages(expected, instance.lastFrame);
        // Both limits are inclusive and both must hold: with the defaults, a maximum of 2 levels
        // and a mean of 0.06 is still a failure. Pictures of different sizes fail whatever the
        // numbers say.
        const bool within = difference.sameSize && difference.maxLevels <= options.maxLevels &&
                            difference.meanLevels <= options.meanLevels;
        std::printf("frame %s against the reference: %s (allowed: max %d, mean %.3f levels)\n",
                    instance.setup.label, difference.Describe().c_str(), options.maxLevels, options.meanLevels);
        if (!within) {
            failures->Add(std::string("last frame of instance ") + instance.setup.label +
                          " differs from the reference beyond the tolerance");
            // A pixel-by-pixel difference picture makes sense only for equal sizes.
            if (difference.sameSize) {
                const std::string diffPath = options.outDir + "/diff-" + instance.setup.label + ".pam";
                // The factor 32 makes differences of a few levels visible; the message below
                // repeats it as text, so change both together. If the picture cannot be written,
                // the failure already counted stands without the hint.
                if (crosscheck::WritePam(diffPath,
                                         crosscheck::DifferenceImage(expected, instance.lastFrame, 32), &error))
                    std::fprintf(stderr, "  differences (x32) in %s\n", diffPath.c_str());
            }
        }
    }
}

int Run(const Options& options)
{
    Failures failures;
    if (!std::getenv("FX_DEMO_CLOCK")) {
        std::fprintf(stderr, "ffgl-crosscheck: set FX_DEMO_CLOCK so that frames follow the host time\n");
        return 2;
    }

    std::string error;
    std::error_code folderError;
    std::filesystem::create_directories(options.outDir, folderError);
    if (folderError) {
        std::fprintf(stderr, "ffgl-crosscheck: cannot make %s: %s\n", options.outDir.c_str(),
                     folderError.message().c_str());
        return 1;
    }
    std::unique_ptr<ffglhost::PluginLibrary> library = ffglhost::PluginLibrary::Load(options.plugin, &error);
    if (!library) {
        std::fprintf(stderr, "ffgl-crosscheck: %s\n", error.c_str());
        return 1;
    }
    if (!library->SetLogCallback())
        failures.Add("the plugin does not export SetLogCallback");

    // The context is current from the first call on, so that every call,
    // parameter queries included, passes the state check.
    std::unique_ptr<ffglhost::HeadlessGlContext> context = ffglhost::HeadlessGlContext::Create(&error);
    if (!context || !context->MakeCurrent()) {
        std::fprintf(stderr, "ffgl-crosscheck: no OpenGL 4.1 core context: %s\n", error.c_str());
        return 1;
    }
    std::printf("context: %s\n", ffglhost::HeadlessGlContext::DescribeCurrent().c_str());
    HostStateDressing dressing;
    dressing.Apply();

    PluginHost host(*library);
    ffglhost::StateCheck stateCheck;
    host.SetObserver(&stateCheck);
    host.SetLogCallback(LogFromPlugin);

    std::vector<std::string> report;
    if (!host.Info())
        failures.Add("code 0 failed before initialise");
    if (!host.Initialise().Succeeded())
        failures.Add("initialise (code 34) failed");
    crosscheck::DescribePlugin(host, &report);

    const FFGLViewportStruct viewport{0, 0, crosscheck::kWidth, crosscheck::kHeight};
    std::vector<RunningInstance> instances;
    for (const crosscheck::InstanceSetup& setup : crosscheck::InstanceSetups()) {
        if (options.defaultsOnly && !setup.parameters.empty())
            continue;
        RunningInstance instance;
        instance.setup = setup;
        instance.id = host.Instantiate(viewport).Pointer();
        if (!instance.id) {
            failures.Add(std::string("instantiate (code 18) failed for ") + setup.label);
            continue;
        }
        if (!instance.target.Create(crosscheck::kWidth, crosscheck::kHeight, &error))
            failures.Add("host framebuffer: " + error);
        host.SetHostInfo(instance.id, "ffgl-crosscheck", "1.0");
        host.SetSampleRate(instance.id, 48000);
        for (const crosscheck::ParameterSetting& setting : setup.parameters) {
            const int index = host.FindParameter(setting.name);
            if (index < 0) {
                failures.Add(std::string("no parameter ") + setting.name);
                continue;
            }
            if (!host.SetParameter(instance.id, static_cast<FFUInt32>(index), setting.value).Succeeded())
                failures.Add(std::string("set parameter ") + setting.name + " failed");
        }
        crosscheck::DescribeInstance(host, instance.id, setup.label, &report);
        instances.push_back(std::move(instance));
    }

    ffglhost::InputTexture input;
    if (!input.Create(crosscheck::InputPicture(0), crosscheck::kHardwareWidth, crosscheck::kHardwareHeight,
                      crosscheck::kPaddingRgba, &error))
        failures.Add("input texture: " + error);

    int framesDrawn = 0;
    for (int frame = 0; frame < crosscheck::kFrames && failures.count == 0; ++frame) {
        if (frame > 0 && !input.Update(crosscheck::InputPicture(frame)))
            failures.Add("input texture update failed");
        for (RunningInstance& instance : instances) {
            host.SetTime(instance.id, crosscheck::HostTime(frame));
            host.SetBeat(instance.id, crosscheck::kBpm, crosscheck::BarPhase(frame));
            instance.target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
            // The host's framebuffer is bound, with its viewport, for the draw.
            glBindFramebuffer(GL_FRAMEBUFFER, instance.target.framebuffer);
            glViewport(0, 0, crosscheck::kWidth, crosscheck::kHeight);
            const bool drawn = host.Process(instance.id, &input.record, instance.target.framebuffer).Succeeded();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            if (!drawn)
                failures.Add("frame " + std::to_string(frame) + " of " + instance.setup.label + " failed (code 17)");
        }
        ++framesDrawn;
    }
    std::printf("frames: %d of %d per instance at %dx%d over a %dx%d input texture\n", framesDrawn,
                crosscheck::kFrames, crosscheck::kWidth, crosscheck::kHeight, crosscheck::kHardwareWidth,
                crosscheck::kHardwareHeight);

    for (RunningInstance& instance : instances) {
        if (!instance.target.ReadRgba8(&instance.lastFrame)) {
            failures.Add(std::string("reading back the frame of ") + instance.setup.label);
            continue;
        }
        const double covered = CoveredShare(instance.lastFrame);
        if (covered < 0.5)
            failures.Add(std::string("the last frame of ") + instance.setup.label + " is mostly empty");
        const std::string path = options.outDir + std::string("/frame-") + instance.setup.label + ".pam";
        if (!crosscheck::WritePam(path, instance.lastFrame, &error))
            failures.Add(error);
    }

    // The varied instance must look different: this shows that its parameters
    // reached it and that the comparison below can see a difference at all.
    if (instances.size() == 2 && !instances[0].lastFrame.pixels.empty() && !instances[1].lastFrame.pixels.empty()) {
        const crosscheck::ImageDifference between =
            crosscheck::CompareImages(instances[0].lastFrame, instances[1].lastFrame);
        std::printf("instances %s and %s: %s\n", instances[0].setup.label, instances[1].setup.label,
                    between.Describe().c_str());
        if (between.meanLevels < 1.0)
            failures.Add("the two instances drew nearly the same frame: the varied parameters changed nothing");
    }

    for (RunningInstance& instance : instances) {
        if (!host.Deinstantiate(instance.id).Succeeded())
            failures.Add(std::string("deinstantiate (code 19) failed for ") + instance.setup.label);
        instance.id = nullptr;
        instance.target.Release();
    }
    if (!host.Deinitialise().Succeeded())
        failures.Add("deinitialise (code 2) failed");
    input.Release();

    std::printf("state check: %d calls checked\n", stateCheck.CheckedCalls());
    // The first few say what is wrong; the rest would only repeat it.
    const std::vector<ffglhost::StateCheck::Violation>& violations = stateCheck.Violations();
    for (size_t i = 0; i < violations.size() && i < 5; ++i)
        failures.Add("code " + std::to_string(violations[i].code) + " changed the host's GL state:\n" +
                     violations[i].differences);
    if (violations.size() > 5)
        failures.Add(std::to_string(violations.size() - 5) + " more calls changed the host's GL state");
    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR)
        failures.Add("GL error " + std::to_string(glError) + " at the end of the run");

    host.SetObserver(nullptr);
    dressing.Release();
    context.reset();
    library.reset();

    if (!WriteLines(options.outDir + "/report.txt", report))
        failures.Add("cannot write " + options.outDir + "/report.txt");
    if (!options.referenceDir.empty() && failures.count == 0)
        CompareWithReference(options, report, instances, &failures);

    if (failures.count > 0) {
        std::fprintf(stderr, "ffgl-crosscheck: %d failure(s)\n", failures.count);
        return 1;
    }
    std::printf("ffgl-crosscheck: passed\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        Usage();
        // The same code as for a missing FX_DEMO_CLOCK: the program was called wrongly, and the
        // plugin was not tested.
        return 2;
    }
    return Run(options);
}
