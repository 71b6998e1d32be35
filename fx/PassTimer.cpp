/*
 * Times each stage with its own GL_TIME_ELAPSED query, opened by Mark and closed by the next Mark
 * or by Collect, since GL allows one active query per target. Mark(0) decides for the whole frame
 * whether to time it. Collect then reads the results, waiting for the GPU if it must, and adds
 * them to the sums behind the periodic report.
 */
#include "fx/PassTimer.h"

#include "platform/DiagnosticSwitch.h"

namespace fx {
namespace {

// Decided once, while the library is loaded.
PassTimer processPassTimer(platform::DiagnosticSwitchOn("FX_PASS_TIMES"), stderr);

} // namespace

PassTimer& ProcessPassTimer()
{
    return processPassTimer;
}

void PassTimer::Mark(int stage)
{
    if (stage < 0 || stage >= kStageCount) {
        return;
    }
    if (stage == 0) {
        GLint hostQuery = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &hostQuery);
        // An open stage here means the active query is the timer's own, left by a frame that never
        // reached Collect; it is ended below, not taken for the host's.
        skipFrame_ = hostQuery != 0 && openStage_ < 0;
    }
    if (skipFrame_) {
        return;
    }
    if (!queriesCreated_) {
        glGenQueries(kStageCount, queries_.data());
        queriesCreated_ = true;
    }
    if (openStage_ >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        openStage_ = -1;
    }
    glBeginQuery(GL_TIME_ELAPSED, queries_[static_cast<size_t>(stage)]);
    issued_[static_cast<size_t>(stage)] = true;
    openStage_ = stage;
}

void PassTimer::Collect()
{
    if (skipFrame_) {
        skipFrame_ = false;
        return;
    }
    if (openStage_ >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        openStage_ = -1;
    }
    for (size_t k = 0; k < kStageCount; ++k) {
        lastMeasured_[k] = 0.0;
        // A query that was never begun has no result to read. The stage still counts as 0 in the
        // average: 2 ms in 15 of 30 frames prints as 1.000.
        if (!issued_[k]) {
            continue;
        }
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(queries_[k], GL_QUERY_RESULT, &nanoseconds);
        lastMeasured_[k] = static_cast<double>(nanoseconds) / 1e6;
        sums_[k] += lastMeasured_[k];
        issued_[k] = false;
    }
    ++reportCount_;
    if (reportCount_ % kPassTimeReportInterval != 0) {
        return;
    }
    const double n = kPassTimeReportInterval;
    if (out_ != nullptr) {
        std::fprintf(out_,
                     "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris %.3f\n",
                     sums_[0] / n, sums_[1] / n, sums_[2] / n, sums_[3] / n, sums_[4] / n, sums_[5] / n,
                     sums_[6] / n, sums_[7] / n);
    }
    sums_.fill(0.0);
}

void PassTimer::ReleaseQueries()
{
    if (openStage_ >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        openStage_ = -1;
    }
    if (queriesCreated_) {
        glDeleteQueries(kStageCount, queries_.data());
        queries_.fill(0);
        queriesCreated_ = false;
    }
    issued_.fill(false);
    skipFrame_ = false;
}

} // namespace fx
