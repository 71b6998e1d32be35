// The per-stage GPU times a plugin prints to its error output when asked to
// ("passes ms: stab 0.120 fields 1.500 ... debris 0.000"), read back as
// named numbers for the bar chart. Stage names come from the line itself.
#pragma once

#include <string>
#include <vector>

namespace ffglpreview {

struct StageTime {
    std::string stage;
    double milliseconds = 0.0;
};

// The stages of one report line, in order; false for any other line or a
// line that breaks off (a name without its number).
bool ParsePassTimesLine(const std::string& line, std::vector<StageTime>* stages);

} // namespace ffglpreview
