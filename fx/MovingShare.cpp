/*
 * Turns the sample count of an earlier mark draw into this frame's choice of draw.
 */
#include "fx/MovingShare.h"

#include <algorithm>

namespace fx {

void MovingShare::Release()
{
    query_.Release();
    countedPixels_ = 0.0;
    lastShare_ = 0.0;
    mostMove_ = false;
    movingOnlyPays_ = true;
    framesDrawnEverywhere_ = 0;
}

void MovingShare::StartFrame()
{
    GLuint samples = 0;
    if (query_.TakeCount(samples) && countedPixels_ > 0.0) {
        lastShare_ = static_cast<double>(samples) / countedPixels_;
        // Two thresholds hold the state between them: at a share of 0.40 the earlier answer
        // stands.
        mostMove_ = mostMove_ ? lastShare_ >= kBackToMovingOnly : lastShare_ > kDrawEverywhere;
    }
    if (!mostMove_) {
        movingOnlyPays_ = true;
        framesDrawnEverywhere_ = 0;
        return;
    }
    // A count still on its way would be lost to a new one.
    movingOnlyPays_ = framesDrawnEverywhere_ >= kRecountFrames - 1 && !query_.Pending();
    // Fifteen frames count up to 15 and the sixteenth counts anew; while a count is pending the
    // value rests at 16.
    framesDrawnEverywhere_ = movingOnlyPays_ ? 0 : std::min(framesDrawnEverywhere_ + 1, kRecountFrames);
}

void MovingShare::BeginCount(double pixels)
{
    if (query_.Begin()) {
        countedPixels_ = pixels;
    }
}

} // namespace fx
