// Parameters are looked up by name where they are used, so the framework also
// serves effects that lack some of them: an absent one gives its fallback.
#pragma once

#include "plugin/Plugin.h"

namespace fx {

inline float ParamValue(const ffglqs::Plugin& plugin, const char* name, float fallback)
{
    const auto param = plugin.FindParam(name);
    return param ? param->GetValue() : fallback;
}

} // namespace fx
