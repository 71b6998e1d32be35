/*
 * Defines the dot-screen plugin: a static registration names it and supplies its factory, and the
 * constructor declares its parameters before passing the shader text to the framework.
 */
#include "effects/Kalo_Glimmet.h"

#include "debris/DebrisLayer.h"
#include "ffgl/PluginRegistration.h"
#include "shaders/KaloGlimmet.h"
#include "version/PluginVersion.h"

#include <memory>

namespace {

// Static initialisation runs this when the library loads, so nothing has to call it. The 2 and 1
// are the FFGL API version; the effect's own version follows.
const ffgl::PluginRegistration gRegistration({
    &ffgl::CreateInstance<Kalo_Glimmet>,
    "QG07",
    "Qari Glimmet",
    2,
    1,
    version::kMajor,
    version::kMinor,
    ffgl::kPluginTypeEffect,
    "",
    "",
});

} // namespace

// The base takes ownership of the debris layer. Parameter names are also the shader's uniform
// names, so a rename must be made in both places. SetupEffect stays last because it appends the
// framework's parameters and assembles the program from those declared.
Kalo_Glimmet::Kalo_Glimmet() : FXBase(std::make_unique<debris::DebrisLayer>())
{
    using ffglqs::ParamRange;
    AddParam(ParamRange::Create("Dot_Size", 9.0f, {3.0f, 40.0f}),
             {"dot pitch in pixels of a 1080-line picture: 9 gives 120 rows of dots whatever the output size", ""});
    AddParam(ParamRange::Create("Gap", 0.3f, {0.0f, 1.0f}), {"space between the dots: at 0 they touch, at 1 they are small", ""});
    AddParam(ParamRange::Create("Glow", 0.5f, {0.0f, 1.0f}), {"halo around each dot, within its own cell", ""});
    AddParam(ParamRange::Create("Hue", 0.7f, {0.0f, 1.0f}),
             {"hue of the tint, once around the colour wheel: 0 and 1 are the same red", ""});
    AddParam(ParamRange::Create("Tint", 0.4f, {0.0f, 1.0f}),
             {"from each dot's own colour (0) to its brightness in the tint hue (1)", ""});
    AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}),
             {"lights the dots as a rounded volume, shaped by the person with Scope \"Person\"", ""});
    AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}), {"from the input picture (0) to the effect (1)", ""});
    // Studio_3D offered, debris "Auto" is Light, scope starts on the whole frame.
    SetupEffect(shaders::kKaloGlimmetShader, true, 6, 2);
}

Kalo_Glimmet::~Kalo_Glimmet() = default;
