#include "ffgl/PluginRegistration.h"

#include <algorithm>
#include <cstring>

namespace ffgl {

namespace {

// Copies up to `size` characters, stopping after a terminating zero; the rest
// of the field stays zero.
void CopyFixedField(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) {
        field[i] = text[i];
    }
}

} // namespace

PluginRegistration::PluginRegistration(const PluginRegistrationInfo& info)
{
    PluginDescription& d = GlobalPluginDescription();
    d.info.APIMajorVersion = info.apiMajor;
    d.info.APIMinorVersion = info.apiMinor;
    CopyFixedField(d.info.PluginUniqueID, sizeof d.info.PluginUniqueID, info.id);
    CopyFixedField(d.info.PluginName, sizeof d.info.PluginName, info.name);
    d.info.PluginType = info.type;
    const char* name = d.info.PluginName;
    d.shortName.assign(name, std::find(name, name + sizeof d.info.PluginName, '\0'));

    d.description = info.description != nullptr ? info.description : "";
    d.about = info.about != nullptr ? info.about : "";
    d.extendedInfo.PluginMajorVersion = info.versionMajor;
    d.extendedInfo.PluginMinorVersion = info.versionMinor;
    // The record's fields are not const; the host only reads them.
    d.extendedInfo.Description = d.description.data();
    d.extendedInfo.About = d.about.data();
    d.extendedInfo.FreeFrameExtendedDataSize = 0;
    d.extendedInfo.FreeFrameExtendedDataBlock = nullptr;
    d.factory = info.factory;
}

} // namespace ffgl
