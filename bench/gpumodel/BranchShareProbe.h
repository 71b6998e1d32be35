// The share of a draw's pixel blocks that take each of a program's marked
// branches.
//
// The work count prices a branch at its costliest side. A GPU skips a side
// only where every pixel of a block (taken here as 8x8) agrees, so a program
// whose costly part runs only on some pixels (the relief's outline tube in a
// band along the outline, the relief's lighting where the effect shows)
// costs, per pass,
//   its work with every marked side
//   - for each marked side, (1 - share) x what that side adds,
// where share is the part of the shaded blocks with any pixel that takes the
// side, and what a side adds is the program's work less its work with that
// side never taken. The marked sides are separate stretches of the program,
// so what they add adds up.
//
// The shares are measured, not assumed: a program marks a branch by sending
// its condition through one of the hook macros below (the plugin defines each
// to the plain condition when nothing defined it first). The recorder links a
// probe variant in which each hook notes that its side was taken and the
// output says which, replays the recorded draw with it into a scratch target,
// reads the pixels back and counts the blocks.
#pragma once

#include "gpumodel/ShaderWorkCount.h"

#include <functional>
#include <string>
#include <vector>

namespace qggpu {

// The side of the blocks the shares are counted in, in pixels.
constexpr int kBranchBlock = 8;

// The hook macros, in the order of the shares: the relief's outline band and
// the relief's lighting. The probe writes them into red and blue.
constexpr int kBranchHooks = 2;
extern const char* const kBranchHookNames[kBranchHooks];
// Short names for a pass line.
extern const char* const kBranchHookLabels[kBranchHooks];

struct BranchShares {
    bool probed = false;   // the program carries a hook, so a probe was tried
    bool measured = false; // the probe ran; otherwise error says why not
    long shadedBlocks = 0; // blocks with a pixel that passed the draw's tests
    long takenBlocks[kBranchHooks] = {};  // of those, the blocks with a pixel taking each hook's side
    double share[kBranchHooks] = {1, 1};  // takenBlocks / shadedBlocks; 1 where nothing was shaded
    bool changesWork[kBranchHooks] = {};  // set by the model: the side is in the compiled program
    std::string error;
};

// Whether the text carries a hook (a definition of one of the macros).
bool MarksBranches(const std::string& fragmentSource);

// The program with hook's side never taken: what a block that skips it runs.
std::string WithBranchNeverTaken(const std::string& fragmentSource, int hook);

// The probe variant: its fragColor is (1 where the pixel took the first
// hook's side, else 0; 1; the same for the second hook; 1). Its own main runs
// the program's and then writes that.
std::string BranchProbeSource(const std::string& fragmentSource);

// The blocks of an RGBA8 readback of a probe (rows from the bottom, the
// first pixel at window x0, y0): green marks a shaded pixel, red and blue the
// hooks' sides. Blocks lie on the window's grid of kBranchBlock pixels.
BranchShares CountBranchBlocks(const std::vector<unsigned char>& rgba, int x0, int y0, int width, int height);

// Replays a draw with the probe of the bound program (vertexSource and
// fragmentSource are its stages' texts): uniforms copied by name, the same
// textures, vertex arrays and depth and stencil test, blending off and
// depth writes off, colour attachment 0 of the bound draw framebuffer
// swapped for a scratch texture and put back, and the other draw buffers off
// for the replay. Call it before the draw itself; replay issues the draw
// call and nothing else. Every GL state it changes is put back.
BranchShares ProbeBranches(const std::string& vertexSource, const std::string& fragmentSource,
                           const std::function<void()>& replay);

// Whether a side changes the counted work at all (a program whose side is
// compiled out counts the same both ways).
bool BranchChangesWork(const FragmentWork& withSide, const FragmentWork& withoutSide);

// priced less (1 - share) x (withSide - withoutSide) in every per-fragment
// count; the flags and the reads by sampler (which already take both sides
// of every branch) are priced's.
FragmentWork LessTheSkippedShare(const FragmentWork& priced, const FragmentWork& withSide,
                                 const FragmentWork& withoutSide, double share);

} // namespace qggpu
