/*
 * Turns a plugin's answers into text lines and finds where two such reports part. DescribePlugin
 * covers the plugin as a whole and DescribeInstance a single instance; both only append, so their
 * lines can be collected in one list. FirstDifference matches lines by position, so both reports
 * must be built by the same calls in the same order.
 */
#include "host/wintest/PluginReport.h"

#include <cstdio>

namespace crosscheck {

namespace {

// Nine significant digits give every float back exactly.
std::string FloatText(float value)
{
    // The longest results, such as -1.17549435e-38, take 15 characters, so 32 leave room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Quoted(const char* text)
{
    // Null gets a mark without quotes, so a missing text differs from an empty one, which shows as
    // ''. The test also keeps null out of the std::string constructor.
    return text ? "'" + std::string(text) + "'" : std::string("<none>");
}

} // namespace

void DescribePlugin(const ffglhost::PluginHost& host, std::vector<std::string>* lines)
{
    const PluginInfoStruct* info = host.Info();
    // Without this record the report ends at once, while a missing extended record further down
    // adds its error line and lets the rest go on.
    if (!info) {
        lines->push_back("error: code 0 answered no plugin-info record");
        return;
    }
    lines->push_back("info: id '" + ffglhost::PluginIdText(*info) + "' name '" + ffglhost::PluginNameText(*info) +
                     "' api " + std::to_string(info->APIMajorVersion) + "." + std::to_string(info->APIMinorVersion) +
                     " type " + std::to_string(info->PluginType));

    const auto* extended = static_cast<const PluginExtendedInfoStruct*>(host.GetExtendedInfo().Pointer());
    if (!extended) {
        lines->push_back("error: code 13 answered no extended-info record");
    } else {
        lines->push_back("extended: version " + std::to_string(extended->PluginMajorVersion) + "." +
                         std::to_string(extended->PluginMinorVersion) + " description " +
                         Quoted(extended->Description) + " about " + Quoted(extended->About) + " data size " +
                         std::to_string(extended->FreeFrameExtendedDataSize));
    }

    for (FFUInt32 capability : {ffgl::kCapSetTime, ffgl::kCapMinimumInputFrames, ffgl::kCapMaximumInputFrames,
                                ffgl::kCapTopLeftTextureOrientation}) {
        lines->push_back("capability " + std::to_string(capability) + ": " +
                         std::to_string(host.Capability(capability).Value()));
    }

    const ffglhost::PluginAnswer count = host.ParameterCount();
    // A failed answer holds no count to loop over, so the parameter table is left out.
    if (count.Failed()) {
        lines->push_back("error: code 4 failed");
        return;
    }
    lines->push_back("parameters: " + std::to_string(count.Value()));
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        // Each parameter gets a single line, so a mismatch found later names the parameter by its
        // index.
        std::string line = "parameter " + std::to_string(i) + ": " + Quoted(host.ParameterName(i).Text());
        line += " type " + std::to_string(host.ParameterType(i).Value());
        line += " default " + FloatText(host.ParameterDefault(i).Float());
        RangeStruct range{};
        if (host.Range(i, &range).Succeeded())
            line += " range " + FloatText(range.min) + ".." + FloatText(range.max);
        else
            line += " range <failed>";
        // Only option parameters are asked for their elements. Two options named Off and On with
        // values 0 and 1 add " options ['Off' 0] ['On' 1]".
        if (host.ParameterType(i).Value() == ffgl::kTypeOption) {
            const FFUInt32 options = host.OptionCount(i).Value();
            line += " options";
            for (FFUInt32 o = 0; o < options; ++o)
                line += " [" + Quoted(host.OptionName(i, o).Text()) + " " + FloatText(host.OptionValue(i, o).Float()) + "]";
        }
        lines->push_back(line);
    }
}

void DescribeInstance(const ffglhost::PluginHost& host, void* instance, const std::string& label,
                      std::vector<std::string>* lines)
{
    const FFUInt32 count = host.ParameterCount().Value();
    for (FFUInt32 i = 0; i < count; ++i) {
        char displayName[64] = {};
        // A failed call is written as <failed> and the loop goes on, so one bad name does not hide
        // the parameters after it. The buffer is quoted only after success.
        const bool named = host.DisplayName(instance, i, displayName, sizeof displayName).Succeeded();
        // The label leads each line so that several instances can share one report and still be
        // told apart.
        lines->push_back(label + " parameter " + std::to_string(i) + ": display name " +
                         (named ? Quoted(displayName) : std::string("<failed>")) + " shows " +
                         Quoted(host.ParameterDisplay(instance, i).Text()) + " value " +
                         FloatText(host.GetParameter(instance, i).Float()));
    }
}

std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    // Only the lines both reports have are compared, which keeps the index inside the shorter one.
    const size_t common = expected.size() < actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i])
            return "line " + std::to_string(i + 1) + ":\n  expected: " + expected[i] + "\n  actual:   " + actual[i];
    }
    // Reached only when all common lines match, so one report is the start of the other: 12 lines
    // against 10 give "expected 12 lines, got 10".
    if (expected.size() != actual.size())
        return "expected " + std::to_string(expected.size()) + " lines, got " + std::to_string(actual.size());
    return "";
}

} // namespace crosscheck
