// Milliseconds per frame of the built plugin at 1080p and 2160p: at its
// defaults, with every framework feature on and with debris, and beside them
// the bare one-pass dot shader (the effect's dot grid alone, drawn by this
// program) and the host's own plain copy of the input, with the ratios of the
// plugin's frames to the bare dot shader. The five rows are timed one frame
// each in turn, round after round, and each gives its median: a busy machine
// then weighs on all of them alike, and a ratio means something in one run.
// Then a run that turns Studio_3D on and off every 10 frames for 200 frames
// at 1080p, for the worst frame against the median: the cost of a program
// switch. A program, not a test.
//
//   qg-bench [rounds, default 5] [plugin path] [1080: that size only]
//
// With "debris" first, what the debris layer costs instead: Sparks at full
// amount with Person scope, pieces flying, against the same frames without
// debris, at 640x360 and 1920x1080; the two are timed in alternating rounds
// of the same run, so a busy machine weighs on both alike.
//
//   qg-bench debris [frames per round, default 10] [plugin path]
//
// After the time table, and alone with "memory", the GPU memory of every
// texture an instance holds at 1080p and 2160p for the same three settings,
// counted by the host from the live textures.
//
//   qg-bench memory [plugin path]
//
// With "gpu", what the frame costs a GPU, counted rather than timed: every
// draw, clear and blit of one frame recorded with its fragments, each
// program's per-fragment work counted from its compiled code, and a roofline
// estimate on two reference cards, per pass and per frame, at 1080p and 4K.
//
//   qg-bench gpu [plugin path]
//
// The timed rows (the time table, and the debris comparison) run twice: with
// llvmpipe's default threads, then again in a second process with one
// thread (LP_NUM_THREADS=1). With one thread the fixed cost of a pass weighs
// little and a busy machine moves the figures least: the ratios are then the
// closest stand-in for pixel work that a CPU rasteriser gives.
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/TextureCensus.h"

#include "gpumodel/FrameWorkModel.h"
#include "support/BenchFrames.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <map>
#include <tuple>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using qgbench::Setting;
using qgbench::Size;

const std::vector<Setting> kAllFeatures = {
    {"Scope", 1.0f},  {"Mask_Source", 1.0f}, {"Edge_Smooth", 0.8f}, {"Motion_Mode", 1.0f},
    {"Inertia", 2.0f}, {"Studio_3D", 1.0f},  {"Volume_3D", 1.0f},
};

// The debris layer with pieces flying: sparks thrown by a figure that jumps
// between two places every frame, timed once pieces have spawned.
const std::vector<Setting> kDebrisOn = {{"Material", 9.0f}, {"Debris", 1.0f}, {"Scope", 1.0f}};
const std::vector<Setting> kDebrisOff = {{"Scope", 1.0f}};
constexpr int kDebrisWarmUpFrames = 30;

// Untimed frames before a row is timed: settings other than the defaults are
// drawn by the full program until their program variant, compiled in the
// background, is ready, and the steady frame is what is measured.
constexpr int kSettledWarmUpFrames = 5;
// The every-feature row draws the moving pixels apart once its variant and
// the two programs of that draw are made, a background compile each, and
// the reveal's trail has settled.
constexpr int kAllFeaturesWarmUpFrames = 30;

// Frames drawn before the memory census: the debris layer makes its layers on
// its first debris frame, and the moving-pixel target of the motion reveal
// is made once the program variants for the settings are ready, which are
// compiled a frame at a time where the driver compiles in the background.
constexpr int kCensusFrames = 20;

