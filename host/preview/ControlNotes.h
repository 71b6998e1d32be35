// What each control does, for the controls' tooltips: the build writes it
// beside the plugin (build/QariGlimmet.controls, from the notes beside the
// parameters in the plugin's code; qg-controls tooltips), one control a line:
// name, tab, what it does, tab, what it needs. A plugin without such a file
// gets no notes.
#pragma once

#include <map>
#include <string>

namespace ffglpreview {

struct ControlNote {
    std::string does;
    std::string needs;
};

// Parameter name to note. Lines without a tab are skipped.
std::map<std::string, ControlNote> ParseControlNotes(const std::string& text);

// The notes file beside the plugin: its path with ".controls" for the
// extension.
std::string ControlNotesPath(const std::string& pluginPath);

// The notes beside the plugin; none when there is no file.
std::map<std::string, ControlNote> ReadControlNotes(const std::string& pluginPath);

// The tooltip: what it does, and on a line of its own what it needs.
std::string TooltipText(const ControlNote& note);

} // namespace ffglpreview
