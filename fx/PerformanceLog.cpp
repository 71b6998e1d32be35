/*
 * Decides whether the performance log is on, times the frames of an instance and appends a line
 * per window. PerfLogSwitch finds the switch and the folder for the whole process; each
 * PerformanceLog asks it at its own interval. StartTimedFrame collects finished GPU results and
 * stamps the frame's start, and EndTimedFrame stamps the end, adds the CPU time and, once the
 * window is over, writes the averages and starts a new one. GPU times arrive some frames late
 * through a ring of timestamp pairs.
 */
#include "fx/PerformanceLog.h"

#include "ffgl/PluginDescription.h"
#include "gl/ReleaseNames.h"
#include "platform/DiagnosticSwitch.h"
#include "platform/DocumentsFolder.h"
#include "platform/FileAccess.h"
#include "platform/LocalTime.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fx {
namespace {

constexpr char kSwitchEntry[] = "perf_on";
constexpr char kLogFile[] = "perf.log";
// The same 16 as in the format's %-16s and in the header's char[17]; the three must change
// together.
constexpr int kNameColumn = 16;
// A check scheduled further ahead than this means the clock went back.
constexpr double kClockWentBack = 10.0;

PerfLogSwitch processPerfLogSwitch;

// sep + "QarFX" + sep, or sep + "Documents" + sep + "QarFX" + sep.
std::string DiagnosticsFolderUnder(const std::string& base, bool withDocuments)
{
    std::string folder = base;
    folder += platform::kPathSeparator;
    if (withDocuments) {
        folder += "Documents";
        folder += platform::kPathSeparator;
    }
    folder += "QarFX";
    folder += platform::kPathSeparator;
    return folder;
}

} // namespace

double SteadySeconds()
{
    return static_cast<double>(platform::SteadyNanoseconds()) / 1e9;
}

PerfLogSwitch& ProcessPerfLogSwitch()
{
    return processPerfLogSwitch;
}

// switchEntries_ is rebuilt along with folders_, because CheckIfDue uses one index for both. The
// documents folder is asked for once, even if the answer was empty.
const std::vector<std::string>& PerfLogSwitch::CandidateFolders()
{
    if (!folders_.empty()) {
        return folders_;
    }
    if (!documentsLooked_) {
        documentsLooked_ = true;
        documents_ = platform::DocumentsFolder();
    }
    if (!documents_.empty()) {
        folders_.push_back(DiagnosticsFolderUnder(documents_, false));
    }
    for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
        if (const char* value = std::getenv(name)) {
            folders_.push_back(DiagnosticsFolderUnder(value, true));
        }
    }
    switchEntries_.clear();
    for (const std::string& folder : folders_) {
        switchEntries_.push_back(folder + kSwitchEntry);
    }
    return folders_;
}

void PerfLogSwitch::CheckIfDue(double now)
{
    // With the next check at 103, a time of 101 is 2 s early and returns; a time of 50 is 53 s
    // early, which only a clock set back explains, so the check runs.
    if (now < nextGlobalCheck_ && nextGlobalCheck_ - now <= kClockWentBack) {
        return;
    }
    nextGlobalCheck_ = now + kPerfSwitchInterval;
    logOn_ = platform::DiagnosticSwitchOn("FX_PERF");
    logFolder_.clear();
    const std::vector<std::string>& folders = CandidateFolders();
    bool found = false;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (platform::PathEntryExists(switchEntries_[i])) {
            logOn_ = true;
            logFolder_ = folders[i];
            found = true;
            break;
        }
    }
    // Switched on by the environment alone, the log goes to the first candidate; a folder holding
    // the entry takes precedence over that.
    if (logOn_ && !found && !folders.empty()) {
        logFolder_ = folders.front();
    }
}

std::size_t FormatPerfLogLine(const PerfLogLine& line, char* out, std::size_t size)
{
    char name[kNameColumn + 1] = {};
    if (line.name != nullptr) {
        std::size_t length = 0;
        // Stops at 16 characters, so a longer name is cut and its remainder is never read.
        while (length < kNameColumn && line.name[length] != '\0') {
            ++length;
        }
        std::memcpy(name, line.name, length);
    }
    const int written =
        std::snprintf(out, size,
                      "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max %5.2f)\n",
                      line.localTime, name, line.width, line.height, static_cast<double>(line.renderScale) * 100.0,
                      line.fps, line.gpuAverage, line.gpuMax, line.cpuAverage, line.cpuMax);
    // snprintf returns the length the whole line would need, so a value of size or more means the
    // text was cut.
    if (written < 0 || static_cast<std::size_t>(written) >= size) {
        return 0;
    }
    return static_cast<std::size_t>(written);
}

void PluginNameForLog(char (&name)[kNameColumn + 1])
{
    const char* field = ffgl::GlobalPluginDescription().info.PluginName;
    // A name that fills all 16 characters has no zero in the field; the search then stops at the
    // field's end and the terminator goes to name[16].
    const char* end = std::find(field, field + kNameColumn, '\0');
    std::copy(field, end, name);
    name[end - field] = '\0';
}

