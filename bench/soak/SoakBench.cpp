// A night in a host: the built plugin played for a long session the way a
// live host plays it, watching that nothing piles up. Every frame one
// parameter changes (all of them in turn, options included), beat info and
// the host time (1/60 s a frame) are sent and a small frame is drawn; every
// 1,000 frames the viewport changes (23 and a host framebuffer of the new
// size), every 5,000 the instance is deleted and made again (19, 18, then the
// parameters sent again) and every 20,000 the GL context is lost and made
// anew. The clock runs on host time (FX_DEMO_CLOCK), so runs repeat.
//
// Every call is watched for GL errors, changes to the host's GL state and
// failure answers; the host framebuffer is read back every 50th frame and
// each pixel must be valid premultiplied colour. Resident memory and the live
// GL objects are read after frame 1,000, every 5,000 frames and at the end,
// three times: as played ("played"); after the host loads its preset into a
// fresh instance (every parameter at its default, the first size, 30 frames
// drawn; "preset"); and the same in GL contexts made anew, three in a row,
// keeping the lowest ("fresh"); the session then carries on in the last. An instance keeps the
// program variants and targets its own history asked for until it is
// deleted, and the driver keeps caches for a context (compiled shader
// variants, state objects) that grow with the context's age by several MiB
// and go with it, so only the fresh readings compare like with like: the
// live GL objects of the preset readings (in the session's own context)
// after frame 1,000 and at the end must be equal, the memory of the fresh
// readings (anonymous resident memory once the allocator has handed its free
// pages back) within 1 MB, and the run exits 1 when any target is missed.
//
//   qg-bench-soak [PLUGIN.so] [--frames N] [--scaled] [--size-every N]
//                 [--instance-every N] [--context-every N] [--readback-every N]
//                 [--baseline-at N] [--timeline-every N] [--no-walk] [--late-clock]
//
// --scaled shrinks the periods and the baseline frame in proportion to
// N / 100,000, so a short run (--frames 3000 --scaled) meets every event.
// --no-walk leaves every parameter at its default, to tell growth that comes
// with the events from growth that comes with the settings. --late-clock
// starts the session at a night's clock: host time 8 hours, and every
// instance's debris frame counter at 1,000,000 (FX_DEBRIS_FRAMES).
#include "host/GlContext.h"
#include "host/HostGl.h"
#include "host/HostTextures.h"
#include "host/LiveGlObjects.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"

#include "soak/CallAudit.h"
#include "soak/MemoryTrend.h"
#include "soak/ParameterWalk.h"
#include "support/BenchFrames.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long long kFullSessionFrames = 100000;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kBpm = 120.0f;
constexpr long long kMemoryToleranceBytes = 1024 * 1024;
// Frames drawn at a checkpoint before its reading.
constexpr int kSettleFrames = 30;
// Fresh contexts a checkpoint reads memory in, keeping the lowest reading:
// from one fresh context to the next the driver's anonymous memory moves by
// about a MiB either way, while what anyone holds raises every reading.
constexpr int kFreshReadings = 3;

// The sizes the viewport cycles through; the first is the session's start.
const qgbench::Size kSizes[] = {{96, 54}, {64, 36}, {80, 45}};
constexpr int kSizeCount = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);

struct Options {
    std::string pluginPath = QG_PLUGIN_PATH;
    long long frames = kFullSessionFrames;
    long long sizeEvery = 1000;
    long long instanceEvery = 5000;
    long long contextEvery = 20000;
    long long readbackEvery = 50;
    long long baselineAt = 1000;
    long long timelineEvery = 5000;
    bool scaled = false;
    bool walk = true; // off: every parameter stays at its default
    double startSeconds = 0.0; // the host time of the first frame
    long long debrisFrames = 0; // where each instance's debris frame counter starts
};

// --late-clock: a night's state without a night's run.
constexpr double kLateStartSeconds = 8.0 * 3600.0;
constexpr long long kLateDebrisFrames = 1000000;

