/*
 * Registers a plugin whose constructor declares two parameters and hands the framework a fragment
 * body that reads them by name.
 */
#include "effects/PassThroughEffect.h"

#include "ffgl/PluginRegistration.h"

namespace {

// Gain can lift a colour above its alpha, so the last clamp restores the premultiplied bound: red
// 0.4 at alpha 0.5 with Gain 2 becomes 0.8, then 0.5.
const char* const kFragmentBody = R"GLSL(
void main()
{
    vec4 c = texture(inputTexture, i_uv);
    vec3 rgb = c.rgb * Gain;
    if (Invert >= 0.5) {
        // Inverting a premultiplied colour keeps it premultiplied.
        rgb = vec3(c.a) - rgb;
    }
    fragColor = vec4(clamp(rgb, vec3(0.0), vec3(c.a)), c.a);
}
)GLSL";

const ffgl::PluginRegistration gRegistration({
    &ffgl::CreateInstance<PassThroughEffect>,
    "QG07",
    "Qari Glimmet",
    2,
    1,
    1,
    0,
    ffgl::kPluginTypeEffect,
    "",
    "",
});

} // namespace

PassThroughEffect::PassThroughEffect()
{
    AddParam(ffglqs::ParamRange::Create("Gain", 1.0f, {0.0f, 2.0f}));
    AddOptionParam(ffglqs::ParamOption::Create("Invert", {{"Off", 0.0f}, {"On", 0.0f}}, 0));
    SetFragmentBody(kFragmentBody);
}

PassThroughEffect::~PassThroughEffect() = default;
