#include "gpumodel/FrameWorkModel.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace qggpu {

const std::vector<ReferenceGpu>& ReferenceGpus()
{
    static const std::vector<ReferenceGpu> gpus = {
        // Mid-range desktop card, RTX 3060 class (GA106 at its 1.777 GHz boost
        // clock, the maker's data sheet and the architecture's whitepaper):
        // 3584 FP32 lanes = 6.37e12 ops/s (12.7 TFLOPS counting an FMA as two);
        // 16 transcendental units per SM x 28 SMs = 796e9/s; 112 texture
        // units = 199 GTexel/s; 192-bit GDDR6 at 15 Gbps = 360 GB/s; 48 ROPs =
        // 85.3 GPixel/s. Per pass: 3 us, assumed.
        {"desktop RTX3060", 6.37e12, 0.796e12, 199e9, 360e9, 85.3e9, 3e-6},
        // Integrated laptop GPU, Iris Xe 96 EU class (i7-1165G7 at its 1.3 GHz
        // maximum, the maker's figures): 96 EU x 8 FP32 lanes = 998e9 ops/s
        // (2.0 TFLOPS with FMA as two); the extended-math pipe is 2 lanes per
        // EU = 250e9/s; 48 texels per clock = 62.4 GTexel/s; 128-bit
        // LPDDR4x-4266 = 68.3 GB/s, shared with the CPU; 24 pixels per clock =
        // 31.2 GPixel/s. Per pass: 6 us, assumed.
        {"laptop IrisXe96", 0.998e12, 0.250e12, 62.4e9, 68.3e9, 31.2e9, 6e-6},
    };
    return gpus;
}

namespace {

// Programs repeat within a frame and across rows: each is counted once.
const FragmentWork& WorkOf(const std::string& source)
{
    static std::mutex mutex;
    static std::map<std::string, FragmentWork> counted;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = counted.find(source);
    if (found != counted.end())
        return found->second;
    return counted[source] = CountFragmentWork(source);
}

} // namespace

PassWork MeasurePass(const DrawRecord& draw)
{
    PassWork pass;
    pass.fragments = draw.fragments;
    const std::string size = std::to_string(draw.width) + "x" + std::to_string(draw.height);
    if (draw.kind == DrawKind::Clear) {
        pass.label = "clear " + draw.format + " " + size;
        pass.bytesWritten = draw.fragments * draw.bytesPerPixel;
        pass.pixelsWritten = draw.fragments * draw.colourTargets;
        return pass;
    }
    if (draw.kind == DrawKind::Blit) {
        pass.label = "blit to " + draw.format + " " + size;
        pass.perFragment.fetches = 1;
        pass.perFragment.compiled = true;
        for (const TextureRead& t : draw.textures)
            pass.bytesRead += static_cast<double>(t.width) * t.height * t.bytesPerTexel;
        pass.bytesWritten = draw.fragments * draw.bytesPerPixel;
        pass.pixelsWritten = draw.fragments * draw.colourTargets;
        return pass;
    }
    pass.label = "draw " + draw.format + " " + size + " [" + draw.samplers + "]";
    if (!draw.fragmentSource.empty())
        pass.perFragment = WorkOf(draw.fragmentSource);
    if (draw.branches.probed) {
        pass.branches = draw.branches;
        const FragmentWork withEverySide = pass.perFragment;
        for (int k = 0; k < kBranchHooks; ++k) {
            const FragmentWork& without = WorkOf(WithBranchNeverTaken(draw.fragmentSource, k));
            pass.branches.changesWork[k] = BranchChangesWork(withEverySide, without);
            if (pass.branches.changesWork[k] && draw.branches.measured)
                pass.perFragment =
                    LessTheSkippedShare(pass.perFragment, withEverySide, without, draw.branches.share[k]);
        }
    }
    // A full-screen pass that discards shades every pixel of its viewport
    // and writes those that pass; an instanced one (debris pieces) counts
    // what passed, its shaded share unknown.
    const double written = draw.fragments;
    if (pass.perFragment.discards && draw.fullScreen)
        pass.fragments = static_cast<double>(draw.width) * draw.height;
    // Every texel a draw needs comes from memory once (caches catch the
    // rest), and no more of a texture than the draw's fragments can reach. A
    // texture counts the reads of its own sampler; where the counter could
    // not tell a read's sampler, the reads are spread over every texture.
    const std::map<std::string, double>& bySampler = pass.perFragment.readsBySampler;
    const bool toldApart = pass.perFragment.compiled && bySampler.count("?") == 0;
    const double reads = pass.perFragment.filteredReads + pass.perFragment.fetches;
    const double textures = static_cast<double>(std::max<std::size_t>(1, draw.textures.size()));
    for (const TextureRead& t : draw.textures) {
        double perFragment = std::max(1.0, reads / textures);
        if (toldApart) {
            // GL names an array's first element "name[0]".
            const auto found = bySampler.find(t.sampler.substr(0, t.sampler.find('[')));
            perFragment = found != bySampler.end() ? found->second : 0.0;
        }
        const double whole = static_cast<double>(t.width) * t.height * t.layers * t.bytesPerTexel;
        pass.bytesRead += std::min(whole, pass.fragments * t.bytesPerTexel * perFragment);
    }
    // Blending and the depth test read what they write.
    pass.bytesWritten = written * draw.bytesPerPixel * (draw.blending || draw.depthTest ? 2.0 : 1.0);
    pass.pixelsWritten = written * draw.colourTargets;
    return pass;
}

PassTime EstimatePass(const PassWork& pass, const ReferenceGpu& gpu)
{
    const FragmentWork& w = pass.perFragment;
    const std::pair<double, char> limits[] = {
        {pass.fragments * w.alu / gpu.aluPerSecond, 'a'},
        {pass.fragments * w.transcendentals / gpu.transcendentalsPerSecond, 's'},
        {pass.fragments * (w.filteredReads + w.fetches) / gpu.texelsPerSecond, 't'},
        {(pass.bytesRead + pass.bytesWritten) / gpu.bytesPerSecond, 'm'},
        {pass.pixelsWritten / gpu.pixelsPerSecond, 'p'},
    };
    const auto worst = std::max_element(std::begin(limits), std::end(limits));
    return {(worst->first + gpu.secondsPerPass) * 1e3, worst->first > 0 ? worst->second : '-'};
}

FrameTotals AddUp(const std::vector<PassWork>& passes)
{
    FrameTotals t;
    t.ms.assign(ReferenceGpus().size(), 0.0);
    for (const PassWork& p : passes) {
        ++t.passes;
        t.fragments += p.fragments;
        t.alu += p.fragments * p.perFragment.alu;
        t.transcendentals += p.fragments * p.perFragment.transcendentals;
        t.reads += p.fragments * (p.perFragment.filteredReads + p.perFragment.fetches);
        t.bytes += p.bytesRead + p.bytesWritten;
        for (std::size_t g = 0; g < ReferenceGpus().size(); ++g)
            t.ms[g] += EstimatePass(p, ReferenceGpus()[g]).ms;
    }
    return t;
}

} // namespace qggpu
