// Every draw, clear and blit a frame makes, recorded from the host side: the
// GL entry points the plugin reaches are wrapped while a recording is on
// (GL 1.1 ones by the executable's own symbols, which the loader prefers,
// the rest by GLEW's pointers, set again after every glewInit), and each
// draw is measured with a GL_SAMPLES_PASSED query around it. The plugin's
// code does not change. Linux only: it leans on the dynamic loader.
#pragma once

#include "gpumodel/BranchShareProbe.h"

#include <string>
#include <vector>

namespace qggpu {

enum class DrawKind { Draw, Clear, Blit };

struct TextureRead {
    std::string sampler; // the program's uniform it is bound to ("" for a blit's source)
    int width = 0, height = 0, layers = 1;
    double bytesPerTexel = 0;
};

struct DrawRecord {
    DrawKind kind = DrawKind::Draw;
    unsigned program = 0;
    std::string fragmentSource; // empty for clears and blits
    int width = 0, height = 0;  // the viewport for draws, the cleared or written area otherwise
    std::string format;         // the colour targets, "RGBA16F+R8"
    int colourTargets = 0;
    double bytesPerPixel = 0;   // of every target written together, depth included
    bool blending = false;
    bool depthTest = false;
    double fragments = 0;       // samples passed; the area for clears and blits
    bool fullScreen = false;    // one quad over the viewport (two triangles, not instanced)
    std::vector<TextureRead> textures;
    std::string samplers; // the program's sampler names, which tell the passes apart
    BranchShares branches; // for a program with marked branches: the blocks that take them
};

// Starts catching shader sources and links (call before the plugin's first
// instance, so its programs are seen being made).
void WatchPrograms();

void StartRecording();
std::vector<DrawRecord> StopRecording();

} // namespace qggpu