double Mib(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The textures one instance holds once it has drawn, counted by the host as
// the live textures that were not there before it was made. Targets shared by
// the instances of a context are counted too: a single instance holds them.
ffglhost::TextureCensus InstanceTextures(const ffglhost::PluginHost& host, Size size,
                                         const std::vector<Setting>& settings, const ffglhost::InputTexture& input,
                                         const ffglhost::InputTexture& moved,
                                         const ffglhost::HostFramebuffer& target)
{
    const ffglhost::TextureCensus before = ffglhost::TextureCensus::Take();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, size.width, size.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    const ffglhost::PluginAnswer made = host.Instantiate(viewport);
    if (made.Failed())
        return {};
    void* instance = made.Pointer();
    for (const Setting& s : settings)
        host.SetParameter(instance, static_cast<FFUInt32>(host.FindParameter(s.name)), s.value);
    for (int frame = 0; frame < kCensusFrames; ++frame) {
        host.SetTime(instance, 1.0 + frame / 60.0);
        host.Process(instance, &((frame & 1) != 0 ? moved : input).record, target.framebuffer);
    }
    qgbench::Finish();
    const ffglhost::TextureCensus held = ffglhost::TextureCensus::Take().MadeSince(before);
    host.Deinstantiate(instance);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return held;
}

// "4 x 1920x1080 RGBA16F 63.3" per kind of texture, largest first.
void PrintTextureKinds(const ffglhost::TextureCensus& census)
{
    std::map<std::tuple<int, int, int, unsigned>, std::pair<int, long long>> kinds;
    for (const ffglhost::LiveTexture& t : census.Textures()) {
        auto& kind = kinds[{t.width, t.height, t.depth, t.internalFormat}];
        ++kind.first;
        kind.second += t.bytes;
    }
    std::vector<std::pair<long long, std::string>> lines;
    for (const auto& [key, kind] : kinds) {
        const auto& [w, h, d, format] = key;
        char text[128];
        std::snprintf(text, sizeof text, "%3d x %5dx%-5d%s %-8s %8.1f", kind.first, w, h,
                      d > 1 ? ("x" + std::to_string(d)).c_str() : "", ffglhost::TextureCensus::FormatName(format).c_str(),
                      Mib(kind.second));
        lines.emplace_back(kind.second, text);
    }
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& line : lines)
        std::printf("      %s\n", line.second.c_str());
}

// The GPU memory of every texture an instance holds, at 1080p and 2160p, for
// the defaults, every feature and debris: totals, then each kind of target.
void MemoryTable(const ffglhost::PluginHost& host, bool only1080)
{
    struct Row {
        const char* label;
        const std::vector<Setting>* settings;
    };
    const std::vector<Setting> none;
    const Row rows[] = {{"defaults", &none}, {"all features", &kAllFeatures}, {"debris", &kDebrisOn}};
    std::printf("\nGPU memory an instance holds, MiB (textures it made; render targets and field textures)\n");
    for (const Size size : {Size{1920, 1080}, Size{3840, 2160}}) {
        if (only1080 && size.width != 1920)
            continue;
        qgbench::FigureFrames pictures;
        if (!pictures.Create("qg-bench", size))
            return;
        for (const Row& row : rows) {
            const ffglhost::TextureCensus census =
                InstanceTextures(host, size, *row.settings, pictures.input, pictures.moved, pictures.target);
            std::printf("%-11s %-14s %8.1f MiB in %zu textures\n",
                        (std::to_string(size.width) + "x" + std::to_string(size.height)).c_str(), row.label,
                        Mib(census.Bytes()), census.Textures().size());
            PrintTextureKinds(census);
        }
        std::fflush(stdout);
        pictures.Release();
    }
}