bool ParseCount(const char* text, long long* out)
{
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || value < 1)
        return false;
    *out = value;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    bool pathSeen = false;
    bool explicitPeriod[6] = {};
    struct Named {
        const char* flag;
        long long* value;
    };
    const Named counts[] = {{"--size-every", &o->sizeEvery},         {"--instance-every", &o->instanceEvery},
                            {"--context-every", &o->contextEvery},   {"--readback-every", &o->readbackEvery},
                            {"--baseline-at", &o->baselineAt},       {"--timeline-every", &o->timelineEvery}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scaled") {
            o->scaled = true;
            continue;
        }
        if (arg == "--no-walk") {
            o->walk = false;
            continue;
        }
        if (arg == "--late-clock") {
            o->startSeconds = kLateStartSeconds;
            o->debrisFrames = kLateDebrisFrames;
            continue;
        }
        if (arg == "--frames") {
            if (i + 1 >= argc || !ParseCount(argv[++i], &o->frames))
                return false;
            continue;
        }
        bool matched = false;
        for (int k = 0; k < 6; ++k) {
            if (arg == counts[k].flag) {
                if (i + 1 >= argc || !ParseCount(argv[++i], counts[k].value))
                    return false;
                explicitPeriod[k] = matched = true;
            }
        }
        if (matched)
            continue;
        if (arg.rfind("--", 0) == 0 || pathSeen)
            return false;
        o->pluginPath = arg;
        pathSeen = true;
    }
    if (o->scaled) {
        const double factor = static_cast<double>(o->frames) / static_cast<double>(kFullSessionFrames);
        for (int k = 0; k < 6; ++k) {
            if (!explicitPeriod[k] && counts[k].value != &o->readbackEvery)
                *counts[k].value = std::max(1LL, std::llround(static_cast<double>(*counts[k].value) * factor));
        }
    }
    return o->baselineAt < o->frames;
}

// Resident memory from /proc/self/status: all of it (VmRSS) and the part
// that is not file pages (RssAnon). Library code paged in as the driver's
// compiler reaches new paths is file pages: shared, clean, and nobody's leak.
struct Resident {
    long long all = 0;
    long long anonymous = 0;
};

Resident ResidentBytes()
{
    Resident r;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kib = 0;
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1)
                r.all = kib * 1024;
            else if (std::sscanf(line, "RssAnon: %lld kB", &kib) == 1)
                r.anonymous = kib * 1024;
        }
        std::fclose(f);
    }
    return r;
}

long long HeapInUseBytes()
{
    return static_cast<long long>(mallinfo2().uordblks);
}

int TotalObjects(const ffglhost::LiveGlObjects& g)
{
    return g.programs + g.shaders + g.vertexArrays + g.buffers + g.textures + g.framebuffers + g.queries;
}

std::string DescribeObjects(const ffglhost::LiveGlObjects& g)
{
    char text[200];
    std::snprintf(text, sizeof text, "%d (programs %d, shaders %d, vertex arrays %d, buffers %d, textures %d, "
                  "framebuffers %d, queries %d)",
                  TotalObjects(g), g.programs, g.shaders, g.vertexArrays, g.buffers, g.textures, g.framebuffers,
                  g.queries);
    return text;
}

double Mib(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// What the host owns in the current context: the input picture and the
// framebuffer the plugin draws into, both of the viewport's size.
struct HostSurfaces {
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer target;
    qgbench::Size size{0, 0};

    bool Create(qgbench::Size s, std::string* error)
    {
        size = s;
        if (input.Create(qgbench::FigurePicture(s.width, s.height), error) && target.Create(s.width, s.height, error))
            return true;
        Release();
        return false;
    }
    void Release()
    {
        input.Release();
        target.Release();
    }
};

// A reading of what the process holds, taken right after a draw.
struct Reading {
    long long frame = 0; // frames drawn so far
    long long resident = 0;        // VmRSS as read
    long long trimmedResident = 0; // VmRSS after free heap pages went back to the system
    long long trimmedAnonymous = 0; // RssAnon then: what the process allocated and holds
    long long heap = 0;
    ffglhost::LiveGlObjects objects;
    int context = 0;          // 1 for the first context of the session
    long long contextAge = 0; // frames drawn in this context
    long long instanceAge = 0;
    qgbench::Size size{0, 0};
};

// Host-side milliseconds per frame (events and readbacks included), in
// buckets, so the slow frames (program builds) show apart from the rest.
class FrameTimes {
public:
    void Add(double ms)
    {
        const int bucket = std::min(kBuckets - 1, static_cast<int>(ms * 10.0));
        ++counts_[bucket];
        ++frames_;
        total_ += ms;
        worst_ = std::max(worst_, ms);
        slow_ += ms >= kSlowMs ? 1 : 0;
        slowTotal_ += ms >= kSlowMs ? ms : 0.0;
    }

    std::string Describe() const
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      "median %.1f ms, 99th percentile %.1f ms, worst %.0f ms; %lld frames of %.0f ms or more took "
                      "%.0f%% of the time",
                      Percentile(0.5), Percentile(0.99), worst_, slow_, kSlowMs,
                      total_ > 0.0 ? 100.0 * slowTotal_ / total_ : 0.0);
        return text;
    }

