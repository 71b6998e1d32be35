// PluginLibrary on Linux: dlopen with every symbol resolved at once and kept
// local, so two plugins cannot see each other's symbols.
#include "host/PluginLibrary.h"

#include <dlfcn.h>

namespace ffglhost {

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* reason = dlerror();
            *error = "cannot load plugin " + path + ": " + (reason ? reason : "unknown reason");
        }
        return nullptr;
    }
    auto plugMain = reinterpret_cast<PlugMainFunction>(dlsym(handle, "plugMain"));
    auto setLogCallback = reinterpret_cast<SetLogCallbackFunction>(dlsym(handle, "SetLogCallback"));
    if (!plugMain) {
        if (error)
            *error = "plugin " + path + " does not export plugMain";
        dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->handle_ = handle;
    library->plugMain_ = plugMain;
    library->setLogCallback_ = setLogCallback;
    library->path_ = path;
    return library;
}

PluginLibrary::~PluginLibrary()
{
    if (handle_)
        dlclose(handle_);
}

} // namespace ffglhost