// The host blitting its input into its framebuffer: the floor any effect
// is measured against.
class HostCopy {
public:
    explicit HostCopy(const ffglhost::InputTexture& input) : input_(input)
    {
        glGenFramebuffers(1, &readFramebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.name, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    ~HostCopy() { glDeleteFramebuffers(1, &readFramebuffer_); }
    HostCopy(const HostCopy&) = delete;
    HostCopy& operator=(const HostCopy&) = delete;

    double FrameMs(Size size, const ffglhost::HostFramebuffer& target) const
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
        const qgbench::Clock::time_point start = qgbench::Clock::now();
        glBlitFramebuffer(0, 0, static_cast<GLint>(input_.record.Width), static_cast<GLint>(input_.record.Height), 0,
                          0, size.width, size.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        qgbench::Finish();
        const double ms = qgbench::Milliseconds(start);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    }

private:
    const ffglhost::InputTexture& input_;
    GLuint readFramebuffer_ = 0;
};

// The dot grid alone, one pass, as the effect draws it at its defaults: one
// fetch of the input per fragment and the dot's shape. The floor of what the
// look can cost.
const char* const kBareDotVertex = R"GLSL(#version 410 core
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
uniform vec2 maxUV;
out vec2 i_uv;
void main() { gl_Position = vPosition; i_uv = vUV * maxUV; }
)GLSL";

const char* const kBareDotFragment = R"GLSL(#version 410 core
in vec2 i_uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 resolution;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 hueRGB(float h, float sat) {
    vec3 p = abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), sat);
}
void main() {
    float aspect = resolution.x / resolution.y;
    vec2 uv = i_uv / maxUV;
    vec2 P = vec2(uv.x * aspect, uv.y);
    float cs = 9.0 / 1080.0;
    vec2 ctr = (floor(P / cs) + 0.5) * cs;
    float r = length((P - ctr) / cs);
    vec4 c4 = texture(inputTexture, clamp(vec2(ctr.x / aspect, ctr.y), 0.0, 1.0) * maxUV);
    vec3 cc = c4.a > 1e-4 ? c4.rgb / c4.a : vec3(0.0);
    cc = mix(cc, luma(cc) * hueRGB(0.7, 0.8) * 1.4, 0.4);
    float rr = 0.5 - 0.3 * 0.35;
    float d = 1.0 - smoothstep(rr - 0.08, rr, r);
    float halo = exp(-5.0 * r) * 0.5;
    float lum = luma(cc);
    vec3 col = clamp(cc * (d + halo) * 1.6 + vec3(0.9, 0.95, 1.0) * d * lum * lum * 0.6, 0.0, 1.0);
    float alpha = c4.a * clamp(d + halo, 0.0, 1.0);
    fragColor = vec4(min(col * alpha, vec3(alpha)), alpha);
}
)GLSL";

GLuint CompileBareDot()
{
    return qgbench::LinkProgram(kBareDotVertex, kBareDotFragment);
}

// The bare dot shader over the whole framebuffer.
class BareDot {
public:
    BareDot(GLuint program, Size size, const ffglhost::InputTexture& input)
        : program_(program), size_(size), input_(input)
    {
        // Two triangles over the viewport: (u, v, x, y, z) per vertex.
        const float quad[] = {0, 1, -1, 1, 0, 1, 1, 1, 1, 0, 0, 0, -1, -1, 0,
                              0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, 0, 1, -1, 0};
        glGenVertexArrays(1, &vertexArray_);
        glGenBuffers(1, &buffer_);
        glBindVertexArray(vertexArray_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(8));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, nullptr);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "inputTexture"), 0);
        glUniform2f(glGetUniformLocation(program, "maxUV"),
                    static_cast<float>(input.record.Width) / static_cast<float>(input.record.HardwareWidth),
                    static_cast<float>(input.record.Height) / static_cast<float>(input.record.HardwareHeight));
        glUniform2f(glGetUniformLocation(program, "resolution"), static_cast<float>(size.width),
                    static_cast<float>(size.height));
        glUseProgram(0);
    }
    ~BareDot()
    {
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vertexArray_);
    }
    BareDot(const BareDot&) = delete;
    BareDot& operator=(const BareDot&) = delete;

    double FrameMs(const ffglhost::HostFramebuffer& target) const
    {
        glUseProgram(program_);
        glBindVertexArray(vertexArray_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, input_.name);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, size_.width, size_.height);
        const qgbench::Clock::time_point start = qgbench::Clock::now();
        glDrawArrays(GL_TRIANGLES, 0, 6);
        qgbench::Finish();
        const double ms = qgbench::Milliseconds(start);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ms;
    }

