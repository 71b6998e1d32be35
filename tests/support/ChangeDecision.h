// The reveal's change decision as a read of two stored pictures gives it:
// each texel of both fetched and put through the change test, 1 or 0. For
// building a change map from fixture pictures, and for checking the map the
// input smoothing writes against the pictures it stored.
#pragma once

#include "support/PassHarness.h"

namespace qgtest {

class ChangeDecision {
public:
    bool Compile();
    void Release();

    // Draws the decision of every texel into target (the pictures' size).
    void Draw(const PassImage& target, const PassImage& current, const PassImage& previous, float thr);

private:
    PassProgram program_;
};

// A texture the caller does not own, as a pass input; never released.
PassImage Borrowed(GLuint texture, int width, int height);

}  // namespace qgtest
