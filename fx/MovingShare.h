// Whether the moving-only draw pays this frame. It spares the effect's work
// on the still pixels at the price of two passes over the whole picture (the
// mark and the still composite); where most of the picture moves, the effect
// drawn on every pixel costs less, and gives the same picture bit for bit.
// The share that moves is the count of samples the mark passes, taken a frame
// or more later without waiting. While the effect is drawn everywhere, one
// frame in kRecountFrames takes the moving-only draw again to count anew.
#pragma once

#include "gl/SamplesQuery.h"

namespace fx {

class MovingShare {
public:
    // Over this share the effect is drawn everywhere, and again on the moving
    // pixels only once the share falls under kBackToMovingOnly. On the
    // reference laptop GPU the two draws cost the same at about 42 % with
    // every feature on, at about 30 % on the desktop one.
    static constexpr double kDrawEverywhere = 0.45;
    static constexpr double kBackToMovingOnly = 0.35;
    static constexpr int kRecountFrames = 16;

    void Release();
    // At the frame's start, before anything asks MovingOnlyPays: takes a
    // finished count and decides the frame.
    void StartFrame();
    bool MovingOnlyPays() const { return movingOnlyPays_; }
    // Around the mark's draw over `pixels` pixels.
    void BeginCount(double pixels);
    void EndCount() { query_.End(); }
    // The share of the last count taken, 0 before the first.
    double LastShare() const { return lastShare_; }

private:
    gl::SamplesQuery query_;
    double countedPixels_ = 0.0;
    double lastShare_ = 0.0;
    bool mostMove_ = false;
    bool movingOnlyPays_ = true;
    int framesDrawnEverywhere_ = 0;
};

} // namespace fx