private:
    GLuint program_;
    Size size_;
    const ffglhost::InputTexture& input_;
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
};

// One instance of the plugin at one setting, warmed up on creation and then
// drawn one timed frame at a time. A second picture, when given, alternates
// with the first (the every-feature and debris rows' figure jumps between
// the two).
class PluginRow {
public:
    PluginRow(const ffglhost::PluginHost& host, Size size, const std::vector<Setting>& settings,
              const ffglhost::InputTexture& input, const ffglhost::InputTexture* other,
              const ffglhost::HostFramebuffer& target, int warmUp)
        : host_(host), input_(input), other_(other), target_(target)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, size.width, size.height);
        const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
        const ffglhost::PluginAnswer made = host.Instantiate(viewport);
        instance_ = made.Failed() ? nullptr : made.Pointer();
        if (instance_ == nullptr)
            return;
        for (const Setting& s : settings)
            host.SetParameter(instance_, static_cast<FFUInt32>(host.FindParameter(s.name)), s.value);
        for (int i = 0; i < warmUp; ++i)
            FrameMs();
    }
    ~PluginRow()
    {
        if (instance_ != nullptr)
            host_.Deinstantiate(instance_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    PluginRow(const PluginRow&) = delete;
    PluginRow& operator=(const PluginRow&) = delete;

    bool Made() const { return instance_ != nullptr; }

    double FrameMs()
    {
        host_.SetTime(instance_, 1.0 + frame_ / 60.0);
        const ffglhost::InputTexture& picture = (other_ != nullptr && (frame_ & 1) != 0) ? *other_ : input_;
        ++frame_;
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        const qgbench::Clock::time_point start = qgbench::Clock::now();
        host_.Process(instance_, &picture.record, target_.framebuffer);
        qgbench::Finish();
        return qgbench::Milliseconds(start);
    }

private:
    const ffglhost::PluginHost& host_;
    const ffglhost::InputTexture& input_;
    const ffglhost::InputTexture* other_;
    const ffglhost::HostFramebuffer& target_;
    void* instance_ = nullptr;
    long frame_ = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct RowTimes {
    bool made = false;
    double defaults = 0.0, all = 0.0, debris = 0.0, dot = 0.0, copy = 0.0;
};

// The five rows of the time table at one size: each warmed up, then one
// frame of each in turn for every round; the median of each.
RowTimes TimeRows(const ffglhost::PluginHost& host, Size size, int rounds, const qgbench::FigureFrames& pictures,
                  GLuint bareDotProgram)
{
    PluginRow defaultsRow(host, size, {}, pictures.input, nullptr, pictures.target, kSettledWarmUpFrames);
    // The figure jumps between two places, so the motion reveal finds it
    // moving: on a still picture it would show the input alone, and the
    // effect is then drawn nowhere.
    PluginRow allRow(host, size, kAllFeatures, pictures.input, &pictures.moved, pictures.target,
                     kAllFeaturesWarmUpFrames);
    PluginRow debrisRow(host, size, kDebrisOn, pictures.input, &pictures.moved, pictures.target, kDebrisWarmUpFrames);
    RowTimes t;
    if (!defaultsRow.Made() || !allRow.Made() || !debrisRow.Made())
        return t;
    const BareDot bare(bareDotProgram, size, pictures.input);
    const HostCopy hostCopy(pictures.input);
    bare.FrameMs(pictures.target);
    hostCopy.FrameMs(size, pictures.target);
    std::vector<double> times[5];
    for (int round = 0; round < rounds; ++round) {
        times[0].push_back(defaultsRow.FrameMs());
        times[1].push_back(allRow.FrameMs());
        times[2].push_back(debrisRow.FrameMs());
        times[3].push_back(bare.FrameMs(pictures.target));
        times[4].push_back(hostCopy.FrameMs(size, pictures.target));
    }
    t.made = true;
    t.defaults = Median(times[0]);
    t.all = Median(times[1]);
    t.debris = Median(times[2]);
    t.dot = Median(times[3]);
    t.copy = Median(times[4]);
    return t;
}

// Studio_3D on and off every 10 frames, 200 frames: the worst frame against
// the median. The first switch to a setting has no program of its own yet.
void StudioToggleRun(const ffglhost::PluginHost& host, Size size, const ffglhost::InputTexture& input,
                     const ffglhost::HostFramebuffer& target)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, size.width, size.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    const ffglhost::PluginAnswer made = host.Instantiate(viewport);
    if (made.Failed()) {
        std::fprintf(stderr, "qg-bench: no instance for the Studio_3D run\n");
        return;
    }
    void* instance = made.Pointer();
    const FFUInt32 studio = static_cast<FFUInt32>(host.FindParameter("Studio_3D"));
    std::vector<double> times;
    for (int frame = 0; frame < 200; ++frame) {
        if (frame % 10 == 0)
            host.SetParameter(instance, studio, (frame / 10) % 2 == 1 ? 1.0f : 0.0f);
        host.SetTime(instance, 1.0 + frame / 60.0);
        const qgbench::Clock::time_point start = qgbench::Clock::now();
        host.Process(instance, &input.record, target.framebuffer);
        qgbench::Finish();
        times.push_back(qgbench::Milliseconds(start));
    }
    host.Deinstantiate(instance);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();
    const auto worstAt = std::max_element(times.begin(), times.end()) - times.begin();
    std::printf("Studio_3D on/off every 10 frames, 200 frames at %dx%d: median %.2f ms, worst %.2f ms (frame %ld), "
                "worst/median %.2f\n",
                size.width, size.height, median, worst, static_cast<long>(worstAt), worst / median);
}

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
        qgbench::FigureFrames pictures;
        if (!pictures.Create("qg-bench", size))
            return;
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
                const qgbench::Clock::time_point start = qgbench::Clock::now();
                host.Process(instances[k], &picture.record, target.framebuffer);
                qgbench::Finish();
                if (frame >= 0)
                    total[k] += qgbench::Milliseconds(start);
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

// The figure with every pixel changed: alpha and colour differ everywhere,
// so the motion reveal finds the whole picture moving.
ffglhost::RgbaImage EveryPixelChanged(Size size)
{
    ffglhost::RgbaImage image = qgbench::FigurePicture(size.width, size.height, 0.05f);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        std::uint8_t* p = &image.pixels[i];
        const int alpha = p[3] == 255 ? 200 : 120;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min(alpha, p[c] * alpha / std::max<int>(1, p[3]) + 20));
        p[3] = static_cast<std::uint8_t>(alpha);
    }
    return image;
}

