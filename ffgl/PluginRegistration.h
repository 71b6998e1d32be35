// A static object of this type, defined next to the effect class, fills the
// global plugin description when the library is loaded.
#pragma once

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/PluginDescription.h"


namespace ffgl {

struct PluginRegistrationInfo {
    PluginFactory factory = nullptr;
    const char* id = "";   // at most 4 characters are kept
    const char* name = ""; // at most 16 characters are kept
    FFUInt32 apiMajor = 2;
    FFUInt32 apiMinor = 1;
    FFUInt32 versionMajor = 1;
    FFUInt32 versionMinor = 0;
    FFUInt32 type = kPluginTypeEffect;
    const char* description = "";
    const char* about = "";
};

class PluginRegistration {
public:
    explicit PluginRegistration(const PluginRegistrationInfo& info);
};

// The factory for an effect class: construction must not escape as an
// exception into the host.
template <class Effect>
FFResult CreateInstance(CFFGLPlugin** out)
{
    if (out == nullptr) {
        return kFailure;
    }
    *out = nullptr;
    try {
        *out = new Effect();
    } catch (...) {
        return kFailure;
    }
    return kSuccess;
}

} // namespace ffgl