private:
    static constexpr int kBuckets = 10000; // 0.1 ms each, up to 1 s
    static constexpr double kSlowMs = 50.0;

    double Percentile(double share) const
    {
        long long seen = 0;
        for (int i = 0; i < kBuckets; ++i) {
            seen += counts_[i];
            if (static_cast<double>(seen) >= share * static_cast<double>(frames_))
                return (i + 0.5) / 10.0;
        }
        return worst_;
    }

    std::vector<long long> counts_ = std::vector<long long>(kBuckets, 0);
    long long frames_ = 0;
    long long slow_ = 0;
    double total_ = 0.0;
    double slowTotal_ = 0.0;
    double worst_ = 0.0;
};

qgsoak::CallAudit* gAudit = nullptr;

void PluginLog(const char* message)
{
    if (gAudit != nullptr)
        gAudit->Log(message);
}

class Session {
public:
    Session(const Options& options, const ffglhost::PluginHost& host, qgsoak::CallAudit& audit,
            qgsoak::ParameterWalk& walk)
        : o_(options), host_(host), audit_(audit), walk_(walk)
    {
    }

    bool Start(std::string* error)
    {
        return MakeContext(error) && surfaces_.Create(kSizes[0], error) && MakeInstance(false, error);
    }

    // Plays frame `frame` (0-based): the events due before it, then the
    // frame's calls and draw.
    bool PlayFrame(long long frame, std::string* error)
    {
        audit_.SetFrame(frame);
        if (frame > 0) {
            const qgbench::Size size = kSizes[(frame / o_.sizeEvery) % kSizeCount];
            const bool resize = frame % o_.sizeEvery == 0;
            if (frame % o_.contextEvery == 0) {
                if (!LoseContext(size, /*defaults=*/false, error))
                    return false;
            } else if (frame % o_.instanceEvery == 0) {
                if (!RemakeInstance(size, error))
                    return false;
            } else if (resize) {
                if (!Resize(size, error))
                    return false;
            }
        }

        FFUInt32 index = 0;
        float value = 0.0f;
        if (o_.walk && walk_.Step(frame, &index, &value))
            host_.SetParameter(instance_, index, value);
        Draw(o_.startSeconds + static_cast<double>(drawn_) * kFrameSeconds);
        if (frame % o_.readbackEvery == 0)
            CheckPixels(frame);
        return true;
    }

    // The host loads its preset into a fresh instance: 19, then 18 at the
    // first viewport size with every parameter at its default, and a few
    // frames drawn so that the default program variant is built. Readings
    // taken here compare like with like: what an instance keeps for itself
    // (the program variants and targets its history asked for) went with the
    // old one, and what is left beyond a fresh instance is what the session
    // piled up. With `resume`, the walk's values and the viewport of the
    // schedule are sent afterwards.
    struct Readings {
        Reading preset; // in the session's context
        Reading fresh;  // in a context made anew
    };

    Readings Checkpoint(long long framesPlayed, bool resume, std::string* error)
    {
        const qgbench::Size scheduled = surfaces_.size;
        Readings r;
        host_.Deinstantiate(instance_);
        instance_ = nullptr;
        if (!RemakeSurfaces(kSizes[0], error) || !MakeInstance(/*defaults=*/true, error))
            return {};
        r.preset = SettleAndRead(framesPlayed);
        for (int k = 0; k < kFreshReadings; ++k) {
            if (!LoseContext(kSizes[0], /*defaults=*/true, error))
                return {};
            const Reading fresh = SettleAndRead(framesPlayed);
            if (k == 0 || fresh.trimmedAnonymous < r.fresh.trimmedAnonymous)
                r.fresh = fresh;
        }
        if (resume) {
            SendParameters(false);
            if (!Resize(scheduled, error))
                return {};
        }
        return r;
    }

    // The preset's frames start its clip from the top, so every checkpoint
    // draws the same pictures and the driver holds the same for them.
    Reading SettleAndRead(long long framesPlayed)
    {
        for (int i = 0; i < kSettleFrames; ++i)
            Draw(o_.startSeconds + static_cast<double>(i) * kFrameSeconds);
        CheckPixels(framesPlayed);
        return Read(framesPlayed);
    }

