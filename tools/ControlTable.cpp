// qg-controls: prints the effect's controls from its own parameter list, the
// one place where each control's range, default and note are written.
//
//   qg-controls markdown [FILE]   the table the README and the download show
//   qg-controls tooltips [FILE]   one control a line: name, TAB, what it does,
//                                 TAB, what it needs (the live preview's tooltips)
//
// Making the instance needs no GL context: the constructor declares the
// parameters and makes no GL call.
#include "ffgl/PluginDescription.h"
#include "plugin/ParamOption.h"
#include "plugin/ParamRange.h"
#include "plugin/Plugin.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
}

std::string DisplayName(std::string name)
{
    for (char& c : name) {
        c = c == '_' ? ' ' : c;
    }
    return name;
}

// A table cell: a bar would end the cell.
std::string Cell(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    }
    return out;
}

std::string RangeText(const ffglqs::Param& p)
{
    if (const auto* option = dynamic_cast<const ffglqs::ParamOption*>(&p)) {
        std::string names;
        for (const auto& o : option->GetOptions()) {
            names += (names.empty() ? "" : ", ") + o.name;
        }
        return names;
    }
    if (const auto* range = dynamic_cast<const ffglqs::ParamRange*>(&p)) {
        return Number(range->GetRange().min) + " to " + Number(range->GetRange().max);
    }
    return "off, on";
}

std::string DefaultText(const ffglqs::Param& p)
{
    if (const auto* option = dynamic_cast<const ffglqs::ParamOption*>(&p)) {
        return option->GetCurrentName();
    }
    return Number(p.GetValue());
}

std::string WhatItDoes(const ffglqs::ParamNote& note)
{
    return note.needs.empty() ? note.does : note.does + " (" + note.needs + ")";
}

std::string Markdown(const ffglqs::Plugin& plugin)
{
    std::string out = "| Control | Range or options | Default | What it does |\n|---|---|---|---|\n";
    for (const auto& p : plugin.Params()) {
        out += "| " + Cell(DisplayName(p->GetName())) + " | " + Cell(RangeText(*p)) + " | " + Cell(DefaultText(*p)) +
               " | " + Cell(WhatItDoes(p->GetNote())) + " |\n";
    }
    return out;
}

std::string Tooltips(const ffglqs::Plugin& plugin)
{
    std::string out;
    for (const auto& p : plugin.Params()) {
        out += p->GetName() + "\t" + p->GetNote().does + "\t" + p->GetNote().needs + "\n";
    }
    return out;
}

int Usage()
{
    std::fprintf(stderr, "usage: qg-controls markdown|tooltips [FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        return Usage();
    }
    const std::string form = argv[1];
    if (form != "markdown" && form != "tooltips") {
        return Usage();
    }
    std::unique_ptr<CFFGLPlugin> instance(ffgl::CreatePluginInstance());
    const auto* plugin = dynamic_cast<const ffglqs::Plugin*>(instance.get());
    if (!plugin) {
        std::fprintf(stderr, "qg-controls: the effect could not be made\n");
        return 1;
    }
    const std::string text = form == "markdown" ? Markdown(*plugin) : Tooltips(*plugin);
    std::FILE* out = argc == 3 ? std::fopen(argv[2], "wb") : stdout;
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        std::fprintf(stderr, "qg-controls: cannot write %s\n", argc == 3 ? argv[2] : "the output");
        return 1;
    }
    return (argc == 3 ? std::fclose(out) : std::fflush(out)) == 0 ? 0 : 1;
}