std::vector<qggpu::PassWork> RecordFrame(const std::function<void()>& frame)
{
    qggpu::StartRecording();
    frame();
    const std::vector<qggpu::DrawRecord> draws = qggpu::StopRecording();
    std::vector<qggpu::PassWork> passes;
    for (const qggpu::DrawRecord& draw : draws)
        passes.push_back(qggpu::MeasurePass(draw));
    return passes;
}

// The measured shares of a program's marked branches beside its pass, or
// why they are priced at their sides throughout.
std::string BranchNote(const qggpu::BranchShares& branches)
{
    std::string note;
    for (int k = 0; k < qggpu::kBranchHooks; ++k) {
        if (!branches.changesWork[k])
            continue;
        char share[64];
        std::snprintf(share, sizeof share, "%s in %.1f%%", qggpu::kBranchHookLabels[k], branches.share[k] * 100.0);
        note += (note.empty() ? "" : ", ") + std::string(share);
    }
    if (note.empty())
        return "";
    if (!branches.measured)
        return " (branches not measured, " + branches.error + ": priced at their sides everywhere)";
    char blocks[64];
    std::snprintf(blocks, sizeof blocks, " of %ld %dx%d blocks", branches.shadedBlocks, qggpu::kBranchBlock,
                  qggpu::kBranchBlock);
    return " (" + note + blocks + ")";
}

