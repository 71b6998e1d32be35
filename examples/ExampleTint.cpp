// The smallest effect on the QarFX framework: it tints the picture towards
// one hue. It is the recipe every effect follows: a class derived from
// FXBase, its parameters, one SetupEffect call with its shader text, and a
// static registration object that makes this library the plugin "Example
// Tint". Everything else (analysis passes, the effect program's assembly and
// compile, the frame pipeline, the framework's own parameters) comes from
// the framework.
#include "ExampleTintShader.h"

#include "ffgl/PluginRegistration.h"
#include "fx/FXBase.h"
// Made by qarfx_add_effect from the project's version.
#include "version/PluginVersion.h"

namespace {

class ExampleTint final : public fx::FXBase {
public:
    // No debris layer: FXBase's argument stays empty, and no frame has debris
    // (an effect with debris hands in std::make_unique<debris::DebrisLayer>()).
    ExampleTint() : FXBase(nullptr)
    {
        using ffglqs::ParamOption;
        using ffglqs::ParamRange;
        // The effect's parameters come first, in the order hosts list them.
        // The name is also the uniform name; hosts show it with spaces.
        AddParam(ParamRange::Create("Tint_Hue", 0.6f, {0.0f, 1.0f}));
        AddParam(ParamRange::Create("Tint_Amount", 0.5f, {0.0f, 1.0f}));
        // Options: hosts set the index; the value 0 beside each name is unused.
        AddOptionParam(ParamOption::Create("Tint_Mode", {{"Multiply", 0.0f}, {"Luma", 0.0f}}, 0));

        // Last in the constructor: appends the framework's parameters and
        // assembles the effect program from the shader text.
        SetupEffect(example::kExampleTintShader,
                    false, // make3D: a flat colour effect offers no Studio_3D relief
                    0,     // default debris material (for "Auto"); unused without a layer
                    2);    // mask variant 2: Scope starts on the whole frame, not the person
    }
};

// Filled into the plugin description when the library is loaded. One library
// holds one effect: a second registration would overwrite this one.
const ffgl::PluginRegistration gRegistration({
    &ffgl::CreateInstance<ExampleTint>,
    "QGX1",         // unique ID, 4 characters
    "Example Tint", // name, at most 16 characters
    2,              // FFGL API 2.1
    1,
    version::kMajor, // the effect's own version: project(ExampleTint VERSION 1.0)
    version::kMinor,
    ffgl::kPluginTypeEffect,
    "Tints the picture towards one hue.",
    "Example effect on the QarFX framework",
});

} // namespace
