// Cost of a tall strip (an LED column, a portrait panel) against the same
// strip lying down: both have the same pixels, so their ms per frame compare
// directly, per output pixel. The ratio should stay within 2. Rows alternate
// tall and wide over several rounds and report medians, so a noisy machine
// moves both alike. A program, not a test.
//
//   qg-bench-strips [frames per measurement, default 3] [rounds, default 3] [plugin path]
#include "host/HostTextures.h"

#include "support/BenchFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qgbench::Size;

// One picture and framebuffer per size, kept for every round.
struct StripScene {
    Size size;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer target;

    bool Create(Size s, std::string* error)
    {
        size = s;
        return input.Create(qgbench::FigurePicture(s.width, s.height), error) &&
               target.Create(s.width, s.height, error);
    }
    ~StripScene()
    {
        input.Release();
        target.Release();
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Label(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string path = argc > 3 ? argv[3] : QG_PLUGIN_PATH;

    qgbench::BenchHost bench;
    if (!bench.Open("qg-bench-strips", path))
        return 1;

    std::printf("ms per frame at the defaults, median of %d rounds of %d frames (%s)\n", rounds, frames,
                path.c_str());
    std::printf("%-11s %10s %-11s %10s %12s\n", "tall", "ms", "wide", "ms", "tall / wide");
    bool withinTwice = true;
    for (const Size tall : {Size{36, 1080}, Size{8, 4320}, Size{16, 16384}}) {
        const Size wide{tall.height, tall.width};
        std::string error;
        StripScene tallScene, wideScene;
        if (!tallScene.Create(tall, &error) || !wideScene.Create(wide, &error)) {
            std::fprintf(stderr, "qg-bench-strips: %s\n", error.c_str());
            return 1;
        }
        std::vector<double> tallMs, wideMs;
        for (int round = 0; round < rounds; ++round) {
            for (StripScene* scene : {&tallScene, &wideScene}) {
                const double ms =
                    qgbench::PluginFrameMs(*bench.host, scene->size, {}, frames, scene->input, scene->target);
                (scene == &tallScene ? tallMs : wideMs).push_back(ms);
            }
        }
        const double tallMedian = Median(tallMs);
        const double wideMedian = Median(wideMs);
        const double ratio = tallMedian / wideMedian;
        withinTwice = withinTwice && tallMedian > 0.0 && wideMedian > 0.0 && ratio <= 2.0;
        std::printf("%-11s %10.2f %-11s %10.2f %12.2f\n", Label(tall).c_str(), tallMedian, Label(wide).c_str(),
                    wideMedian, ratio);
        std::fflush(stdout);
    }
    std::printf("%s\n", withinTwice ? "every tall strip within 2x of its wide twin"
                                    : "a tall strip costs more than 2x its wide twin");
    return withinTwice ? 0 : 2;
}
