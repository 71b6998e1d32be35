#include "soak/ParameterWalk.h"

#include "host/PluginHost.h"

#include <cstdint>
#include <cstdio>

namespace qgsoak {

namespace {

// A fixed scramble of (parameter, visit): varied values, the same every run.
std::uint64_t Scramble(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool TakesNoNumber(FFUInt32 type)
{
    return type == ffgl::kTypeBuffer || type == ffgl::kTypeFile || type == ffgl::kTypeText;
}

} // namespace

bool ParameterWalk::Read(const ffglhost::PluginHost& host, std::string* error)
{
    const ffglhost::PluginAnswer count = host.ParameterCount();
    if (count.Failed() || count.Value() == 0 || count.Value() > 1000u) {
        *error = "the plugin does not answer a parameter count";
        return false;
    }
    for (FFUInt32 i = 0; i < count.Value(); ++i) {
        WalkParameter p;
        p.index = i;
        const char* name = host.ParameterName(i).Text();
        const ffglhost::PluginAnswer type = host.ParameterType(i);
        if (name == nullptr || type.Failed()) {
            *error = "the plugin does not answer the name or type of parameter " + std::to_string(i);
            return false;
        }
        p.name = name;
        p.type = type.Value();
        p.defaultValue = host.ParameterDefault(i).Float();
        RangeStruct range{0.0f, 1.0f};
        if (p.type == ffgl::kTypeStandard && host.Range(i, &range).Succeeded() && range.min <= range.max) {
            p.min = range.min;
            p.max = range.max;
        }
        if (p.type == ffgl::kTypeOption) {
            const ffglhost::PluginAnswer options = host.OptionCount(i);
            if (options.Failed() || options.Value() == 0 || options.Value() > 1000u) {
                *error = "the plugin does not answer the option count of " + p.name;
                return false;
            }
            for (FFUInt32 k = 0; k < options.Value(); ++k) {
                const ffglhost::PluginAnswer value = host.OptionValue(i, k);
                p.optionValues.push_back(value.Failed() ? static_cast<float>(k) : value.Float());
            }
        }
        parameters_.push_back(std::move(p));
    }
    current_.clear();
    for (const WalkParameter& p : parameters_)
        current_.push_back(p.defaultValue);
    optionVisits_.assign(parameters_.size(), {});
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        optionVisits_[i].assign(parameters_[i].optionValues.size(), 0);
    edgeVisits_.assign(parameters_.size(), 0);
    return true;
}

bool ParameterWalk::Step(long long frame, FFUInt32* index, float* value)
{
    const std::size_t count = parameters_.size();
    const std::size_t which = static_cast<std::size_t>(frame % static_cast<long long>(count));
    const long long visit = frame / static_cast<long long>(count);
    const WalkParameter& p = parameters_[which];
    if (TakesNoNumber(p.type))
        return false;
    const std::uint64_t roll = Scramble((static_cast<std::uint64_t>(visit) << 16) ^ which);
    float v = 0.0f;
    if (p.type == ffgl::kTypeOption) {
        const std::size_t option = static_cast<std::size_t>(roll % p.optionValues.size());
        v = p.optionValues[option];
        ++optionVisits_[which][option];
    } else if (p.type == ffgl::kTypeEvent) {
        v = (visit & 1) == 0 ? 1.0f : 0.0f; // pressed, then released
    } else if (p.type == ffgl::kTypeBoolean) {
        v = (roll & 1) != 0 ? 1.0f : 0.0f;
    } else if (roll % 8 == 0) {
        v = (roll & 8) != 0 ? p.max : p.min; // the ends of the range, now and then
        ++edgeVisits_[which];
    } else {
        const float unit = static_cast<float>((roll >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
        v = p.min + (p.max - p.min) * unit;
    }
    current_[which] = v;
    *index = p.index;
    *value = v;
    return true;
}

std::string ParameterWalk::CoverageReport() const
{
    std::string text;
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const WalkParameter& p = parameters_[i];
        char line[256];
        if (p.type == ffgl::kTypeOption) {
            std::string visits;
            for (long long n : optionVisits_[i])
                visits += (visits.empty() ? "" : " ") + std::to_string(n);
            std::snprintf(line, sizeof line, "  %-14s options reached: %s\n", p.name.c_str(), visits.c_str());
        } else if (p.type == ffgl::kTypeStandard) {
            std::snprintf(line, sizeof line, "  %-14s %g..%g, ends reached %lld times\n", p.name.c_str(),
                          static_cast<double>(p.min), static_cast<double>(p.max), edgeVisits_[i]);
        } else {
            std::snprintf(line, sizeof line, "  %-14s type %u, on and off\n", p.name.c_str(), p.type);
        }
        text += line;
    }
    return text;
}

} // namespace qgsoak