    Reading Read(long long framesDrawn) const
    {
        // The driver frees a finished frame's data only once it is finished.
        glFinish();
        Reading r;
        r.frame = framesDrawn;
        r.resident = ResidentBytes().all;
        r.heap = HeapInUseBytes();
        // Free heap pages the allocator still holds are no one's leak.
        malloc_trim(0);
        const Resident trimmed = ResidentBytes();
        r.trimmedResident = trimmed.all;
        r.trimmedAnonymous = trimmed.anonymous;
        r.objects = ffglhost::LiveGlObjects::Count();
        r.context = contexts_;
        r.contextAge = contextAge_;
        r.instanceAge = instanceAge_;
        r.size = surfaces_.size;
        return r;
    }

    // Deletes the last instance and lets the context go.
    void Finish()
    {
        if (instance_ != nullptr)
            host_.Deinstantiate(instance_);
        instance_ = nullptr;
        surfaces_.Release();
        context_.reset();
    }

    long long InvalidPixels() const { return invalidPixels_; }
    long long FramesWithInvalidPixels() const { return framesWithInvalidPixels_; }
    long long ReadbacksFailed() const { return readbacksFailed_; }
    long long Readbacks() const { return readbacks_; }
    const std::string& FirstInvalidPixel() const { return firstInvalidPixel_; }
    int Contexts() const { return contexts_; }
    int Instances() const { return instances_; }
    int Resizes() const { return resizes_; }
    long long FramesDrawn() const { return drawn_; }

private:
    static FFGLViewportStruct Viewport(qgbench::Size s)
    {
        return {0, 0, static_cast<FFUInt32>(s.width), static_cast<FFUInt32>(s.height)};
    }

    bool MakeContext(std::string* error)
    {
        context_ = ffglhost::HeadlessGlContext::Create(error);
        if (!context_ || !context_->MakeCurrent()) {
            if (error->empty())
                *error = "the new GL context cannot be made current";
            return false;
        }
        ++contexts_;
        contextAge_ = 0;
        return true;
    }

    // 18 with the current viewport, 23 with the same one at once (as hosts
    // do), then every parameter as the host holds it, or its default.
    bool MakeInstance(bool defaults, std::string* error)
    {
        const FFGLViewportStruct viewport = Viewport(surfaces_.size);
        instance_ = host_.Instantiate(viewport).Pointer();
        if (instance_ == nullptr) {
            *error = "code 18 gave no instance";
            return false;
        }
        ++instances_;
        instanceAge_ = 0;
        host_.Resize(instance_, viewport);
        SendParameters(defaults);
        return true;
    }

