// The relief field pack made from a mask field by the shipped relief field
// pass, for test programs that call make3DPM or vol3D.
#pragma once

#include "support/PassHarness.h"

namespace qgtest {

struct ReliefPackImages {
    PassImage slopes;
    PassImage volume;
    PassImage rimTaps;

    ReliefPackImages() = default;
    ReliefPackImages(const ReliefPackImages&) = delete;
    ReliefPackImages& operator=(const ReliefPackImages&) = delete;
    ~ReliefPackImages() { Release(); }

    // Runs the pass over the field (fieldTexel is one over its size); false
    // when the pass does not compile or its targets are incomplete.
    bool Make(const PassImage& maskField);
    void Release();

    PassSampler Slopes() const { return {"reliefSlopes", &slopes}; }
    PassSampler Volume() const { return {"volumeSlopes", &volume}; }
    PassSampler RimTaps() const { return {"reliefRimTaps", &rimTaps}; }
};

}  // namespace qgtest
