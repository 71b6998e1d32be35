/*
 * Holds the fragment text, label, program and failure mark of each framework pass in tables that
 * share the Pass value as their index. The constructor fills texts and labels but compiles
 * nothing. Compile builds a program from the text held at that moment, and CompileOnce puts a
 * memory of failure in front of it.
 */
#include "fx/PassPrograms.h"

#include "shaders/FieldBlurPass.h"
#include "shaders/InertiaLowPass.h"
#include "shaders/InputCopyPass.h"
#include "shaders/InputSmoothingPass.h"
#include "shaders/MaskFieldPass.h"
#include "shaders/MaskSmoothingPass.h"
#include "shaders/MotionPass.h"
#include "shaders/PassVertexShader.h"
#include "shaders/PhysicsPass.h"
#include "shaders/PlainCopyPass.h"
#include "shaders/ReliefFieldPass.h"
#include "shaders/RevealHistoryPass.h"

#include <string>

namespace fx {

// Texts and labels must both stand in the order of the Pass enum. The assertion below checks the
// number of labels, not their order, and a missing text would be a null pointer.
PassPrograms::PassPrograms()
    : texts_{shaders::kMaskFieldFS,      shaders::kFieldBlurFS,     shaders::kMotionFS, shaders::kPhysicsFS,
             shaders::kInputSmoothingFS, shaders::kMaskSmoothingFS, shaders::kInertiaFS, shaders::kInputCopyFS,
             shaders::kPlainCopyFS,      shaders::kRevealHistoryFS, shaders::kFlowTermsFS,
             shaders::kReliefFieldFS,    shaders::kInputSmoothingAtInputSizeFS,
             shaders::kInputSmoothingWithChangeMapFS, shaders::kInputSmoothingAtInputSizeWithChangeMapFS,
             shaders::kRevealHistoryWithMovingMapFS}
{
    static const char* const kLabels[] = {
        "mask field pass",  "field blur pass",   "motion pass",    "physics pass",      "input smoothing pass",
        "mask smoothing pass", "inertia low-pass", "input copy pass", "plain copy pass", "reveal history pass",
        "flow terms pass", "relief field pass", "input smoothing pass at the input's size",
        "input smoothing pass with the change map", "input smoothing pass at the input's size with the change map",
        "reveal history pass with the moving map"};
    static_assert(sizeof kLabels / sizeof kLabels[0] == kPassCount, "one label per pass");
    for (std::size_t i = 0; i < kPassCount; ++i)
        programs_[i].SetLabel(kLabels[i]);
}

bool PassPrograms::Compile(Pass pass)
{
    return programs_[Index(pass)].Compile(shaders::kPassVS, std::string(), texts_[Index(pass)]);
}

bool PassPrograms::CompileOnce(Pass pass)
{
    // Looked at before the failure mark, so a program that a direct Compile built after a failure
    // is still used.
    if (Compiled(pass)) {
        return true;
    }
    if (failed_[Index(pass)]) {
        return false;
    }
    if (!Compile(pass)) {
        failed_[Index(pass)] = true;
        return false;
    }
    return true;
}

void PassPrograms::Release()
{
    for (std::size_t i = 0; i < kPassCount; ++i) {
        programs_[i].Release();
        // With the mark cleared the pass may be compiled again; the texts stay, a replaced one
        // included.
        failed_[i] = false;
    }
}

} // namespace fx