    // Every parameter as the walk left it, or its default.
    void SendParameters(bool defaults)
    {
        const std::vector<qgsoak::WalkParameter>& parameters = walk_.Parameters();
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const qgsoak::WalkParameter& p = parameters[i];
            if (p.type != ffgl::kTypeBuffer && p.type != ffgl::kTypeFile && p.type != ffgl::kTypeText)
                host_.SetParameter(instance_, p.index, defaults ? p.defaultValue : walk_.Current()[i]);
        }
    }

    // One frame's beat, time and draw into the host framebuffer. The session's
    // host time counts every frame drawn, through events and checkpoints.
    void Draw(double seconds)
    {
        const double bars = seconds * kBpm / 60.0 / 4.0;
        host_.SetBeat(instance_, kBpm, static_cast<float>(bars - std::floor(bars)));
        host_.SetTime(instance_, seconds);
        // A moving figure, as a live input would be.
        surfaces_.input.Update(qgbench::FigurePicture(surfaces_.size.width, surfaces_.size.height,
                                                      0.15f * static_cast<float>(std::sin(seconds * 0.7))));
        glBindFramebuffer(GL_FRAMEBUFFER, surfaces_.target.framebuffer);
        glViewport(0, 0, surfaces_.size.width, surfaces_.size.height);
        host_.Process(instance_, &surfaces_.input.record, surfaces_.target.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++drawn_;
        ++contextAge_;
        ++instanceAge_;
    }

    bool RemakeSurfaces(qgbench::Size size, std::string* error)
    {
        if (size.width == surfaces_.size.width && size.height == surfaces_.size.height)
            return true;
        surfaces_.Release();
        ++resizes_;
        return surfaces_.Create(size, error);
    }

    bool Resize(qgbench::Size size, std::string* error)
    {
        if (!RemakeSurfaces(size, error))
            return false;
        host_.Resize(instance_, Viewport(size));
        return true;
    }

    bool RemakeInstance(qgbench::Size size, std::string* error)
    {
        host_.Deinstantiate(instance_);
        instance_ = nullptr;
        return RemakeSurfaces(size, error) && MakeInstance(false, error);
    }

    // The instance is deleted while its context is still current; then the
    // context goes and everything is made again in a fresh one, the instance
    // with the walk's values or the defaults.
    bool LoseContext(qgbench::Size size, bool defaults, std::string* error)
    {
        host_.Deinstantiate(instance_);
        instance_ = nullptr;
        surfaces_.Release();
        context_.reset();
        const qgbench::Size old = surfaces_.size;
        surfaces_.size = {0, 0};
        if (!MakeContext(error) || !surfaces_.Create(size, error))
            return false;
        if (size.width != old.width || size.height != old.height)
            ++resizes_;
        return MakeInstance(defaults, error);
    }

    // Every pixel must be premultiplied colour: r, g, b <= a.
    void CheckPixels(long long frame)
    {
        ++readbacks_;
        if (!surfaces_.target.ReadRgba8(&readback_)) {
            ++readbacksFailed_;
            return;
        }
        long long bad = 0;
        for (int y = 0; y < readback_.height; ++y) {
            for (int x = 0; x < readback_.width; ++x) {
                const std::uint8_t* p = readback_.At(x, y);
                if (p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3])
                    continue;
                if (bad++ == 0 && firstInvalidPixel_.empty()) {
                    char text[128];
                    std::snprintf(text, sizeof text, "frame %lld, pixel (%d, %d) of %dx%d: rgba %u %u %u %u", frame, x,
                                  y, readback_.width, readback_.height, p[0], p[1], p[2], p[3]);
                    firstInvalidPixel_ = text;
                }
            }
        }
        invalidPixels_ += bad;
        framesWithInvalidPixels_ += bad > 0 ? 1 : 0;
    }

    const Options& o_;
    const ffglhost::PluginHost& host_;
    qgsoak::CallAudit& audit_;
    qgsoak::ParameterWalk& walk_;
    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
    HostSurfaces surfaces_;
    void* instance_ = nullptr;
    ffglhost::RgbaImage readback_;
    int contexts_ = 0;
    int instances_ = 0;
    int resizes_ = 0;
    long long drawn_ = 0; // every frame drawn, checkpoints included
    long long contextAge_ = 0;
    long long instanceAge_ = 0;
    long long readbacks_ = 0;
    long long readbacksFailed_ = 0;
    long long invalidPixels_ = 0;
    long long framesWithInvalidPixels_ = 0;
    std::string firstInvalidPixel_;
};

