/*
 * Registration fills the one static description and instance creation reads its factory from
 * there, so an instance can be made only after registration.
 */
#include "ffgl/PluginDescription.h"

namespace ffgl {

PluginDescription& GlobalPluginDescription()
{
    static PluginDescription description;
    return description;
}

CFFGLPlugin* CreatePluginInstance()
{
    const PluginFactory factory = GlobalPluginDescription().factory;
    if (factory == nullptr) {
        return nullptr;
    }
    CFFGLPlugin* instance = nullptr;
    if (factory(&instance) != kSuccess) {
        return nullptr;
    }
    return instance;
}

} // namespace ffgl
