// The plugin's parameters as a host reads them (codes 4, 5, 15, 6, 41, 31,
// 36) and a walk through them: one parameter changed per frame, in turn, to
// a value that differs from visit to visit but is the same in every run.
#pragma once

#include "ffgl/FFGLTypes.h"
#include "host/render/ParameterCatalog.h"

#include <string>
#include <vector>

namespace ffglhost {
class PluginHost;
}

namespace qgsoak {

// What the walk knows of a parameter: the host's reading of it.
using WalkParameter = ffglrender::ParameterInfo;

class ParameterWalk {
public:
    // Reads every parameter of the initialised plugin; false and a reason
    // when a query the walk needs is not answered.
    bool Read(const ffglhost::PluginHost& host, std::string* error);

    // The parameter changed at this frame and the value it gets; false for a
    // parameter that takes no number (text, file, buffer), which is skipped.
    bool Step(long long frame, FFUInt32* index, float* value);

    // What each parameter was last given (its default before any step), for
    // sending the whole set to a new instance.
    const std::vector<float>& Current() const { return current_; }
    const std::vector<WalkParameter>& Parameters() const { return parameters_; }

    // Every value the walk has sent so far, counted per parameter and option,
    // so a report can show that each option was reached.
    std::string CoverageReport() const;

private:
    std::vector<WalkParameter> parameters_;
    std::vector<float> current_;
    std::vector<std::vector<long long>> optionVisits_; // per parameter, per option
    std::vector<long long> edgeVisits_;                // ranged: visits at min or max
};

} // namespace qgsoak
