// The controls of a plugin, built from the parameter list it reports: a
// slider per ranged parameter, a combo of option names per option
// parameter, a checkbox per switch, each with a reset to its default, and a
// reset for all. Every change, from a control, from --set or from a script,
// is sent to the plugin before the next frame is drawn.
#pragma once

#include "host/preview/ControlNotes.h"
#include "host/render/ParameterCatalog.h"

#include <map>

#include <string>
#include <vector>

namespace ffglrender {
class PluginSession;
}

namespace ffglpreview {

class ParameterPanel {
public:
    // Starts at the defaults the plugin reports (what a new instance has).
    explicit ParameterPanel(std::vector<ffglrender::ParameterInfo> parameters);

    // Labels for the controls (the plugin's display names); names otherwise.
    void SetLabels(std::vector<std::string> labels);
    // Tooltips for the controls, by parameter name.
    void SetNotes(const std::map<std::string, ControlNote>& notes);
    const std::string& Tooltip(std::size_t index) const { return tooltips_[index]; }

    void Change(const ffglrender::ParameterSetting& setting);
    void Reset(std::size_t index);
    void ResetAll();

    // Sends what changed since the last call; the error names a refused value.
    bool SendChanges(const ffglrender::PluginSession& plugin, std::string* error);

    // The controls, into the current ImGui window.
    void Draw();

    // "--set Name=value ..." for every parameter away from its default, in
    // list order, quoted for a POSIX shell where needed; "" when none is.
    std::string SetArguments() const;

    float Value(std::size_t index) const { return values_[index]; }

private:
    std::vector<ffglrender::ParameterInfo> parameters_;
    std::vector<std::string> labels_;
    std::vector<std::string> tooltips_; // "" for none
    std::vector<float> values_;
    std::vector<bool> changed_;
};

// The text as one word for a POSIX shell: unchanged when it is safe,
// otherwise in single quotes.
std::string ShellWord(const std::string& text);

} // namespace ffglpreview
