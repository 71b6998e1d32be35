// Two renders of the same clip compared pixel by pixel: for every frame the
// share of pixels whose channels all lie within a tolerance of the other
// render's, and the largest difference; then the share over the clip and
// over each half of it, so a difference that grows along the clip shows.
// For checking that a change to the frame keeps its picture.
//
//   qg-picture-diff DIR_A DIR_B [tolerance in levels, default 2]
//
// Both folders hold the PNG frames ffgl-render writes (--write png); the
// frames of A are matched with B's by name.
#include "host/render/Picture.h"
#include "host/render/PngIo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct FrameDiff {
    std::size_t pixels = 0;
    std::size_t within = 0;
    int largest = 0;
};

FrameDiff Compare(const ffglrender::Picture& a, const ffglrender::Picture& b, int tolerance)
{
    FrameDiff d;
    d.pixels = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    for (std::size_t i = 0; i < d.pixels; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c])));
        d.within += worst <= tolerance ? 1 : 0;
        d.largest = std::max(d.largest, worst);
    }
    return d;
}

double Share(std::size_t within, std::size_t pixels)
{
    return pixels == 0 ? 100.0 : 100.0 * static_cast<double>(within) / static_cast<double>(pixels);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qg-picture-diff DIR_A DIR_B [tolerance]\n");
        return 2;
    }
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 2;
    std::vector<std::filesystem::path> frames;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], listError))
        if (entry.path().extension() == ".png")
            frames.push_back(entry.path());
    if (listError || frames.empty()) {
        std::fprintf(stderr, "qg-picture-diff: no PNG frames in %s\n", argv[1]);
        return 1;
    }
    std::sort(frames.begin(), frames.end());
    std::size_t halves[2][2] = {{0, 0}, {0, 0}};
    int largest = 0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        ffglrender::Picture a, b;
        std::string error;
        const std::filesystem::path other = std::filesystem::path(argv[2]) / frames[f].filename();
        if (!ffglrender::ReadPng(frames[f].string(), &a, &error) || !ffglrender::ReadPng(other.string(), &b, &error)) {
            std::fprintf(stderr, "qg-picture-diff: %s\n", error.c_str());
            return 1;
        }
        if (a.width != b.width || a.height != b.height) {
            std::fprintf(stderr, "qg-picture-diff: %s differs in size\n", frames[f].filename().c_str());
            return 1;
        }
        const FrameDiff d = Compare(a, b, tolerance);
        std::printf("%s  %.4f %% within %d  largest %d\n", frames[f].filename().c_str(), Share(d.within, d.pixels),
                    tolerance, d.largest);
        std::size_t* half = halves[f * 2 < frames.size() ? 0 : 1];
        half[0] += d.within;
        half[1] += d.pixels;
        largest = std::max(largest, d.largest);
    }
    std::printf("clip: %.4f %% within %d (first half %.4f %%, second half %.4f %%), largest %d, %zu frames\n",
                Share(halves[0][0] + halves[1][0], halves[0][1] + halves[1][1]), tolerance,
                Share(halves[0][0], halves[0][1]), Share(halves[1][0], halves[1][1]), largest, frames.size());
    return 0;
}