void PrintPasses(const std::vector<qggpu::PassWork>& passes)
{
    std::printf("  %-64s %7s %7s %6s %6s %6s %7s %9s %9s\n", "pass", "Mfrag", "alu/f", "sfu/f", "filt/f",
                "fetch/f", "MB", "desk ms", "lapt ms");
    for (const qggpu::PassWork& p : passes) {
        const qggpu::PassTime desk = qggpu::EstimatePass(p, qggpu::ReferenceGpus()[0]);
        const qggpu::PassTime lapt = qggpu::EstimatePass(p, qggpu::ReferenceGpus()[1]);
        const qggpu::FragmentWork& w = p.perFragment;
        std::printf("  %-64.64s %7.3f %7.0f %6.0f %6.0f %6.0f %7.1f %7.3f %c %7.3f %c%s%s%s\n", p.label.c_str(),
                    p.fragments / 1e6, w.alu, w.transcendentals, w.filteredReads, w.fetches,
                    (p.bytesRead + p.bytesWritten) / 1e6, desk.ms, desk.bound, lapt.ms, lapt.bound,
                    w.loopsLeft > 0 ? " (a loop left rolled: its body once)" : "",
                    w.discards ? " (discards)" : "", BranchNote(p.branches).c_str());
    }
}

// Every row of the model at one size: a frame recorded after the warm-up.
struct ModelRow {
    std::string label;
    std::vector<qggpu::PassWork> passes;
};

std::vector<ModelRow> ModelRows(const ffglhost::PluginHost& host, Size size, const qgbench::FigureFrames& pictures,
                                const ffglhost::InputTexture& changed, GLuint bareDotProgram)
{
    struct PluginCase {
        const char* label;
        const std::vector<Setting>* settings;
        const ffglhost::InputTexture* other;
        int warmUp;
    };
    const std::vector<Setting> none;
    const PluginCase cases[] = {
        {"defaults", &none, nullptr, kSettledWarmUpFrames},
        {"every feature", &kAllFeatures, &pictures.moved, kAllFeaturesWarmUpFrames},
        {"every feature, every pixel moving", &kAllFeatures, &changed, kAllFeaturesWarmUpFrames},
        {"debris", &kDebrisOn, &pictures.moved, kDebrisWarmUpFrames},
        {"debris's frame without debris", &kDebrisOff, &pictures.moved, kDebrisWarmUpFrames},
    };
    std::vector<ModelRow> rows;
    for (const PluginCase& c : cases) {
        PluginRow row(host, size, *c.settings, pictures.input, c.other, pictures.target, c.warmUp);
        if (!row.Made())
            return {};
        rows.push_back({c.label, RecordFrame([&] { row.FrameMs(); })});
    }
    const BareDot bare(bareDotProgram, size, pictures.input);
    rows.push_back({"bare dot shader", RecordFrame([&] { bare.FrameMs(pictures.target); })});
    const HostCopy hostCopy(pictures.input);
    rows.push_back({"host copy", RecordFrame([&] { hostCopy.FrameMs(size, pictures.target); })});
    return rows;
}

