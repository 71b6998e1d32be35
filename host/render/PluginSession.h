// A plugin library loaded, initialised and described, with at most one
// instance: what ffgl-render and ffgl-preview hold for a run. The instance is
// deleted with DeleteInstance while its GL context is current; the
// destructor deinitialises the plugin and unloads it.
#pragma once

#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/render/ParameterCatalog.h"

#include <memory>
#include <string>
#include <vector>

namespace ffglrender {

class PluginSession {
public:
    PluginSession() = default;
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    // Loads and initialises the plugin and reads its parameter list; the
    // error is one line naming the plugin and what failed.
    bool Open(const std::string& path, std::string* error);

    // "Name=value" texts (as --set takes them) resolved against the list.
    bool Resolve(const std::vector<std::string>& assignments, std::vector<ParameterSetting>* settings,
                 std::string* error) const;

    // Makes the instance for a viewport (GL context current) and tells it who
    // the host is.
    bool CreateInstance(int width, int height, const char* hostName, const char* hostVersion, std::string* error);
    // Sends one value; the error names the parameter the plugin refused.
    bool Apply(const ParameterSetting& setting, std::string* error) const;
    void DeleteInstance();

    // Sees every later call into the plugin (not owned); nullptr to stop.
    void SetObserver(ffglhost::CallObserver* observer) { host_->SetObserver(observer); }

    const ffglhost::PluginHost& Host() const { return *host_; }
    void* Instance() const { return instance_; }
    const std::vector<ParameterInfo>& Parameters() const { return parameters_; }
    // The name and ID the plugin gives itself.
    const std::string& Name() const { return name_; }
    const std::string& Id() const { return id_; }

private:
    std::unique_ptr<ffglhost::PluginLibrary> library_;
    std::unique_ptr<ffglhost::PluginHost> host_;
    bool initialised_ = false;
    void* instance_ = nullptr;
    std::vector<ParameterInfo> parameters_;
    std::string name_;
    std::string id_;
};

} // namespace ffglrender
