// The host's watch over every plugMain call of a long session: a GL error
// left by the call, a change to the host's GL state (through StateCheck), an
// instance call that answered failure, and the plugin's log messages. It keeps
// counts and the first few reports only, so a long run does not grow it.
#pragma once

#include "host/CallObserver.h"
#include "host/StateCheck.h"

#include <string>
#include <vector>

namespace qgsoak {

class CallAudit : public ffglhost::CallObserver {
public:
    void BeforeCall(FFUInt32 code, void* instance) override;
    void AfterCall(FFUInt32 code, void* instance, FFMixed answer) override;

    // The frame the next calls belong to, for the reports.
    void SetFrame(long long frame) { frame_ = frame; }

    // For the plugin's log function; counts and keeps the first messages.
    void Log(const char* message);

    long long Calls() const { return calls_; }
    long long GlErrors() const { return glErrors_; }
    long long HostErrors() const { return hostErrors_; }
    long long StateChanges() const { return stateChanges_; }
    long long FailedCalls() const { return failedCalls_; }
    long long FailedDraws() const { return failedDraws_; }
    long long LogMessages() const { return logMessages_; }
    // The first reports of each kind, one per line; "" when none.
    std::string Report() const;

private:
    void Note(std::string line);

    ffglhost::StateCheck stateCheck_;
    long long frame_ = 0;
    long long calls_ = 0;
    long long glErrors_ = 0;
    long long hostErrors_ = 0;
    long long stateChanges_ = 0;
    long long failedCalls_ = 0;
    long long failedDraws_ = 0;
    long long logMessages_ = 0;
    std::vector<std::string> notes_;
};

} // namespace qgsoak
