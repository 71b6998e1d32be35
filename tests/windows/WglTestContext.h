// A current OpenGL 4.1 core context made through WGL by the host library, with
// the plugin's GL entry points loaded: what a Windows host gives the plugin.
#pragma once

#include "host/GlContext.h"

#include <memory>
#include <string>

namespace qgtest {

class WglTestContext {
public:
    WglTestContext();
    ~WglTestContext(); // leaves no context current

    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }
    ffglhost::HeadlessGlContext& Context() { return *context_; }

private:
    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
    bool ready_ = false;
    std::string error_;
};

} // namespace qgtest
