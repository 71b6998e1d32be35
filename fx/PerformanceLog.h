// The performance log: per instance, frame rate, GPU time of the whole frame
// and CPU time in Render, one line every five seconds appended to
// "perf.log" in a diagnostics folder. On while FX_PERF is set to anything but
// "0" or an empty value, or an entry named "perf_on" exists in one of the
// candidate folders; the switch is looked at again every three seconds, so it
// can change while the host runs.
#pragma once

#include "platform/Gl.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fx {

// Seconds on a monotonic clock.
using MonotonicClock = double (*)();

// The steady clock in nanoseconds over 1e9.
double SteadySeconds();

inline constexpr double kPerfSwitchInterval = 3.0;
inline constexpr double kPerfLogInterval = 5.0;
inline constexpr int kPerfRingSlots = 4;

// The switch and the candidate folders, shared by every instance of the
// process; the environment and the file system are looked at no more than
// once every three seconds.
class PerfLogSwitch {
public:
    explicit PerfLogSwitch(MonotonicClock clock = SteadySeconds) : clock_(clock) {}

    double Now() const { return clock_(); }

    // Checks the switch when its interval has passed or the clock went back.
    void CheckIfDue(double now);

    bool LogOn() const { return logOn_; }
    // Ends in a separator; empty when the log goes to the current directory.
    const std::string& LogFolder() const { return logFolder_; }

    // Documents folder + "QarFX", then "Documents/QarFX" under OneDrive,
    // USERPROFILE and PUBLIC, each only when its source exists. Built on
    // first use and again only while it is still empty.
    const std::vector<std::string>& CandidateFolders();

private:
    MonotonicClock clock_;
    bool documentsLooked_ = false;
    std::string documents_;
    std::vector<std::string> folders_;
    // Each folder + "perf_on", made with the list so a check allocates nothing.
    std::vector<std::string> switchEntries_;
    bool logOn_ = false;
    std::string logFolder_;
    double nextGlobalCheck_ = 0.0;
};

// The process's switch, on the steady clock.
PerfLogSwitch& ProcessPerfLogSwitch();

// One log line's values.
struct PerfLogLine {
    const char* localTime = "";
    const char* name = "";
    std::int32_t width = 0;
    std::int32_t height = 0;
    float renderScale = 1.0f;
    double fps = 0.0;
    double gpuAverage = -1.0;
    double gpuMax = 0.0;
    double cpuAverage = 0.0;
    double cpuMax = 0.0;
};

// The line with its newline into out; the name column is cut to 16
// characters. Returns the length, or 0 when it does not fit.
std::size_t FormatPerfLogLine(const PerfLogLine& line, char* out, std::size_t size);

// The name column of the log: the plugin description's 16-character name
// field up to its first zero, into name.
void PluginNameForLog(char (&name)[17]);

// One instance's log state, held by the framework object.
class PerformanceLog {
public:
    // Right after Render has read the GL viewport. Costs a clock read and a
    // comparison while the log is off.
    void FrameStart(PerfLogSwitch& logSwitch)
    {
        const double now = logSwitch.Now();
        if (now < nextCheck_ && !active_) {
            return;
        }
        StartTimedFrame(logSwitch, now);
    }

    // Last call of every drawn frame, with the viewport size and render scale.
    void FrameEnd(PerfLogSwitch& logSwitch, std::int32_t width, std::int32_t height, float renderScale)
    {
        if (active_) {
            EndTimedFrame(logSwitch, width, height, renderScale);
        }
    }

    // Deletes the timestamp queries and forgets what was pending; GL current.
    void Release();

    bool Active() const { return active_; }
    const std::string& Folder() const { return folder_; }
    std::int32_t Frames() const { return frames_; }
    std::int32_t GpuSamples() const { return gpuSamples_; }
    double GpuSum() const { return gpuSum_; }
    bool Pending(int slot) const { return pending_[static_cast<std::size_t>(slot)]; }
    std::int32_t Slot() const { return slot_; }

private:
    void StartTimedFrame(PerfLogSwitch& logSwitch, double now);
    void EndTimedFrame(PerfLogSwitch& logSwitch, std::int32_t width, std::int32_t height, float renderScale);
    void StartWindow(double now);
    void CollectGpuResults();
    void WriteLine(double now, std::int32_t width, std::int32_t height, float renderScale) const;

    bool active_ = false;
    double nextCheck_ = 0.0;
    std::string folder_;
    // folder_ + "perf.log", remade only when the folder changes.
    std::string logPath_;
    bool queriesCreated_ = false;
    // Pair i is (start, end) = names 2i and 2i + 1.
    std::array<GLuint, 2 * kPerfRingSlots> queries_{};
    std::array<bool, kPerfRingSlots> pending_{};
    std::int32_t slot_ = 0;
    double frameStart_ = 0.0;
    double nextLog_ = 0.0;
    double windowStart_ = 0.0;
    double cpuSum_ = 0.0;
    double cpuMax_ = 0.0;
    double gpuSum_ = 0.0;
    double gpuMax_ = 0.0;
    std::int32_t frames_ = 0;
    std::int32_t gpuSamples_ = 0;
};

} // namespace fx
