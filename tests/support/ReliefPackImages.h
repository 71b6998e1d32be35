// The relief field pack made from a mask field and a physics field by the
// shipped relief field pass, for test programs that call make3DPM or vol3D:
// their samplers are listed in Samplers order.
#pragma once

#include "support/PassHarness.h"

namespace qgtest {

struct ReliefPackImages {
    PassImage slopes;
    PassImage volume;
    PassImage shade;
    PassImage rimTaps;

    ReliefPackImages() = default;
    ReliefPackImages(const ReliefPackImages&) = delete;
    ReliefPackImages& operator=(const ReliefPackImages&) = delete;
    ~ReliefPackImages() { Release(); }

    // Runs the pass over the field (fieldTexel is one over its size); false
    // when the pass does not compile or its targets are incomplete.
    bool Make(const PassImage& maskField, const PassImage& physField);
    void Release();

    PassSampler Slopes() const { return {"reliefSlopes", &slopes}; }
    PassSampler Volume() const { return {"volumeSlopes", &volume}; }
    PassSampler Shade() const { return {"reliefShade", &shade}; }
    PassSampler RimTaps() const { return {"reliefRimTaps", &rimTaps}; }
};

}  // namespace qgtest