// The work model: per pass for every row and size, then the frame table,
// then the costliest passes at 4K with every feature.
int GpuModel(const ffglhost::PluginHost& host)
{
    qggpu::WatchPrograms();
    const GLuint bareDot = CompileBareDot();
    if (bareDot == 0) {
        std::fprintf(stderr, "qg-bench: the bare dot shader does not compile\n");
        return 1;
    }
    std::printf("the frame's work on a GPU, counted from one recorded frame per row (fragments shaded as samples passed, or the viewport for a full-screen pass that discards; "
                "per-fragment work from the SPIR-V of each program, fixed loops unrolled, a branch's costliest "
                "side, a marked branch by the measured share of 8x8 blocks that take it); estimates by a roofline on published peak rates: %s and %s. Bound: a(lu), s(pecial "
                "functions), t(exture), m(emory), p(ixel writes)\n",
                qggpu::ReferenceGpus()[0].name, qggpu::ReferenceGpus()[1].name);
    struct Summary {
        std::string size, label;
        qggpu::FrameTotals totals;
    };
    std::vector<Summary> table;
    std::vector<qggpu::PassWork> everyFeature4k;
    for (const Size size : {Size{1920, 1080}, Size{3840, 2160}}) {
        qgbench::FigureFrames pictures;
        ffglhost::InputTexture changed;
        std::string error;
        if (!pictures.Create("qg-bench", size) || !changed.Create(EveryPixelChanged(size), &error)) {
            std::fprintf(stderr, "qg-bench: %s\n", error.c_str());
            return 1;
        }
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::vector<ModelRow> rows = ModelRows(host, size, pictures, changed, bareDot);
        if (rows.empty()) {
            std::fprintf(stderr, "qg-bench: no instance at %s\n", label.c_str());
            return 1;
        }
        for (const ModelRow& row : rows) {
            std::printf("\n%s, %s\n", label.c_str(), row.label.c_str());
            PrintPasses(row.passes);
            table.push_back({label, row.label, qggpu::AddUp(row.passes)});
            if (size.width == 3840 && row.label == "every feature")
                everyFeature4k = row.passes;
        }
        std::fflush(stdout);
        changed.Release();
        pictures.Release();
    }
    glDeleteProgram(bareDot);

    std::printf("\nper frame (G = 1e9, M = 1e6; ms estimated)\n%-10s %-34s %6s %8s %8s %7s %8s %8s %9s %9s\n",
                "size", "row", "passes", "Mfrag", "G alu", "G sfu", "M reads", "MB", "desk ms", "lapt ms");
    for (const Summary& s : table) {
        const qggpu::FrameTotals& t = s.totals;
        std::printf("%-10s %-34s %6d %8.2f %8.3f %7.3f %8.1f %8.1f %9.3f %9.3f\n", s.size.c_str(), s.label.c_str(),
                    t.passes, t.fragments / 1e6, t.alu / 1e9, t.transcendentals / 1e9, t.reads / 1e6, t.bytes / 1e6,
                    t.ms[0], t.ms[1]);
    }
    for (std::size_t k = 0; k + 1 < table.size(); ++k) {
        if (table[k].label != "debris")
            continue;
        const qggpu::FrameTotals& on = table[k].totals;
        const qggpu::FrameTotals& off = table[k + 1].totals;
        std::printf("debris / its frame at %s: desktop %.2fx, laptop %.2fx\n", table[k].size.c_str(),
                    on.ms[0] / off.ms[0], on.ms[1] / off.ms[1]);
    }

    std::sort(everyFeature4k.begin(), everyFeature4k.end(), [](const qggpu::PassWork& a, const qggpu::PassWork& b) {
        return qggpu::EstimatePass(a, qggpu::ReferenceGpus()[1]).ms > qggpu::EstimatePass(b, qggpu::ReferenceGpus()[1]).ms;
    });
    const qggpu::FrameTotals all = qggpu::AddUp(everyFeature4k);
    std::printf("\nthe five costliest passes at 3840x2160 with every feature (laptop ms, share of the frame; desktop "
                "ms, share)\n");
    for (std::size_t k = 0; k < everyFeature4k.size() && k < 5; ++k) {
        const double lapt = qggpu::EstimatePass(everyFeature4k[k], qggpu::ReferenceGpus()[1]).ms;
        const double desk = qggpu::EstimatePass(everyFeature4k[k], qggpu::ReferenceGpus()[0]).ms;
        std::printf("  %-64.64s %7.3f %4.0f%% %7.3f %4.0f%%\n", everyFeature4k[k].label.c_str(), lapt,
                    100.0 * lapt / all.ms[1], desk, 100.0 * desk / all.ms[0]);
    }
    return 0;
}

