// An Xvfb of the test's own for the window tests, on a display number it
// picks itself; stopped at the end. Falls back to the DISPLAY the tests run
// under when Xvfb cannot be started.
#pragma once

#include "host/render/ChildProcess.h"

#include <memory>
#include <string>

namespace previewtest {

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or "" when there is no X server to use.
    const std::string& Display() const { return display_; }
    // Why there is none.
    const std::string& Problem() const { return problem_; }

private:
    std::unique_ptr<ffglrender::ChildProcess> server_;
    std::string display_;
    std::string problem_;
};

} // namespace previewtest
