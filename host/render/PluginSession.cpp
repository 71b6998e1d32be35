/*
 * Holds a plugin from loading to unloading. Open must succeed first: it loads the library, builds
 * the host on it, initialises the plugin and reads the parameter list that Resolve checks
 * assignments against. CreateInstance comes next, then Apply for the resolved settings. Teardown
 * runs the other way, and the flag and the instance pointer record how far the setup got.
 */
#include "host/render/PluginSession.h"

#include <cstdio>

namespace ffglrender {
namespace {

// What the plugin reports goes where the renderer's own messages go.
void PrintPluginLog(const char* message)
{
    // No line end is added, so the message has to bring its own.
    std::fprintf(stderr, "plugin: %s", message != nullptr ? message : "");
}

} // namespace

PluginSession::~PluginSession()
{
    // Each layer goes before the one it rests on: the instance, the plugin's initialised state,
    // the host, then the library it was built from. After an Open that failed early, the null
    // pointer and the false flag skip the calls through host_.
    DeleteInstance();
    if (initialised_) {
        host_->Deinitialise();
    }
    host_.reset();
    library_.reset();
}

bool PluginSession::Open(const std::string& path, std::string* error)
{
    std::string reason;
    library_ = ffglhost::PluginLibrary::Load(path, &reason);
    if (!library_) {
        *error = "cannot load the plugin '" + path + "': " + reason;
        return false;
    }
    host_ = std::make_unique<ffglhost::PluginHost>(*library_);
    host_->SetLogCallback(&PrintPluginLog);
    const PluginInfoStruct* info = host_->Info();
    if (!info) {
        *error = "the plugin '" + path + "' does not describe itself (code 0 failed)";
        return false;
    }
    name_ = ffglhost::PluginNameText(*info);
    id_ = ffglhost::PluginIdText(*info);
    if (host_->Initialise().Failed()) {
        *error = "the plugin '" + name_ + "' (" + path + ") failed to initialise";
        return false;
    }
    initialised_ = true;
    // A failure here leaves initialised_ true, so the destructor still deinitialises the plugin.
    return ReadParameters(*host_, &parameters_, error);
}

bool PluginSession::Resolve(const std::vector<std::string>& assignments, std::vector<ParameterSetting>* settings,
                            std::string* error) const
{
    settings->clear();
    for (const std::string& assignment : assignments) {
        ParameterSetting setting;
        if (!ResolveAssignment(parameters_, assignment, &setting, error)) {
            return false;
        }
        settings->push_back(setting);
    }
    return true;
}

bool PluginSession::CreateInstance(int width, int height, const char* hostName, const char* hostVersion,
                                   std::string* error)
{
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    const ffglhost::PluginAnswer created = host_->Instantiate(viewport);
    // A success answer with a null pointer counts as a failure too, so instance_ is not set from
    // it.
    if (created.Failed() || !created.Pointer()) {
        *error = "the plugin '" + name_ + "' failed to create an instance at " + std::to_string(width) + "x" +
                 std::to_string(height);
        return false;
    }
    instance_ = created.Pointer();
    host_->SetHostInfo(instance_, hostName, hostVersion);
    return true;
}

bool PluginSession::Apply(const ParameterSetting& setting, std::string* error) const
{
    // The index must come from Resolve on this session, since the error text below uses it on
    // parameters_ without a range check.
    if (host_->SetParameter(instance_, setting.index, setting.value).Succeeded()) {
        return true;
    }
    *error = "the plugin refused the value " + FormatNumber(setting.value) + " for " + parameters_[setting.index].name;
    return false;
}

void PluginSession::DeleteInstance()
{
    if (instance_) {
        host_->Deinstantiate(instance_);
        instance_ = nullptr;
    }
}

} // namespace ffglrender
