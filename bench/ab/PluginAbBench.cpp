// Two builds of the plugin side by side: frames of each drawn in turn in one
// process at 1920x1080 with the same settings, so a busy machine weighs on
// both alike. For judging a change to the frame's cost before it is kept.
//
//   qg-bench-ab A.so B.so [frames, default 20] [--warm-up=N] [NAME=VALUE ...]
//
// --warm-up sets the untimed frames before (default 5); debris wants about
// 30, so that the pieces have spawned.
//
// The two paths must be different files: a copy of the library loads as a
// library of its own.
#include "host/HostGl.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"

#include "support/BenchFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Build {
    std::unique_ptr<ffglhost::PluginLibrary> library;
    std::unique_ptr<ffglhost::PluginHost> host;
    void* instance = nullptr;
    std::vector<double> times;
};

constexpr int kWarmUpFrames = 5;

bool ParseSetting(const std::string& text, std::string& name, float& value)
{
    const std::string::size_type at = text.find('=');
    if (at == std::string::npos || at == 0)
        return false;
    name = text.substr(0, at);
    value = std::strtof(text.c_str() + at + 1, nullptr);
    return true;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qg-bench-ab A.so B.so [frames] [--warm-up=N] [NAME=VALUE ...]\n");
        return 2;
    }
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    qgbench::BenchHost first;
    if (!first.Open("qg-bench-ab", argv[1]))
        return 1;
    Build builds[2];
    builds[0].host = std::move(first.host);
    builds[0].library = std::move(first.library);
    std::string error;
    builds[1].library = ffglhost::PluginLibrary::Load(argv[2], &error);
    if (!builds[1].library) {
        std::fprintf(stderr, "qg-bench-ab: %s\n", error.c_str());
        return 1;
    }
    builds[1].host = std::make_unique<ffglhost::PluginHost>(*builds[1].library);
    builds[1].host->Initialise();

    const qgbench::Size size{1920, 1080};
    qgbench::FigureFrames pictures;
    if (!pictures.Create("qg-bench-ab", size))
        return 1;
    glBindFramebuffer(GL_FRAMEBUFFER, pictures.target.framebuffer);
    glViewport(0, 0, size.width, size.height);
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    for (Build& build : builds) {
        build.instance = build.host->Instantiate(viewport).Pointer();
        if (build.instance == nullptr) {
            std::fprintf(stderr, "qg-bench-ab: no instance\n");
            return 1;
        }
        for (int i = 4; i < argc; ++i) {
            if (std::string(argv[i]).rfind("--warm-up=", 0) == 0)
                continue;
            std::string name;
            float value = 0.0f;
            const int index = ParseSetting(argv[i], name, value) ? build.host->FindParameter(name.c_str()) : -1;
            if (index < 0) {
                std::fprintf(stderr, "qg-bench-ab: no parameter for \"%s\"\n", argv[i]);
                return 2;
            }
            build.host->SetParameter(build.instance, static_cast<FFUInt32>(index), value);
        }
    }
    int warmUp = kWarmUpFrames;
    for (int i = 4; i < argc; ++i)
        if (std::string(argv[i]).rfind("--warm-up=", 0) == 0)
            warmUp = std::max(0, std::atoi(argv[i] + 10));
    for (int frame = -warmUp; frame < frames; ++frame) {
        const ffglhost::InputTexture& picture = (frame & 1) != 0 ? pictures.moved : pictures.input;
        for (Build& build : builds) {
            build.host->SetTime(build.instance, 1.0 + (frame + warmUp) / 60.0);
            const qgbench::Clock::time_point start = qgbench::Clock::now();
            build.host->Process(build.instance, &picture.record, pictures.target.framebuffer);
            qgbench::Finish();
            if (frame >= 0)
                build.times.push_back(qgbench::Milliseconds(start));
        }
    }
    const double a = Median(builds[0].times);
    const double b = Median(builds[1].times);
    std::printf("median ms per frame at 1920x1080 over %d frames each, in turn: A %.2f  B %.2f  B/A %.3f\n", frames, a,
                b, b / a);
    for (Build& build : builds) {
        build.host->Deinstantiate(build.instance);
        build.host->Deinitialise();
    }
    pictures.Release();
    return 0;
}
