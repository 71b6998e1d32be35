// The share of a draw's pixel blocks that take a program's marked band.
//
// The work count prices a branch at its costliest side. A GPU skips a side
// only where every pixel of a block (taken here as 8x8) agrees, so a program
// whose costly part runs in a band along the outline alone costs, per pass,
//   share x (its work with the band) + (1 - share) x (its work with the band
//   never taken),
// where share is the part of the shaded blocks with any pixel in the band.
// The share is measured, not assumed: a program marks the branch by sending
// its condition through the hook macro FX_RIM_BAND (the plugin defines it to
// the plain condition when nothing defined it first). The recorder links a
// probe variant in which the hook notes that the band was taken and the
// output says so, replays the recorded draw with it into a scratch target,
// reads which pixels took the band and counts the blocks.
#pragma once

#include "gpumodel/ShaderWorkCount.h"

#include <functional>
#include <string>
#include <vector>

namespace qggpu {

// The side of the blocks the share is counted in, in pixels.
constexpr int kBandBlock = 8;

struct BandShare {
    bool probed = false;   // the program marks a band, so a probe was tried
    bool measured = false; // the probe ran; otherwise error says why not
    long shadedBlocks = 0; // blocks with a pixel that passed the draw's tests
    long bandBlocks = 0;   // of those, the blocks with a pixel in the band
    double share = 1.0;    // bandBlocks / shadedBlocks; 1 where nothing was shaded
    std::string error;
};

// Whether the text carries the hook (a definition of FX_RIM_BAND).
bool MarksBand(const std::string& fragmentSource);

// The program with the band never taken: what a block that skips it runs.
std::string WithBandNeverTaken(const std::string& fragmentSource);

// The probe variant: its fragColor is (1 where the pixel took the band, else
// 0; 1; 0; 1). Its own main runs the program's and then writes that.
std::string BandProbeSource(const std::string& fragmentSource);

// The blocks of an RGBA8 readback of a probe (rows from the bottom, the
// first pixel at window x0, y0): green marks a shaded pixel, red one in the
// band. Blocks lie on the window's grid of kBandBlock pixels.
BandShare CountBandBlocks(const std::vector<unsigned char>& rgba, int x0, int y0, int width, int height);

// Replays a draw with the probe of the bound program (vertexSource and
// fragmentSource are its stages' texts): uniforms copied by name, the same
// textures, vertex arrays and depth and stencil test, blending off and
// depth writes off, colour attachment 0 of the bound draw framebuffer
// swapped for a scratch texture and put back, and the other draw buffers off
// for the replay. Call it before the draw itself; replay issues the draw
// call and nothing else. Every GL state it changes is put back.
BandShare ProbeBand(const std::string& vertexSource, const std::string& fragmentSource,
                    const std::function<void()>& replay);

// Whether the band changes the counted work at all (a program whose band
// code is compiled out counts the same both ways).
bool BandChangesWork(const FragmentWork& withBand, const FragmentWork& withoutBand);

// share x withBand + (1 - share) x withoutBand, every per-fragment count;
// the flags and the reads by sampler (which already take both sides of
// every branch) are withBand's.
FragmentWork PricedByBandShare(const FragmentWork& withBand, const FragmentWork& withoutBand, double share);

} // namespace qggpu
