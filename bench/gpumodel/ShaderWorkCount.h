// The work one fragment of a program costs, counted from the program as a
// GPU compiler sees it: the GLSL compiled to SPIR-V (glslangValidator -G),
// every loop with a fixed count unrolled and the whole optimised (spirv-opt),
// then each instruction of the entry point weighed per scalar component.
// A branch counts its costliest side: a GPU runs both sides where the pixels
// of one block disagree, and one where they agree; the figure is an upper
// bound of the latter.
#pragma once

#include <map>
#include <string>

namespace qggpu {

struct FragmentWork {
    double alu = 0;             // scalar arithmetic, compares, conversions, selects
    double transcendentals = 0; // exp, log, sqrt, rsq, sin, cos, reciprocal (per component)
    double filteredReads = 0;   // texture(), textureLod(), textureGather(): one per call
    double fetches = 0;         // texelFetch(): one per call
    // The read instructions of each sampler uniform anywhere in the program,
    // both sides of every branch (pixels that take different sides read
    // different textures): what decides the bytes a pass moves. A sampler
    // the program only asks for its size (textureSize) reads no texel.
    std::map<std::string, double> readsBySampler;
    int loopsLeft = 0;          // loops the optimiser could not unroll: their body counts once
    bool discards = false;      // fragments may be dropped after shading: samples passed then undercount
    bool compiled = false;
    std::string error;
};

struct CountOptions {
    // Off only to show what a counter that ignores loops would answer.
    bool unrollLoops = true;
};

// The work of one fragment of a GLSL fragment program.
FragmentWork CountFragmentWork(const std::string& glslFragmentSource, const CountOptions& options = {});

// The counting alone, on the text of spirv-dis (friendly names, no header).
FragmentWork CountDisassembly(const std::string& disassembly);

} // namespace qggpu