// Set in the second process, which times and prints its rows alone.
constexpr const char* kOneThreadRun = "QG_BENCH_ONE_THREAD_RUN";

bool IsOneThreadRun()
{
    return std::getenv(kOneThreadRun) != nullptr;
}

// The same command again with one llvmpipe thread; llvmpipe reads the
// variable when its screen is made, hence a process of its own.
void RunAgainWithOneThread(char** argv)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("LP_NUM_THREADS", "1", 1);
        setenv(kOneThreadRun, "1", 1);
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    char** const commandLine = argv;
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool debrisOnly = mode == "debris";
    const bool memoryOnly = mode == "memory";
    if (debrisOnly || memoryOnly || mode == "gpu") {
        --argc;
        ++argv;
    }
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : (debrisOnly ? 10 : 5);
    const std::string path = memoryOnly || mode == "gpu" ? (argc > 1 ? argv[1] : QG_PLUGIN_PATH) : argc > 2 ? argv[2] : QG_PLUGIN_PATH;

    qgbench::BenchHost bench;
    if (!bench.Open("qg-bench", path))
        return 1;
    const ffglhost::PluginHost& host = *bench.host;
    if (IsOneThreadRun())
        std::printf("\nagain with one llvmpipe thread (LP_NUM_THREADS=1):\n");
    if (debrisOnly) {
        CompareDebris(host, frames);
        if (!IsOneThreadRun())
            RunAgainWithOneThread(commandLine);
        return 0;
    }
    if (memoryOnly) {
        MemoryTable(host, false);
        return 0;
    }
    if (mode == "gpu")
        return GpuModel(host);

    const GLuint bareDot = CompileBareDot();
    if (bareDot == 0) {
        std::fprintf(stderr, "qg-bench: the bare dot shader does not compile\n");
        return 1;
    }
    std::printf("median ms per frame over %d rounds, the rows timed in turn, after %d untimed frames (%d with "
                "every feature, %d with debris; both on a figure that moves every frame) (%s)\n",
                frames, kSettledWarmUpFrames, kAllFeaturesWarmUpFrames, kDebrisWarmUpFrames, path.c_str());
    std::printf("%-11s %10s %14s %10s %10s %10s | %14s %14s %10s\n", "size", "defaults", "all features", "debris",
                "bare dot", "host copy", "defaults/dot", "all/dot", "debris/dot");
    const bool only1080 = argc > 3 && std::string(argv[3]) == "1080";
    for (const Size size : {Size{1920, 1080}, Size{3840, 2160}}) {
        if (only1080 && size.width != 1920)
            continue;
        qgbench::FigureFrames pictures;
        if (!pictures.Create("qg-bench", size))
            return 1;
        const ffglhost::InputTexture& input = pictures.input;
        const ffglhost::HostFramebuffer& target = pictures.target;
        const RowTimes t = TimeRows(host, size, frames, pictures, bareDot);
        if (!t.made) {
            std::fprintf(stderr, "qg-bench: no instance at %dx%d\n", size.width, size.height);
            return 1;
        }
        const double defaults = t.defaults, all = t.all, debris = t.debris, dot = t.dot, copy = t.copy;
        const std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-11s %10.2f %14.2f %10.2f %10.2f %10.2f | %14.2f %14.2f %10.2f\n", label.c_str(), defaults, all,
                    debris, dot, copy, defaults / dot, all / dot, debris / dot);
        std::fflush(stdout);
        if (size.width == 1920 && !IsOneThreadRun())
            StudioToggleRun(host, size, input, target);
        pictures.Release();
    }
    glDeleteProgram(bareDot);
    if (IsOneThreadRun())
        return 0;
    RunAgainWithOneThread(commandLine);
    MemoryTable(host, only1080);
    return 0;
}
