/*
 * Draws one row of ImGui controls per non-text parameter and keeps the values the user picks until
 * they are sent to the plugin. Draw() and the resets go through Change(), which stores a value and
 * marks it; SendChanges() later passes the marked values to the plugin session and clears the
 * marks. The labels, tooltips, values and marks are parallel lists sharing the position in
 * parameters_, which is also the index sent to the plugin. SetArguments() writes the values that
 * differ from their defaults as command-line text.
 */
#include "host/preview/ParameterPanel.h"

#include "host/render/PluginSession.h"

#include <imgui.h>

namespace ffglpreview {

using ffglrender::IsBooleanKind;
using ffglrender::IsTextKind;

// Members initialise in declaration order, so parameters_ must stay declared ahead of the lists
// sized from it. Values start at the defaults with nothing marked, so a first SendChanges()
// without edits sends nothing.
ParameterPanel::ParameterPanel(std::vector<ffglrender::ParameterInfo> parameters)
    : parameters_(std::move(parameters)), tooltips_(parameters_.size()), values_(parameters_.size()),
      changed_(parameters_.size(), false)
{
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        labels_.push_back(parameters_[i].name);
        values_[i] = parameters_[i].defaultValue;
    }
}

void ParameterPanel::SetLabels(std::vector<std::string> labels)
{
    for (std::size_t i = 0; i < labels.size() && i < labels_.size(); ++i) {
        if (!labels[i].empty()) {
            labels_[i] = std::move(labels[i]);
        }
    }
}

void ParameterPanel::SetNotes(const std::map<std::string, ControlNote>& notes)
{
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // Looked up by the parameter's own name, so labels replaced through SetLabels() do not
        // affect which note is found.
        const auto note = notes.find(parameters_[i].name);
        tooltips_[i] = note == notes.end() ? std::string() : TooltipText(note->second);
    }
}

void ParameterPanel::Change(const ffglrender::ParameterSetting& setting)
{
    // An index past the end is ignored; a valid one is marked even when the value stays the same.
    if (setting.index < values_.size()) {
        values_[setting.index] = setting.value;
        changed_[setting.index] = true;
    }
}

void ParameterPanel::Reset(std::size_t index)
{
    Change({static_cast<FFUInt32>(index), parameters_[index].defaultValue});
}

void ParameterPanel::ResetAll()
{
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // Parameters already at their default are skipped, so a reset does not mark them for
        // sending.
        if (values_[i] != parameters_[i].defaultValue) {
            Reset(i);
        }
    }
}

bool ParameterPanel::SendChanges(const ffglrender::PluginSession& plugin, std::string* error)
{
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (!changed_[i]) {
            continue;
        }
        // The mark is cleared before the call, so a value that fails to apply is not retried by
        // the next SendChanges(); marked values after it stay marked.
        changed_[i] = false;
        if (!plugin.Apply({static_cast<FFUInt32>(i), values_[i]}, error)) {
            return false;
        }
    }
    return true;
}

void ParameterPanel::Draw()
{
    if (ImGui::Button("Reset all")) {
        ResetAll();
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const ffglrender::ParameterInfo& p = parameters_[i];
        if (IsTextKind(p.type)) {
            continue;
        }
        // Each row has a button labelled "R", and the row index keeps their ImGui IDs apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::SmallButton("R")) {
            Reset(i);
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("back to %s", ffglrender::FormatNumber(p.defaultValue).c_str());
        }
        ImGui::SameLine();
        // Read after the reset button, so a reset shows in the control within the same frame.
        float value = values_[i];
        bool moved = false;
        if (p.type == ffgl::kTypeOption) {
            // Stays -1 when no option equals the current value, which shows a blank choice; if
            // several options share the value, the last one is taken.
            int current = -1;
            for (std::size_t k = 0; k < p.optionValues.size(); ++k) {
                if (p.optionValues[k] == value) {
                    current = static_cast<int>(k);
                }
            }
            const char* shown = current >= 0 ? p.optionNames[static_cast<std::size_t>(current)].c_str() : "";
            if (ImGui::BeginCombo(labels_[i].c_str(), shown)) {
                for (std::size_t k = 0; k < p.optionNames.size(); ++k) {
                    if (ImGui::Selectable(p.optionNames[k].c_str(), static_cast<int>(k) == current)) {
                        value = p.optionValues[k];
                        moved = true;
                    }
                }
                ImGui::EndCombo();
            }
        } else if (IsBooleanKind(p.type)) {
            bool on = value != 0.0f;
            if (ImGui::Checkbox(labels_[i].c_str(), &on)) {
                value = on ? 1.0f : 0.0f;
                moved = true;
            }
        } else {
            moved = ImGui::SliderFloat(labels_[i].c_str(), &value, p.min, p.max, "%.3g");
        }
        if (!tooltips_[i].empty() && ImGui::IsItemHovered()) {
            // Passed through "%s" so that a percent sign in a note is not read as a format.
            ImGui::SetTooltip("%s", tooltips_[i].c_str());
        }
        if (moved) {
            Change({static_cast<FFUInt32>(i), value});
        }
        ImGui::PopID();
    }
}

std::string ParameterPanel::SetArguments() const
{
    std::string text;
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (values_[i] == parameters_[i].defaultValue || IsTextKind(parameters_[i].type)) {
            continue;
        }
        text += (text.empty() ? "--set " : " --set ") + ShellWord(ffglrender::AssignmentText(parameters_[i], values_[i]));
    }
    return text;
}

std::string ShellWord(const std::string& text)
{
    // An empty word needs quotes too, or the shell would drop the argument.
    bool safe = !text.empty();
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string("_-+=.,:/@%").find(c) != std::string::npos;
        safe = safe && plain;
    }
    if (safe) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so each ' closes the quoting, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace ffglpreview
