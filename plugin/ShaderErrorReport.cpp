/*
 * Turns a driver's compile or link log into a report that names the program's own parts.
 * NameSourceParts splits the log into lines and NameLine rewrites those that start with a location
 * the namer knows. ReportShaderError sends the result to standard output and to the failure
 * report.
 */
#include "plugin/ShaderErrorReport.h"

#include "ffgl/FailureReport.h"

#include <cstdio>
#include <cstring>

namespace ffglqs {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits at pos: their value into *value (saturated), the position after them.
std::size_t ReadNumber(const std::string& line, std::size_t pos, int* value)
{
    long long n = 0;
    while (pos < line.size() && IsDigit(line[pos])) {
        n = n * 10 + (line[pos] - '0');
        // Capping after each digit keeps n * 10 + 9 far inside long long and the result inside
        // int, however many digits the log holds.
        if (n > 1000000000)
            n = 1000000000;
        ++pos;
    }
    *value = static_cast<int>(n);
    return pos;
}

// One log line with its leading location named, or unchanged.
std::string NameLine(const std::string& line, SourceNamer namer)
{
    std::size_t pos = 0;
    for (const char* tag : {"ERROR: ", "WARNING: "}) {
        if (line.compare(0, std::strlen(tag), tag) == 0)
            pos = std::strlen(tag);
    }
    if (pos >= line.size() || !IsDigit(line[pos]))
        return line;
    int source = 0;
    int lineNumber = 0;
    // Stays -1 when the line gives no column, and then none is printed.
    int column = -1;
    std::size_t at = ReadNumber(line, pos, &source);
    if (at < line.size() && line[at] == ':' && at + 1 < line.size() && IsDigit(line[at + 1])) {
        // "3:2(5)" or "3:2"
        at = ReadNumber(line, at + 1, &lineNumber);
        if (at < line.size() && line[at] == '(' && at + 1 < line.size() && IsDigit(line[at + 1])) {
            const std::size_t close = ReadNumber(line, at + 1, &column);
            if (close >= line.size() || line[close] != ')')
                return line;
            at = close + 1;
        }
    } else if (at < line.size() && line[at] == '(' && at + 1 < line.size() && IsDigit(line[at + 1])) {
        // "3(2)"
        const std::size_t close = ReadNumber(line, at + 1, &lineNumber);
        if (close >= line.size() || line[close] != ')')
            return line;
        at = close + 1;
    } else {
        return line;
    }
    const PartLine where = namer(source, lineNumber);
    if (where.part == nullptr)
        return line;
    std::string named = line.substr(0, pos);
    named += where.part;
    named += ", line ";
    named += std::to_string(where.line);
    if (column >= 0) {
        named += ", column ";
        named += std::to_string(column);
    }
    // The separator the driver wrote (" : " or ": ") is kept.
    named.append(line, at, std::string::npos);
    return named;
}

} // namespace

std::string NameSourceParts(const std::string& log, SourceNamer namer)
{
    if (namer == nullptr)
        return log;
    std::string named;
    named.reserve(log.size() + 64);
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        const bool lineFeed = end != std::string::npos;
        if (!lineFeed)
            end = log.size();
        named += NameLine(log.substr(start, end - start), namer);
        if (lineFeed)
            named += '\n';
        // Steps over the line feed. After a last line without one, start becomes log.size() + 1,
        // which also ends the loop.
        start = end + 1;
    }
    return named;
}

void ReportShaderError(const char* label, const char* stagePrefix, const std::string& driverLog, SourceNamer namer)
{
    const std::string log = NameSourceParts(driverLog, namer);
    std::fputs(stagePrefix, stdout);
    std::fputs(log.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // The stage's words lead, as on standard output; the program's label
    // follows the driver's log.
    const bool logEndsLine = !log.empty() && log.back() == '\n';
    ffgl::ReportFailure("%s%s%s(%s)", stagePrefix, log.c_str(), logEndsLine ? "" : " ", label);
}

} // namespace ffglqs
