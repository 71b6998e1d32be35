/*
 * Finds the report marker in a line and reads the words after it as pairs of stage name and
 * milliseconds.
 */
#include "host/preview/PassTimes.h"

#include "host/render/CommandLine.h"

#include <sstream>

namespace ffglpreview {

namespace {

constexpr const char* kReportStart = "passes ms:";

} // namespace

bool ParsePassTimesLine(const std::string& line, std::vector<StageTime>* stages)
{
    // The marker may stand anywhere in the line, so text before it is skipped.
    const std::size_t start = line.find(kReportStart);
    if (start == std::string::npos) {
        return false;
    }
    std::istringstream words(line.substr(start + std::char_traits<char>::length(kReportStart)));
    std::vector<StageTime> found;
    std::string name;
    std::string number;
    while (words >> name) {
        StageTime stage;
        stage.stage = name;
        // "stab 0.120 fields" fails here at fields, and *stages keeps its old content.
        if (!(words >> number) || !ffglrender::ParseDouble(number, &stage.milliseconds)) {
            return false;
        }
        found.push_back(stage);
    }
    if (found.empty()) {
        return false;
    }
    *stages = std::move(found);
    return true;
}

} // namespace ffglpreview