void PrintReading(const char* label, const Reading& r)
{
    std::printf("%-9s frame %7lld  RSS %7.2f MiB, trimmed %7.2f, anonymous %7.2f  heap %6.2f MiB  GL objects %s  "
                "[context %d, %lld frames old; instance %lld frames old; %dx%d]\n",
                label, r.frame, Mib(r.resident), Mib(r.trimmedResident), Mib(r.trimmedAnonymous), Mib(r.heap),
                DescribeObjects(r.objects).c_str(), r.context, r.contextAge, r.instanceAge, r.size.width,
                r.size.height);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: qg-bench-soak [PLUGIN.so] [--frames N] [--scaled] [--size-every N] [--instance-every N]\n"
                     "                     [--context-every N] [--readback-every N] [--baseline-at N] "
                     "[--timeline-every N] [--no-walk] [--late-clock]\n"
                     "  (the baseline frame must come before the last frame)\n");
        return 2;
    }
    // Before loading: the plugin's clock then follows the host's time.
    setenv("FX_DEMO_CLOCK", "1", 1);
    if (o.debrisFrames > 0)
        setenv("FX_DEBRIS_FRAMES", std::to_string(o.debrisFrames).c_str(), 1);

    std::string error;
    auto library = ffglhost::PluginLibrary::Load(o.pluginPath, &error);
    if (!library) {
        std::fprintf(stderr, "qg-bench-soak: %s\n", error.c_str());
        return 1;
    }
    ffglhost::PluginHost host(*library);
    qgsoak::CallAudit audit;
    gAudit = &audit;
    host.SetLogCallback(&PluginLog);
    host.SetObserver(&audit);
    host.Initialise();
    qgsoak::ParameterWalk walk;
    if (!walk.Read(host, &error)) {
        std::fprintf(stderr, "qg-bench-soak: %s\n", error.c_str());
        return 1;
    }

    std::printf("qg-bench-soak: %s\n", o.pluginPath.c_str());
    std::printf("%lld frames at %dx%d, %dx%d, %dx%d in turn; %zu parameters, one a frame; viewport every %lld, "
                "instance every %lld, context every %lld; readback every %lld; baseline after frame %lld\n",
                o.frames, kSizes[0].width, kSizes[0].height, kSizes[1].width, kSizes[1].height, kSizes[2].width,
                kSizes[2].height, walk.Parameters().size(), o.sizeEvery, o.instanceEvery, o.contextEvery,
                o.readbackEvery, o.baselineAt);
    if (o.startSeconds > 0.0 || o.debrisFrames > 0)
        std::printf("late clock: host time from %.0f s, debris frame counter from %lld\n", o.startSeconds,
                    o.debrisFrames);
    std::fflush(stdout);

    Session session(o, host, audit, walk);
    if (!session.Start(&error)) {
        std::fprintf(stderr, "qg-bench-soak: %s\n", error.c_str());
        return 1;
    }
    const qgbench::Clock::time_point start = qgbench::Clock::now();
    Session::Readings baseline;
    Session::Readings end;
    // The spread of the checkpoint readings from the baseline on: how far
    // two readings of the same state drift apart with no one holding more.
    long long lowest = 0, highest = 0;
    int checkpoints = 0;
    qgsoak::MemoryTrend trend;
    bool objectsVaried = false;
    FrameTimes times;
    for (long long frame = 0; frame < o.frames; ++frame) {
        const qgbench::Clock::time_point frameStart = qgbench::Clock::now();
        const bool played = session.PlayFrame(frame, &error);
        times.Add(qgbench::Milliseconds(frameStart));
        if (!played) {
            std::fprintf(stderr, "qg-bench-soak: frame %lld: %s\n", frame, error.c_str());
            return 1;
        }
        const long long drawn = frame + 1;
        const bool last = drawn == o.frames;
        if (drawn % o.sizeEvery == 0) {
            const Resident now = ResidentBytes();
            std::printf("progress  frame %7lld  %.0f s  RSS %8.2f MiB  anonymous %8.2f MiB  heap %8.2f MiB\n", drawn,
                        qgbench::Milliseconds(start) / 1000.0, Mib(now.all), Mib(now.anonymous),
                        Mib(HeapInUseBytes()));
            std::fflush(stdout);
        }
        if (drawn == o.baselineAt || last || drawn % o.timelineEvery == 0) {
            PrintReading("played", session.Read(drawn));
            const Session::Readings reading = session.Checkpoint(drawn, !last, &error);
            if (reading.fresh.frame == 0) {
                std::fprintf(stderr, "qg-bench-soak: checkpoint after frame %lld: %s\n", drawn, error.c_str());
                return 1;
            }
            if (drawn == o.baselineAt)
                baseline = reading;
            if (last)
                end = reading;
            if (drawn >= o.baselineAt) {
                const long long memory = reading.fresh.trimmedAnonymous;
                lowest = checkpoints == 0 ? memory : std::min(lowest, memory);
                highest = checkpoints == 0 ? memory : std::max(highest, memory);
                trend.Add(drawn, memory);
                objectsVaried = objectsVaried ||
                                !ffglhost::LiveGlObjects::Change(baseline.preset.objects, reading.preset.objects).empty();
                ++checkpoints;
            }
            PrintReading("preset", reading.preset);
            PrintReading(last ? "end" : drawn == o.baselineAt ? "baseline" : "fresh", reading.fresh);
        }
    }
    const double seconds = qgbench::Milliseconds(start) / 1000.0;
    session.Finish();
    host.Deinitialise();
    host.SetObserver(nullptr);

    // Judged on anonymous memory after the trim: pages the allocator keeps
    // free for later and library code paged in are not held by anyone.
    const long long residentGrowth = end.fresh.trimmedAnonymous - baseline.fresh.trimmedAnonymous;
    const double fittedGrowth = trend.Growth(baseline.fresh.frame, end.fresh.frame);
    const int objectGrowth = TotalObjects(end.preset.objects) - TotalObjects(baseline.preset.objects);
    const std::string objectChange = ffglhost::LiveGlObjects::Change(baseline.preset.objects, end.preset.objects);
    const bool memoryKept = std::fabs(fittedGrowth) <= static_cast<double>(kMemoryToleranceBytes);
    const bool objectsKept = objectChange.empty();

    std::printf("\nparameter walk:\n%s", walk.CoverageReport().c_str());
    std::printf("\nframes            %lld in %.1f s (%.2f ms a frame), %lld drawn with the checkpoints; %d contexts, "
                "%d instances, %d viewport changes\n",
                o.frames, seconds, seconds * 1000.0 / static_cast<double>(o.frames), session.FramesDrawn(),
                session.Contexts(), session.Instances(), session.Resizes());
    std::printf("frame time        %s\n", times.Describe().c_str());
    std::printf("resident memory   in a fresh context, anonymous, trimmed: the line through the %d checkpoints grows "
                "%+.3f MiB from frame %lld to the end (readings off it by %.2f MiB) %s\n"
                "                  the two readings: %.2f MiB after frame %lld, %.2f MiB at the end: %+.3f MiB\n"
                "                  VmRSS as read %.2f and %.2f MiB: %+.3f MiB; trimmed %+.3f MiB; main heap in use "
                "%+.3f MiB\n"
                "                  in the session's context (with its driver caches): %.2f and %.2f MiB: %+.3f MiB\n",
                trend.Count(), fittedGrowth / (1024.0 * 1024.0), baseline.fresh.frame, trend.Scatter() / (1024.0 * 1024.0),
                memoryKept ? "ok" : "GREW (limit 1 MiB)", Mib(baseline.fresh.trimmedAnonymous), baseline.fresh.frame,
                Mib(end.fresh.trimmedAnonymous), Mib(residentGrowth), Mib(baseline.fresh.resident),
                Mib(end.fresh.resident), Mib(end.fresh.resident - baseline.fresh.resident),
                Mib(end.fresh.trimmedResident - baseline.fresh.trimmedResident),
                Mib(end.fresh.heap - baseline.fresh.heap), Mib(baseline.preset.trimmedAnonymous),
                Mib(end.preset.trimmedAnonymous), Mib(end.preset.trimmedAnonymous - baseline.preset.trimmedAnonymous));
    std::printf("checkpoints       %d from the baseline on: fresh anonymous %.2f to %.2f MiB (spread %.2f MiB); GL objects "
                "%s\n",
                checkpoints, Mib(lowest), Mib(highest), Mib(highest - lowest),
                objectsVaried ? "varied" : "the same at every one");
    std::printf("live GL objects   %d after frame %lld, %d at the end: %+d%s%s %s\n",
                TotalObjects(baseline.preset.objects), baseline.preset.frame, TotalObjects(end.preset.objects), objectGrowth, objectChange.empty() ? "" : " - ",
                objectChange.c_str(), objectsKept ? "ok" : "CHANGED");
    std::printf("calls             %lld watched\n", audit.Calls());
    std::printf("GL errors         %lld after plugin calls, %lld left by the host\n", audit.GlErrors(),
                audit.HostErrors());
    std::printf("host state        %lld calls changed it\n", audit.StateChanges());
    std::printf("failed calls      %lld (draws %lld)\n", audit.FailedCalls(), audit.FailedDraws());
    std::printf("plugin log        %lld messages\n", audit.LogMessages());
    std::printf("invalid pixels    %lld in %lld of %lld readbacks (%lld readbacks failed)%s%s\n",
                session.InvalidPixels(), session.FramesWithInvalidPixels(), session.Readbacks(),
                session.ReadbacksFailed(), session.FirstInvalidPixel().empty() ? "" : "; first: ",
                session.FirstInvalidPixel().c_str());
    const std::string notes = audit.Report();
    if (!notes.empty())
        std::printf("first reports:\n%s", notes.c_str());

    const bool clean = memoryKept && objectsKept && audit.GlErrors() == 0 && audit.HostErrors() == 0 &&
                       audit.StateChanges() == 0 && audit.FailedCalls() == 0 && session.InvalidPixels() == 0 &&
                       session.ReadbacksFailed() == 0;
    std::printf("%s\n", clean ? "every target met" : "TARGETS MISSED");
    return clean ? 0 : 1;
}
