/*
 * Turns the tab-separated notes file beside a plugin into a map from parameter name to tooltip
 * parts. ReadControlNotes() derives the path, reads the whole file and hands its text to
 * ParseControlNotes(); a file that cannot be opened gives an empty map. TooltipText() joins the
 * parts of one note for display.
 */
#include "host/preview/ControlNotes.h"

#include <fstream>
#include <sstream>

namespace ffglpreview {

std::map<std::string, ControlNote> ParseControlNotes(const std::string& text)
{
    std::map<std::string, ControlNote> notes;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary mode, so a CRLF ending leaves its '\r' here.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find('\t');
        if (first == std::string::npos || first == 0) {
            continue;
        }
        const std::size_t second = line.find('\t', first + 1);
        ControlNote& note = notes[line.substr(0, first)];
        // For "Speed", tab, "Rate", tab, "Clock" the tabs are at 5 and 10, so this takes 10 - 5 -
        // 1 = 4 characters, "Rate".
        note.does = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        note.needs = second == std::string::npos ? std::string() : line.substr(second + 1);
    }
    return notes;
}

std::string ControlNotesPath(const std::string& pluginPath)
{
    const std::size_t slash = pluginPath.find_last_of("/\\");
    const std::size_t dot = pluginPath.find_last_of('.');
    // A dot in a folder name is no extension: "v1.2/Plug" becomes "v1.2/Plug.controls".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? pluginPath.substr(0, dot) : pluginPath) + ".controls";
}

std::map<std::string, ControlNote> ReadControlNotes(const std::string& pluginPath)
{
    std::ifstream in(ControlNotesPath(pluginPath), std::ios::binary);
    if (!in) {
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseControlNotes(text.str());
}

std::string TooltipText(const ControlNote& note)
{
    return note.needs.empty() ? note.does : note.does + "\n" + note.needs;
}

} // namespace ffglpreview
