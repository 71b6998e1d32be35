/*
 * Turns a frame number into one parameter change without any random state, so a session can be
 * repeated exactly. Read has to succeed first: it fills the parameter list and sizes the
 * last-value and visit-count lists to match, position by position. Step then picks a parameter and
 * its value, keeps the value and counts the options and range ends it reaches, which
 * CoverageReport prints.
 */
#include "soak/ParameterWalk.h"

#include "host/PluginHost.h"

#include <cstdint>
#include <cstdio>

namespace qgsoak {

namespace {

// A fixed scramble of (parameter, visit): varied values, the same every run.
std::uint64_t Scramble(std::uint64_t x)
{
    // The added constant keeps 0 from scrambling to 0. Each step can be undone, so different
    // inputs never give the same result.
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
    parameters_.clear();
    if (!ffglrender::ReadParameters(host, &parameters_, error)) {
        return false;
    }
    // Step takes remainders by the parameter count and by the size of an option list, so neither
    // may be empty.
    if (parameters_.empty()) {
        *error = "the plugin has no parameters to walk";
        return false;
    }
    for (const WalkParameter& p : parameters_) {
        if (p.type == ffgl::kTypeOption && p.optionValues.empty()) {
            *error = "the plugin answers no options for " + p.name;
            return false;
        }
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
    // With 5 parameters, frame 13 is position 3 on visit 2. A parameter that takes no number still
    // uses up its frame.
    const std::size_t which = static_cast<std::size_t>(frame % static_cast<long long>(count));
    const long long visit = frame / static_cast<long long>(count);
    const WalkParameter& p = parameters_[which];
    if (TakesNoNumber(p.type))
        return false;
    // The visit sits above the low 16 bits, so each pair has its own input for up to 65536
    // parameters.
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
        // The low three bits are zero here, so bit 3 is the first one free to pick the end.
        v = (roll & 8) != 0 ? p.max : p.min; // the ends of the range, now and then
        ++edgeVisits_[which];
    } else {
        // A float holds 24 bits exactly, so unit runs from 0 to 1 with both ends possible.
        const float unit = static_cast<float>((roll >> 40) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
        v = p.min + (p.max - p.min) * unit;
    }
    // Kept by position in the list, not by p.index, to stay in step with Parameters.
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
