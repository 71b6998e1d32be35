// Parameters are looked up by name where they are used, so the framework also
// serves effects that lack some of them: an absent one gives its fallback.
#pragma once

#include "fx/FrameworkParams.h"
#include "plugin/Plugin.h"

#include <algorithm>

namespace fx {

inline float ParamValue(const ffglqs::Plugin& plugin, const char* name, float fallback)
{
    const auto param = plugin.FindParam(name);
    return param ? param->SafeValue() : fallback;
}

// For values that reach a divisor, a smoothing base or frame-to-frame state,
// held within the range that arithmetic needs, which may be narrower than the
// parameter's own; the fallback of an absent parameter is held too.
inline float ParamInRange(const ffglqs::Plugin& plugin, const char* name, float fallback, float lo, float hi)
{
    const float v = ParamValue(plugin, name, fallback);
    return v > lo ? std::min(v, hi) : lo;
}

inline float ParamValue(const ffglqs::Plugin& plugin, const FrameworkParam& param)
{
    return ParamValue(plugin, param.name, param.fallback);
}

inline float ParamInRange(const ffglqs::Plugin& plugin, const FrameworkParam& param)
{
    return ParamInRange(plugin, param.name, param.fallback, param.lo, param.hi);
}

} // namespace fx