void PerformanceLog::StartTimedFrame(PerfLogSwitch& logSwitch, double now)
{
    // Between checks an active log goes straight on to timing. An inactive one gets here only when
    // a check is due, and leaves below if the switch is still off.
    if (now >= nextCheck_) {
        nextCheck_ = now + kPerfSwitchInterval;
        logSwitch.CheckIfDue(now);
        // In place: the strings keep their storage across switch changes.
        if (folder_ != logSwitch.LogFolder() || logPath_.empty()) {
            folder_.assign(logSwitch.LogFolder());
            logPath_.assign(folder_).append(kLogFile);
        }
        if (!logSwitch.LogOn()) {
            active_ = false;
            return;
        }
        if (!active_) {
            // Frames from before the log was switched off must not count in the new window.
            StartWindow(now);
            active_ = true;
        }
    }

    frameStart_ = now;
    if (!queriesCreated_) {
        glGenQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
        queriesCreated_ = true;
        pending_.fill(false);
        slot_ = 0;
    }
    // Collected before the slot is tested, since this may free the very slot the frame needs. A
    // slot still pending keeps its old start stamp, or its pair would mix two frames.
    CollectGpuResults();
    if (!pending_[static_cast<std::size_t>(slot_)]) {
        glQueryCounter(queries_[static_cast<std::size_t>(2 * slot_)], GL_TIMESTAMP);
    }
}

// Only results the GPU already has: the frame never waits.
void PerformanceLog::CollectGpuResults()
{
    for (std::size_t i = 0; i < kPerfRingSlots; ++i) {
        if (!pending_[i]) {
            continue;
        }
        GLuint available = 0;
        // Asking for the end stamp is enough: the start was issued before it.
        glGetQueryObjectuiv(queries_[2 * i + 1], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0) {
            continue;
        }
        GLuint64 start = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(queries_[2 * i], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(queries_[2 * i + 1], GL_QUERY_RESULT, &end);
        pending_[i] = false;
        // The stamps are unsigned, so an end before its start would wrap to a huge time; such a
        // pair is dropped.
        if (start < end) {
            const double ms = static_cast<double>(end - start) / 1e6;
            gpuSum_ += ms;
            gpuMax_ = std::max(gpuMax_, ms);
            ++gpuSamples_;
        }
    }
}

void PerformanceLog::EndTimedFrame(PerfLogSwitch& logSwitch, std::int32_t width, std::int32_t height,
                                   float renderScale)
{
    const double now = logSwitch.Now();
    const std::size_t slot = static_cast<std::size_t>(slot_);
    // A slot still pending means the GPU is four frames behind; this frame
    // goes untimed on the GPU.
    if (queriesCreated_ && !pending_[slot]) {
        // Results are collected only at a frame's start, so this test agrees with the one made
        // there and the end stamp always joins its own start. The slots run 0, 1, 2, 3, 0; when
        // one is pending the index stays on it.
        glQueryCounter(queries_[2 * slot + 1], GL_TIMESTAMP);
        pending_[slot] = true;
        slot_ = (slot_ + 1) % kPerfRingSlots;
    }
    const double cpuMs = (now - frameStart_) * 1000.0;
    ++frames_;
    cpuSum_ += cpuMs;
    cpuMax_ = std::max(cpuMax_, cpuMs);
    if (now < nextLog_) {
        return;
    }
    WriteLine(now, width, height, renderScale);
    StartWindow(now);
}

void PerformanceLog::StartWindow(double now)
{
    // Pending pairs are left alone: a result counts in the window in which it is collected, not
    // the one in which its frame was drawn.
    frames_ = 0;
    gpuSamples_ = 0;
    nextLog_ = now + kPerfLogInterval;
    windowStart_ = now;
    cpuSum_ = 0.0;
    cpuMax_ = 0.0;
    gpuSum_ = 0.0;
    gpuMax_ = 0.0;
}

void PerformanceLog::WriteLine(double now, std::int32_t width, std::int32_t height, float renderScale) const
{
    // The floor of 1 ms keeps the division finite. 300 frames in 5 s give 60.0 fps.
    const double elapsed = std::max(now - windowStart_, 0.001);
    char localTime[32];
    platform::FormatLocalTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S", localTime, sizeof localTime);
    char name[kNameColumn + 1];
    PluginNameForLog(name);

    PerfLogLine line;
    line.localTime = localTime;
    line.name = name;
    line.width = width;
    line.height = height;
    line.renderScale = renderScale;
    line.fps = frames_ / elapsed;
    // With no GPU result in the window the average prints as -1.00, which no measured time can be.
    line.gpuAverage = gpuSamples_ > 0 ? gpuSum_ / gpuSamples_ : -1.0;
    line.gpuMax = gpuMax_;
    line.cpuAverage = cpuSum_ / std::max(frames_, 1);
    line.cpuMax = cpuMax_;
    char text[256];
    const std::size_t length = FormatPerfLogLine(line, text, sizeof text);

    // A failed open loses this line only, as the caller starts a new window either way. Closing
    // the file after each line leaves no handle open between windows.
    std::FILE* file = platform::OpenForAppend(logPath_);
    if (file == nullptr) {
        return;
    }
    std::fwrite(text, 1, length, file);
    std::fclose(file);
}

void PerformanceLog::Release()
{
    gl::ReleaseNames(glDeleteQueries, queries_.data(), static_cast<GLsizei>(queries_.size()));
    // The next timed frame then makes new queries; the log stays active and the window's sums are
    // kept.
    queriesCreated_ = false;
    pending_.fill(false);
    slot_ = 0;
}

} // namespace fx
