// Counts the plugin instances alive from the calls that make and delete
// them, so that a run can tell at its end that it left none behind.
#pragma once

#include "host/CallObserver.h"
#include "host/PluginAnswer.h"

namespace ffglpreview {

class InstanceTally : public ffglhost::CallObserver {
public:
    void BeforeCall(FFUInt32, void*) override {}
    void AfterCall(FFUInt32 code, void*, FFMixed answer) override
    {
        const ffglhost::PluginAnswer result{answer};
        if (code == ffgl::kInstantiateGL && result.Pointer()) {
            ++alive_;
        } else if (code == ffgl::kDeinstantiateGL && result.Succeeded()) {
            --alive_;
        }
    }
    int Alive() const { return alive_; }

private:
    int alive_ = 0;
};

} // namespace ffglpreview
