// The textures alive in the current context with their size and format, found
// the way LiveGlObjects finds names: by asking about every name. The textures
// a call made are the census after it less the census before it, which is
// how a host can see the GPU memory an instance holds without its help.
#pragma once

#include <string>
#include <vector>

namespace ffglhost {

struct LiveTexture {
    unsigned name = 0;
    int width = 0;
    int height = 0;
    int depth = 1;
    int levels = 1;
    unsigned internalFormat = 0;
    // Every level's texels at the bits the driver reports for the format.
    long long bytes = 0;
};

class TextureCensus {
public:
    // Every 2D-like texture alive now, by name.
    static TextureCensus Take();

    // Those alive here that `before` did not hold (a name deleted and made
    // again in between counts as new).
    TextureCensus MadeSince(const TextureCensus& before) const;

    const std::vector<LiveTexture>& Textures() const { return textures_; }
    long long Bytes() const;

    // "RGBA16F", "R32F", or the enum in hex for a format not named here.
    static std::string FormatName(unsigned internalFormat);

private:
    std::vector<LiveTexture> textures_;
};

} // namespace ffglhost
