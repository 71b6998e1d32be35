/*
 * Measures the stages of a frame with one elapsed-time query each. Mark ends the open query and
 * begins the next; Collect ends the last one, reads the results and adds them to the sums for the
 * report. Stage 0 opens the frame: it decides whether the frame is timed and picks the query set
 * of the current context, which the later stages and Collect then share.
 */
#include "fx/PassTimer.h"

#include "gl/ReleaseNames.h"
#include "platform/AbandonedGlNames.h"
#include "platform/DiagnosticSwitch.h"
#include "platform/GlContextKey.h"

namespace fx {
namespace {

// Decided once, while the library is loaded.
PassTimer processPassTimer(platform::DiagnosticSwitchOn("FX_PASS_TIMES"), stderr);

} // namespace

PassTimer& ProcessPassTimer()
{
    return processPassTimer;
}

PassTimer::~PassTimer()
{
    // The library may be unloading with any context current, or none.
    platform::AbandonGlNames abandon;
    // Gives back the context marks taken in CurrentContextQueries; an entry dropped by
    // ReleaseQueries has already returned its own.
    for (const ContextQueries& own : contexts_) {
        platform::ReleaseGlContextMark(own.context);
    }
}

int PassTimer::FindContextQueries() const
{
    for (std::size_t i = 0; i < contexts_.size(); ++i) {
        if (platform::IsCurrentGlContext(contexts_[i].context)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PassTimer::CurrentContextQueries()
{
    void* const current = platform::CurrentGlContextKey();
    if (current == nullptr) {
        return -1;
    }
    const int found = FindContextQueries();
    if (found >= 0) {
        return found;
    }
    ContextQueries made;
    made.context = platform::HoldGlContextMark(current);
    glGenQueries(kStageCount, made.queries.data());
    contexts_.push_back(made);
    return static_cast<int>(contexts_.size() - 1);
}

void PassTimer::Mark(int stage)
{
    if (stage < 0 || stage >= kStageCount) {
        return;
    }
    if (stage == 0) {
        GLint hostQuery = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &hostQuery);
        // An open stage here means the running query is the timer's own, left by a frame that
        // never reached Collect, so it does not count as the host's.
        skipFrame_ = hostQuery != 0 && openStage_ < 0;
    }
    if (skipFrame_) {
        return;
    }
    if (stage == 0 || frameQueries_ < 0) {
        frameQueries_ = CurrentContextQueries();
    }
    if (frameQueries_ < 0) {
        return;
    }
    // GL allows one active query per target, so the previous one must end before the next begins.
    if (openStage_ >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        openStage_ = -1;
    }
    glBeginQuery(GL_TIME_ELAPSED, contexts_[static_cast<size_t>(frameQueries_)].queries[static_cast<size_t>(stage)]);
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
        if (issued_[k] && frameQueries_ >= 0) {
            GLuint64 nanoseconds = 0;
            // Asking for the result itself makes the call wait until the GPU has finished that
            // stage.
            glGetQueryObjectui64v(contexts_[static_cast<size_t>(frameQueries_)].queries[k], GL_QUERY_RESULT,
                                  &nanoseconds);
            lastMeasured_[k] = static_cast<double>(nanoseconds) / 1e6;
            sums_[k] += lastMeasured_[k];
        }
        // Cleared so that a stage not marked next frame reads as 0 instead of its old result.
        issued_[k] = false;
    }
    frameQueries_ = -1;
    ++reportCount_;
    if (reportCount_ % kPassTimeReportInterval != 0) {
        return;
    }
    // Skipped frames returned before the counter moved, so the sums hold exactly 30 calls. A stage
    // that ran in 15 of them at 2 ms prints as 1.000.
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
    const int current = FindContextQueries();
    if (current >= 0) {
        ContextQueries& own = contexts_[static_cast<size_t>(current)];
        gl::ReleaseNames(glDeleteQueries, own.queries.data(), kStageCount);
        platform::ReleaseGlContextMark(own.context);
        contexts_.erase(contexts_.begin() + current);
    }
    // The sums and the report count stay, so an average begun before the release goes on after it.
    issued_.fill(false);
    frameQueries_ = -1;
    skipFrame_ = false;
}

} // namespace fx
