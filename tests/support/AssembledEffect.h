// Complete effect-program fragment texts built the way the plugin builds
// them: quick-start header, one float uniform per parameter, then the body
// from the shader assembler.
#pragma once

#include "fx/ShaderAssembly.h"

#include <string>
#include <vector>

namespace qgtest {

// The 22 parameters of the dot-screen plugin, in host order.
extern const std::vector<const char*> kDotScreenParameterNames;

// The framework parameters the prelude and the main wrapper read.
extern const std::vector<const char*> kWrapperParameterNames;

// Quick-start header and effect inputs, the parameter uniforms, then `body`.
std::string FragmentWithParameters(const std::string& body, const std::vector<const char*>& parameterNames);

// The effect program's complete fragment text.
std::string AssembledEffectFragment(const fx::AssemblyInputs& inputs,
                                    const std::vector<const char*>& parameterNames);

}  // namespace qgtest
