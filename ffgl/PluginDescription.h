// The one description of the library that codes 0 and 13 hand to the host,
// together with the factory that makes an instance.
#pragma once

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/FFGLTypes.h"

#include <string>

namespace ffgl {

// Stores a new instance at *out and answers success, or answers failure and
// stores nullptr.
using PluginFactory = FFResult (*)(CFFGLPlugin** out);

struct PluginDescription {
    PluginInfoStruct info{};
    PluginExtendedInfoStruct extendedInfo{};
    std::string description;
    std::string about;
    // Code 33: the name, zero-terminated, at most 16 characters.
    std::string shortName;
    PluginFactory factory = nullptr;
};

// Built on first use, so it is ready whichever static initialiser reaches it
// first.
PluginDescription& GlobalPluginDescription();

// Makes one instance through the registered factory; nullptr when there is no
// factory or it fails.
CFFGLPlugin* CreatePluginInstance();

} // namespace ffgl
