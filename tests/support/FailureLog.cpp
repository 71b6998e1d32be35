/*
 * Keeps log messages from the plugin code in one process-wide list, in arrival order. Record fills
 * it as the installed callback, and the readers share its mutex, so reports may come from other
 * threads.
 */
#include "support/FailureLog.h"

#include "ffgl/FailureReport.h"

#include <mutex>

namespace qgtest {
namespace {

std::mutex gMutex;
std::vector<std::string> gReports;

void Record(const char* message)
{
    // A null message still adds an empty report.
    std::string line = message != nullptr ? message : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::lock_guard<std::mutex> lock(gMutex);
    gReports.push_back(std::move(line));
}

} // namespace

void InstallFailureLog()
{
    ffgl::SetHostLog(&Record);
}

std::vector<std::string> FailureReports()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gReports;
}

int CountReportsContaining(const std::string& text, std::size_t from)
{
    std::lock_guard<std::mutex> lock(gMutex);
    int count = 0;
    for (std::size_t i = from; i < gReports.size(); ++i)
        count += gReports[i].find(text) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace qgtest
