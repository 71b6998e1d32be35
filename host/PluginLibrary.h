// A plugin library loaded from disk and its two exports. One class for every
// OS: DlLibrary.cpp on Linux, WinLibrary.cpp on Windows.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <memory>
#include <string>

namespace ffglhost {

class PluginLibrary {
public:
    // Loads the library and resolves plugMain and SetLogCallback; nullptr and
    // a reason (path and loader message) on failure.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);

    // Unloads the library; nothing from it may be used afterwards.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    PlugMainFunction PlugMain() const { return plugMain_; }
    SetLogCallbackFunction SetLogCallback() const { return setLogCallback_; }
    const std::string& Path() const { return path_; }

private:
    PluginLibrary() = default;

    void* handle_ = nullptr; // dlopen handle or HMODULE
    PlugMainFunction plugMain_ = nullptr;
    SetLogCallbackFunction setLogCallback_ = nullptr;
    std::string path_;
};

} // namespace ffglhost
