/*
 * Builds a list of ParameterInfo from a plugin's answers and translates between that list and
 * text. ReadParameters comes first, and the other functions work from its result without asking
 * the plugin again. ResolveAssignment goes from typed text to an index and a float, with name
 * matching and spelling suggestions behind it, while AssignmentText goes the other way. The
 * remaining functions format the list or single values for people. Errors are returned as a false
 * result with a message in the caller's string.
 */
#include "host/render/ParameterCatalog.h"

#include "host/PluginHost.h"
#include "host/render/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ffglrender {

namespace {

// Folds a name for comparison, so "Dot Size" and "dot_size" both become "dot_size". Both sides
// must be folded; messages show the original spelling.
std::string Normalised(const std::string& name)
{
    std::string out;
    for (char c : name) {
        out += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Counts the single-character insertions, deletions and replacements that turn one text into the
// other, keeping one row of the usual table instead of all of it.
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the value up and to the left, which the row is about to overwrite. Before each
        // step, row[j] still belongs to the previous character of a, while row[j - 1] already
        // belongs to this one.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // The three candidates are a deletion, an insertion and a replacement, the last being
            // free when the characters match. "sise" against "size" costs 1, for the single
            // replaced letter.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Shells keep quotes that were escaped; "Sparks" and 'Sparks' mean Sparks.
std::string Unquoted(const std::string& text)
{
    // The length test keeps a lone quote character from counting as its own closing quote.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

// Gives text such as 0 "None", 1 "Sparks". The numbers are positions, which ResolveAssignment
// accepts in place of names.
std::string OptionList(const ParameterInfo& p)
{
    std::string text;
    for (std::size_t k = 0; k < p.optionNames.size(); ++k) {
        text += (k ? ", " : "") + std::to_string(k) + " \"" + p.optionNames[k] + "\"";
    }
    return text;
}

// The result points into the caller's vector and lasts only as long as that vector is unchanged.
// The error is written only when null is returned.
const ParameterInfo* FindByName(const std::vector<ParameterInfo>& parameters, const std::string& name,
                                std::string* error)
{
    for (const ParameterInfo& p : parameters) {
        if (p.name == name) {
            return &p;
        }
    }
    const ParameterInfo* match = nullptr;
    // Matches are counted because two names may differ only in case or in spaces against
    // underscores. Such a pair is ambiguous unless typed exactly, so it is refused rather than
    // resolved to the first.
    int matches = 0;
    for (const ParameterInfo& p : parameters) {
        if (Normalised(p.name) == Normalised(name)) {
            match = &p;
            ++matches;
        }
    }
    if (matches == 1) {
        return match;
    }
    *error = "unknown parameter '" + name + "'";
    // Starting at 4 with a strict comparison means only names at most 3 edits away are suggested,
    // and the earliest wins a tie.
    std::size_t best = 4;
    const ParameterInfo* closest = nullptr;
    for (const ParameterInfo& p : parameters) {
        const std::size_t d = EditDistance(Normalised(p.name), Normalised(name));
        if (d < best) {
            best = d;
            closest = &p;
        }
    }
    if (closest) {
        *error += " (did you mean " + closest->name + "?)";
    }
    *error += "; --list shows every parameter";
    return nullptr;
}

} // namespace

bool IsTextKind(FFUInt32 type)
{
    return type == ffgl::kTypeBuffer || type == ffgl::kTypeFile || type == ffgl::kTypeText;
}

bool IsBooleanKind(FFUInt32 type)
{
    return type == ffgl::kTypeBoolean || type == ffgl::kTypeEvent;
}

// An unlisted type is shown by its number, so a listing still works for plugins with types not
// named here.
std::string TypeName(FFUInt32 type)
{
    switch (type) {
    case ffgl::kTypeBoolean: return "boolean";
    case ffgl::kTypeEvent: return "event";
    case ffgl::kTypeRed: return "red";
    case ffgl::kTypeGreen: return "green";
    case ffgl::kTypeBlue: return "blue";
    case ffgl::kTypeStandard: return "ranged";
    case ffgl::kTypeOption: return "option";
    case ffgl::kTypeBuffer: return "buffer";
    case ffgl::kTypeFile: return "file";
    case ffgl::kTypeText: return "text";
    case ffgl::kTypeHue: return "hue";
    case ffgl::kTypeSaturation: return "saturation";
    case ffgl::kTypeBrightness: return "brightness";
    case ffgl::kTypeAlpha: return "alpha";
    default: return "type " + std::to_string(type);
    }
}

// Six significant digits, meant for reading: 14.234568 comes out as 14.2346. Use ExactNumber where
// the text must give back the same float.
std::string FormatNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string ExactNumber(float value)
{
    char text[32];
    // Tries more digits until the text parses back to the same float. 0.92 stops at 6 digits,
    // while 14.234568 fails as 14.2346 and 14.23457 and stops at 8. Nine significant digits are
    // enough for any finite float.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

std::string AssignmentText(const ParameterInfo& parameter, float value)
{
    std::string text = parameter.name + "=";
    if (parameter.type == ffgl::kTypeOption) {
        for (std::size_t k = 0; k < parameter.optionValues.size(); ++k) {
            if (parameter.optionValues[k] == value) {
                // A name that reads as a number would be taken for an index.
                int asIndex = 0;
                return text + (ParseInt(parameter.optionNames[k], &asIndex) ? std::to_string(k) : parameter.optionNames[k]);
            }
        }
    }
    if (IsBooleanKind(parameter.type)) {
        return text + (value != 0.0f ? "on" : "off");
    }
    // The rounded form from FormatNumber would change some values when the text is read back.
    return text + ExactNumber(value);
}

// The list is cleared first and filled as the answers arrive, so after a failure it may hold the
// parameters read so far. Use it only when the result is true.
bool ReadParameters(const ffglhost::PluginHost& host, std::vector<ParameterInfo>* parameters, std::string* error)
{
    parameters->clear();
    const ffglhost::PluginAnswer count = host.ParameterCount();
    // The upper limit keeps a nonsensical count from turning into a huge loop of queries.
    if (count.Failed() || count.Value() > 10000u) {
        *error = "the plugin does not answer its parameter count";
        return false;
    }
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        ParameterInfo p;
        // Index and position in the list are equal, and PlanGuide depends on that when it looks up
        // a parameter by index.
        p.index = i;
        const char* name = host.ParameterName(i).Text();
        const ffglhost::PluginAnswer type = host.ParameterType(i);
        if (!name || type.Failed()) {
            *error = "the plugin does not answer the name or type of parameter " + std::to_string(i);
            return false;
        }
        p.name = name;
        p.type = type.Value();
        p.defaultValue = host.ParameterDefault(i).Float();
        // Only the standard type is asked for its range. If the query fails, or the minimum
        // exceeds the maximum, the parameter keeps the 0 to 1 of ParameterInfo.
        RangeStruct range{0.0f, 1.0f};
        if (p.type == ffgl::kTypeStandard && host.Range(i, &range).Succeeded() && range.min <= range.max) {
            p.min = range.min;
            p.max = range.max;
        }
        if (p.type == ffgl::kTypeOption) {
            const ffglhost::PluginAnswer options = host.OptionCount(i);
            if (options.Failed() || options.Value() > 10000u) {
                *error = "the plugin does not answer the option count of " + p.name;
                return false;
            }
            for (FFUInt32 k = 0; k < options.Value(); ++k) {
                const char* option = host.OptionName(i, k).Text();
                const ffglhost::PluginAnswer value = host.OptionValue(i, k);
                // An option without a name is called by its position, and one without a value is
                // sent its position. Both vectors grow together, so one index serves both
                // everywhere else.
                p.optionNames.push_back(option ? option : std::to_string(k));
                p.optionValues.push_back(value.Failed() ? static_cast<float>(k) : value.Float());
            }
            // For options these bounds are positions, not the values sent: five options give 0 to
            // 4, whatever their values are.
            p.min = 0.0f;
            p.max = p.optionValues.empty() ? 0.0f : static_cast<float>(p.optionValues.size() - 1);
        }
        parameters->push_back(std::move(p));
    }
    return true;
}

// The caller may use the setting only on success, because the index is written before the value
// has been checked.
bool ResolveAssignment(const std::vector<ParameterInfo>& parameters, const std::string& assignment,
                       ParameterSetting* setting, std::string* error)
{
    // Splits at the first equals sign, so a value may contain further ones but a parameter name
    // cannot.
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "bad --set '" + assignment + "': expected Name=value";
        return false;
    }
    const std::string name = assignment.substr(0, eq);
    const std::string text = Unquoted(assignment.substr(eq + 1));
    const ParameterInfo* p = FindByName(parameters, name, error);
    if (!p) {
        return false;
    }
    setting->index = p->index;

    if (IsTextKind(p->type)) {
        *error = "parameter " + p->name + " is a " + TypeName(p->type) + " parameter, which ffgl-render cannot set";
        return false;
    }
    if (p->type == ffgl::kTypeOption) {
        // The first pass wants the exact name and the second ignores case and spacing. Doing all
        // exact comparisons first keeps two options that differ only in case both reachable.
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < p->optionNames.size(); ++k) {
                const bool same = pass == 0 ? p->optionNames[k] == text : Normalised(p->optionNames[k]) == Normalised(text);
                if (same) {
                    setting->value = p->optionValues[k];
                    return true;
                }
            }
        }
        // A number is tried as a position only after the names, so an option whose name is a
        // number wins over the option at that position. The stored value is the option's own,
        // which may differ from the position typed.
        int k = -1;
        if (ParseInt(text, &k) && k >= 0 && static_cast<std::size_t>(k) < p->optionValues.size()) {
            setting->value = p->optionValues[static_cast<std::size_t>(k)];
            return true;
        }
        *error = "unknown option '" + text + "' for " + p->name;
        // Suggests an option at most 2 edits away, a tighter limit than the one for parameter
        // names.
        std::size_t best = 3;
        const std::string* closest = nullptr;
        for (const std::string& option : p->optionNames) {
            const std::size_t d = EditDistance(Normalised(option), Normalised(text));
            if (d < best) {
                best = d;
                closest = &option;
            }
        }
        if (closest) {
            *error += " (did you mean \"" + *closest + "\"?)";
        }
        *error += "; its options are " + OptionList(*p);
        return false;
    }
    if (IsBooleanKind(p->type)) {
        // Folding makes "On" and "TRUE" acceptable as well.
        const std::string t = Normalised(text);
        if (t == "1" || t == "true" || t == "on" || t == "yes") {
            setting->value = 1.0f;
            return true;
        }
        if (t == "0" || t == "false" || t == "off" || t == "no") {
            setting->value = 0.0f;
            return true;
        }
        *error = "bad value '" + text + "' for " + p->name + ": expected on or off (1 or 0)";
        return false;
    }
    double v = 0.0;
    if (!ParseDouble(text, &v)) {
        *error = "bad value '" + text + "' for " + p->name + ": expected a number from " + FormatNumber(p->min) +
                 " to " + FormatNumber(p->max);
        return false;
    }
    // Compared as floats, the precision the plugin receives, so that typing
    // a bound as written is never outside it.
    const float f = static_cast<float>(v);
    // Written as a negated range test so that NaN is refused: both comparisons are false for it,
    // whereas testing for below or above would let it through.
    if (!(f >= p->min && f <= p->max)) {
        *error = "value " + text + " for " + p->name + " is outside its range " + FormatNumber(p->min) + " to " +
                 FormatNumber(p->max);
        return false;
    }
    setting->value = f;
    return true;
}

