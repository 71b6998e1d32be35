/*
 * Brackets each plugin call with two checks and turns what they find into counters and a short
 * list of notes. BeforeCall clears the GL errors already pending, and AfterCall then reads what
 * the call itself left, so the two must run as a pair around one call. Log adds the plugin's own
 * messages to the same list.
 */
#include "soak/CallAudit.h"

#include "host/GlContext.h"
#include "host/HostGl.h"

#include <cstdio>

namespace qgsoak {

namespace {

// One cap for all kinds of note together; the counters go on past it.
constexpr std::size_t kNotesKept = 12;

// Calls whose answer is a result (success or failure) rather than a value.
bool AnswersResult(FFUInt32 code)
{
    switch (code) {
    case ffgl::kDeinitialise:
    case ffgl::kSetParameter:
    case ffgl::kProcessOpenGL:
    case ffgl::kInstantiateGL: // an instance id, or failure
    case ffgl::kDeinstantiateGL:
    case ffgl::kSetTime:
    case ffgl::kResize:
    case ffgl::kInitialiseV2:
    case ffgl::kSetBeatInfo:
        return true;
    default:
        return false;
    }
}

} // namespace

void CallAudit::BeforeCall(FFUInt32 code, void* instance)
{
    // An error pending here is the host's own: it would be blamed on the call.
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() != nullptr) {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            ++hostErrors_;
            char line[128];
            std::snprintf(line, sizeof line, "frame %lld: GL error 0x%04x pending before code %u (host side)", frame_,
                          error, code);
            Note(line);
            // GL can hold several error flags and each read clears one; a leftover would be
            // charged to the plugin in AfterCall.
            while (glGetError() != GL_NO_ERROR) {
            }
        }
    }
    stateCheck_.BeforeCall(code, instance);
}

void CallAudit::AfterCall(FFUInt32 code, void* instance, FFMixed answer)
{
    ++calls_;
    // Read before the state check, whose capture would take and clear it.
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() != nullptr) {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            ++glErrors_;
            char line[128];
            std::snprintf(line, sizeof line, "frame %lld: GL error 0x%04x after code %u", frame_, error, code);
            Note(line);
            while (glGetError() != GL_NO_ERROR) {
            }
        }
    }
    stateCheck_.AfterCall(code, instance, answer);
    if (!stateCheck_.Violations().empty()) {
        stateChanges_ += static_cast<long long>(stateCheck_.Violations().size());
        Note("frame " + std::to_string(frame_) + ": " + stateCheck_.Report());
        // Cleared so that the next call does not count these violations again.
        stateCheck_.Clear();
    }
    // The code is checked too, because a call that answers a value could hold the same bits as
    // kFailure without having failed.
    if (AnswersResult(code) && answer.UIntValue == ffgl::kFailure) {
        ++failedCalls_;
        if (code == ffgl::kProcessOpenGL)
            ++failedDraws_;
        Note("frame " + std::to_string(frame_) + ": code " + std::to_string(code) + " answered failure");
    }
}

void CallAudit::Log(const char* message)
{
    ++logMessages_;
    Note("frame " + std::to_string(frame_) + ": plugin log: " + (message != nullptr ? message : "(null)"));
}

void CallAudit::Note(std::string line)
{
    if (notes_.size() < kNotesKept) {
        // Report ends each note with its own newline, so one brought by a plugin message would
        // leave a blank line.
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        notes_.push_back(std::move(line));
    }
}

std::string CallAudit::Report() const
{
    std::string text;
    for (const std::string& note : notes_)
        text += "  " + note + "\n";
    return text;
}

} // namespace qgsoak
