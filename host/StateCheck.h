// The checked call layer: snapshots the host's GL state before each plugin
// call and compares it after, keeping a report of every call that changed it.
// Install it with PluginHost::SetObserver. Calls made without a current GL
// context are not checked.
#pragma once

#include "host/CallObserver.h"
#include "host/GlStateSnapshot.h"

#include <string>
#include <vector>

namespace ffglhost {

class StateCheck : public CallObserver {
public:
    struct Violation {
        FFUInt32 code;
        std::string differences;
    };

    void BeforeCall(FFUInt32 code, void* instance) override;
    void AfterCall(FFUInt32 code, void* instance, FFMixed answer) override;

    const std::vector<Violation>& Violations() const { return violations_; }
    int CheckedCalls() const { return checkedCalls_; }
    // "code 17: viewport: ...", one block per violation; "" when clean.
    std::string Report() const;
    void Clear();

private:
    GlStateSnapshot before_;
    bool haveBefore_ = false;
    int checkedCalls_ = 0;
    std::vector<Violation> violations_;
};

} // namespace ffglhost
