// What a frame's recorded draws cost on a GPU: per pass the fragments, the
// work each fragment does (counted from its compiled program), the bytes it
// moves, and a roofline estimate on two reference cards.
#pragma once

#include "gpumodel/DrawRecorder.h"
#include "gpumodel/ShaderWorkCount.h"

#include <string>
#include <vector>

namespace qggpu {

// A card's published peak rates. The sources are beside the figures.
struct ReferenceGpu {
    const char* name;
    double aluPerSecond;            // scalar FP32 ops (an FMA is one)
    double transcendentalsPerSecond;
    double texelsPerSecond;         // one filtered read or fetch per texture unit and clock
    double bytesPerSecond;          // memory bandwidth
    double pixelsPerSecond;         // colour writes by the raster back end
    double secondsPerPass;          // a dependent pass's drain and state change: an assumption
};

const std::vector<ReferenceGpu>& ReferenceGpus();

struct PassWork {
    std::string label;
    double fragments = 0; // shaded
    FragmentWork perFragment;
    double bytesRead = 0, bytesWritten = 0, pixelsWritten = 0;
    BranchShares branches; // for a program with marked branches: perFragment is priced by their shares
};

struct PassTime {
    double ms = 0;
    char bound = '-'; // a(lu), s(pecial functions), t(exture), m(emory), p(ixel)
};

PassWork MeasurePass(const DrawRecord& draw);
PassTime EstimatePass(const PassWork& pass, const ReferenceGpu& gpu);

struct FrameTotals {
    double fragments = 0, alu = 0, transcendentals = 0, reads = 0, bytes = 0;
    std::vector<double> ms; // per reference GPU
    int passes = 0;
};

FrameTotals AddUp(const std::vector<PassWork>& passes);

} // namespace qggpu
