// A hook around every plugMain call a PluginHost makes (for state checks,
// logging or timing).
#pragma once

#include "ffgl/FFGLTypes.h"

namespace ffglhost {

class CallObserver {
public:
    virtual ~CallObserver() = default;
    virtual void BeforeCall(FFUInt32 code, void* instance) = 0;
    virtual void AfterCall(FFUInt32 code, void* instance, FFMixed answer) = 0;
};

} // namespace ffglhost
