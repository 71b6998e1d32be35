/*
 * Creates three images, draws the relief field pass into them in one go and releases the helpers,
 * keeping the images for the tests.
 */
#include "support/ReliefPackImages.h"

#include "fx/AnalysisFields.h"
#include "shaders/ReliefFieldPass.h"

namespace qgtest {

bool ReliefPackImages::Make(const PassImage& maskField)
{
    const fx::Size2 size = fx::ReliefPackSize(fx::Size2{maskField.width, maskField.height});
    // The plugin's formats: the slopes in float, the copies in half float.
    if (!slopes.Create(size.width, size.height, nullptr, GL_RGBA32F) ||
        !volume.Create(size.width, size.height, nullptr, GL_RGBA32F) ||
        !rimTaps.Create(size.width, size.height, nullptr, GL_RGBA16F)) {
        return false;
    }
    PassImageSet outputs;
    PassProgram pass;
    // The list order fixes the attachments: slopes 0, volume 1, rimTaps 2, which must match the
    // shader's outputs.
    const bool ready = outputs.Create({&slopes, &volume, &rimTaps}) && pass.Compile(shaders::kReliefFieldFS);
    if (ready) {
        pass.Draw(outputs.target, {{"maskField", &maskField}},
                  {{"fieldTexel", 1.0f / static_cast<float>(maskField.width),
                    1.0f / static_cast<float>(maskField.height)}});
    }
    // Reached on failure too; the set owns only its framebuffer, so the three images outlive it.
    pass.Release();
    outputs.Release();
    return ready;
}

void ReliefPackImages::Release()
{
    slopes.Release();
    volume.Release();
    rimTaps.Release();
}

}  // namespace qgtest
