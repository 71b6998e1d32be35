/*
 * Puts together fragment shader texts for tests in one fixed order. The assembled variant only
 * fetches its body and hands it on, so both functions give the same preamble.
 */
#include "support/AssembledEffect.h"

#include "plugin/QuickStartShaders.h"

namespace qgtest {

const std::vector<const char*> kDotScreenParameterNames = {
    "Dot_Size", "Gap",       "Glow",   "Hue",         "Tint",        "Volume_3D",
    "Mix",      "Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay", "Studio_3D",
    "Debris",   "Collide",   "Ground", "Material",    "Edge_Smooth", "Inertia",
    "Scope",    "Mask_Source", "Luma_Key", "Render_Scale",
};

const std::vector<const char*> kWrapperParameterNames = {
    "Motion_Mode", "Motion", "Studio_3D", "Inertia", "Scope", "Mask_Source", "Luma_Key",
};

std::string FragmentWithParameters(const std::string& body, const std::vector<const char*>& parameterNames)
{
    std::string text = ffglqs::kQuickStartFragmentHeader;
    text += ffglqs::kQuickStartEffectInputs;
    // The uniforms precede the body because GLSL needs a name declared before its use. "Glow"
    // becomes "uniform float Glow;", and a name listed twice would be declared twice.
    for (const char* name : parameterNames) {
        text += "uniform float ";
        text += name;
        text += ";\n";
    }
    text += body;
    return text;
}

std::string AssembledEffectFragment(const fx::AssemblyInputs& inputs,
                                    const std::vector<const char*>& parameterNames)
{
    return FragmentWithParameters(fx::AssembleEffectBody(inputs), parameterNames);
}

}  // namespace qgtest
