// A plugin's parameters as the host queries show them (names, types, ranges,
// defaults, options), and the translation of "Name=value" from the command
// line into a parameter index and the float the plugin is sent.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <string>
#include <vector>

namespace ffglhost {
class PluginHost;
}

namespace ffglrender {

struct ParameterInfo {
    FFUInt32 index = 0;
    std::string name;
    FFUInt32 type = ffgl::kTypeStandard;
    float defaultValue = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    std::vector<std::string> optionNames; // option parameters only
    std::vector<float> optionValues;      // what the plugin is sent for each option
};

struct ParameterSetting {
    FFUInt32 index = 0;
    float value = 0.0f;
};

// Reads every parameter through codes 4, 5, 6, 15, 31, 35, 36 and 41; the
// plugin must have been initialised. Fails when a query the list needs fails.
bool ReadParameters(const ffglhost::PluginHost& host, std::vector<ParameterInfo>* parameters, std::string* error);

// "Dot_Size=14", "Material=Sparks", "Material=9": finds the parameter (by
// exact name, else by the same name ignoring case, spaces for underscores)
// and checks the value against its range or options. The error names the
// parameter or the option that is wrong and what would be right.
bool ResolveAssignment(const std::vector<ParameterInfo>& parameters, const std::string& assignment,
                       ParameterSetting* setting, std::string* error);

// The "Name=value" text that ResolveAssignment turns back into exactly this
// value: the option's name, on or off, or a number with as many digits as
// the float needs.
std::string AssignmentText(const ParameterInfo& parameter, float value);

// The table --list prints.
std::string DescribeParameters(const std::vector<ParameterInfo>& parameters);

// The name a performer reads: underscores shown as spaces ("Dot Size").
std::string DisplayName(const std::string& name);

// The markdown table --list-markdown prints, for people rather than scripts:
// display name, range or options, default.
std::string ParameterTableMarkdown(const std::vector<ParameterInfo>& parameters);

// The value as a performer reads it: the option's name, off or on, or the
// compact number.
std::string ValueText(const ParameterInfo& parameter, float value);

std::string TypeName(FFUInt32 type);

// Buffer, file and text parameters, which take no number.
bool IsTextKind(FFUInt32 type);
// Boolean and event parameters: off or on.
bool IsBooleanKind(FFUInt32 type);

// Compact float text: 9, 0.92, 0.35.
std::string FormatNumber(float value);

// The shortest text that reads back as the same float: 9, 0.92, 14.234568.
std::string ExactNumber(float value);

} // namespace ffglrender
