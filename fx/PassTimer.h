// GPU time of each of the eight frame stages, averaged over 30 Render calls
// and printed to the standard error stream. Switched on for the whole process
// by FX_PASS_TIMES (any value but "0" or empty) when the library is loaded;
// meant for short measurement runs, since every report waits for the GPU.
#pragma once

#include "platform/Gl.h"
#include "platform/GlContextIdentity.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace fx {

inline constexpr int kStageCount = 8;
inline constexpr std::int32_t kPassTimeReportInterval = 30;

class PassTimer {
public:
    // out receives the report lines.
    PassTimer(bool on, std::FILE* out) : on_(on), out_(out) {}
    // Makes no GL call: the queries are left to their contexts.
    ~PassTimer();
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

    bool On() const { return on_; }

    // At the beginning of stage k (0..7), in stage order, every frame: ends
    // the previous stage's query and starts k's, so only one is ever open.
    void MarkStage(int stage)
    {
        if (on_) {
            Mark(stage);
        }
    }

    // Once at the end of every frame: collects the frame's results and every
    // 30th call prints the averages.
    void Report()
    {
        if (on_) {
            Collect();
        }
    }

    // What the last report added per stage in ms (0 for a stage not timed),
    // and the number of reports so far.
    const std::array<double, kStageCount>& LastMeasured() const { return lastMeasured_; }
    std::int32_t ReportCount() const { return reportCount_; }

    // The stage queries are never deleted while the timer runs; this deletes
    // those of the current context, which is about to go away.
    void ReleaseQueries();

private:
    // Query names mean something only in the context that made them: every
    // context the timer meets gets its eight of its own, on its first frame.
    struct ContextQueries {
        platform::GlContextIdentity context;
        std::array<GLuint, kStageCount> queries{};
    };

    void Mark(int stage);
    void Collect();
    // The index of the current context's queries; -1 when it has none.
    int FindContextQueries() const;
    // The same, made when missing; -1 when no context is current.
    int CurrentContextQueries();

    bool on_ = false;
    std::FILE* out_ = nullptr;
    std::vector<ContextQueries> contexts_;
    // The queries of the frame in progress; -1 between frames.
    int frameQueries_ = -1;
    // The host may run its own elapsed-time query around the call; a frame
    // that starts inside one is neither timed nor counted, so the host's
    // query stays intact and the averages hold only measured frames.
    bool skipFrame_ = false;
    std::array<bool, kStageCount> issued_{};
    std::int32_t openStage_ = -1;
    std::array<double, kStageCount> sums_{};
    std::array<double, kStageCount> lastMeasured_{};
    std::int32_t reportCount_ = 0;
};

// The process's timer, shared by every instance.
PassTimer& ProcessPassTimer();

} // namespace fx