std::string DescribeParameters(const std::vector<ParameterInfo>& parameters)
{
    // Starts at the length of the heading "name", so the column is never narrower than its title.
    std::size_t nameWidth = 4;
    for (const ParameterInfo& p : parameters) {
        nameWidth = std::max(nameWidth, p.name.size());
    }
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%5s  %-*s  %-8s  %-17s  %s\n", "index", static_cast<int>(nameWidth), "name", "type",
                  "range", "default");
    out += line;
    for (const ParameterInfo& p : parameters) {
        std::string range;
        std::string def = FormatNumber(p.defaultValue);
        if (p.type == ffgl::kTypeOption) {
            range = std::to_string(p.optionNames.size()) + " options";
            // Adds the name of the default option, found by the value sent rather than by
            // position. If no option has that value, the bare number stands alone.
            for (std::size_t k = 0; k < p.optionValues.size(); ++k) {
                if (p.optionValues[k] == p.defaultValue) {
                    def += " (\"" + p.optionNames[k] + "\")";
                    break;
                }
            }
        } else if (IsBooleanKind(p.type)) {
            range = "off/on";
        } else if (!IsTextKind(p.type)) {
            range = FormatNumber(p.min) + " to " + FormatNumber(p.max);
        }
        std::snprintf(line, sizeof line, "%5u  %-*s  %-8s  %-17s  %s\n", static_cast<unsigned>(p.index),
                      static_cast<int>(nameWidth), p.name.c_str(), TypeName(p.type).c_str(), range.c_str(), def.c_str());
        out += line;
        if (p.type == ffgl::kTypeOption) {
            // The indent is 5 for the index, two gaps of 2 and the name column, which puts the
            // options line under the type column.
            out += std::string(9 + nameWidth, ' ') + "options: " + OptionList(p) + "\n";
        }
    }
    return out;
}

std::string DisplayName(const std::string& name)
{
    std::string out = name;
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

// An option value that matches none of the options falls through to the plain number instead of
// failing.
std::string ValueText(const ParameterInfo& parameter, float value)
{
    if (parameter.type == ffgl::kTypeOption) {
        for (std::size_t k = 0; k < parameter.optionValues.size(); ++k) {
            if (parameter.optionValues[k] == value) {
                return parameter.optionNames[k];
            }
        }
    }
    if (IsBooleanKind(parameter.type)) {
        return value != 0.0f ? "on" : "off";
    }
    return FormatNumber(value);
}

namespace {

// A cell that cannot break the table: pipes escaped, line breaks as spaces.
std::string MarkdownCell(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '|') {
            out += "\\|";
        } else {
            out += (c == '\n' || c == '\r') ? ' ' : c;
        }
    }
    return out;
}

} // namespace

// Cells are escaped after they are assembled, so a pipe inside an option name cannot start a new
// column.
std::string ParameterTableMarkdown(const std::vector<ParameterInfo>& parameters)
{
    std::string out = "| Parameter | Range or options | Default |\n|---|---|---|\n";
    for (const ParameterInfo& p : parameters) {
        std::string range;
        if (p.type == ffgl::kTypeOption) {
            for (std::size_t k = 0; k < p.optionNames.size(); ++k) {
                range += (k ? ", " : "") + p.optionNames[k];
            }
        } else if (IsBooleanKind(p.type)) {
            range = "off, on";
        } else if (IsTextKind(p.type)) {
            range = TypeName(p.type);
        } else {
            range = FormatNumber(p.min) + " to " + FormatNumber(p.max);
        }
        // Text parameters get an empty default cell, since their default is not shown as a number.
        out += "| " + MarkdownCell(DisplayName(p.name)) + " | " + MarkdownCell(range) + " | " +
               MarkdownCell(IsTextKind(p.type) ? std::string() : ValueText(p, p.defaultValue)) + " |\n";
    }
    return out;
}

} // namespace ffglrender
