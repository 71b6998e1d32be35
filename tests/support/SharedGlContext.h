// The one headless GL 4.1 core context of the GL test binary, made on first
// use and kept for the whole run, and released by the binary's environment
// before the process exits.
#pragma once

#include "host/GlContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qgtest {

// The shared context, created lazily; nullptr if it cannot be made (the
// reason is printed once).
ffglhost::HeadlessGlContext* SharedGlContext();

// Makes the shared context current; false if there is none.
bool MakeSharedGlContextCurrent();

// A context of its own for a test that drives more than one, made current;
// the test fails (and gets nullptr) when it cannot be made.
std::unique_ptr<ffglhost::HeadlessGlContext> MakeCurrentContext();
// Destroys the shared context. A driver may keep compiler threads running
// for it; destroying it from the exit handlers, while those threads and the
// driver's own exit handlers still run, hangs or crashes some drivers.
void ReleaseSharedGlContext();

// The driver the run asks for: GALLIUM_DRIVER when set, llvmpipe otherwise.
std::string RequestedGlDriver();

// The binary's environment: at the start it fails the whole run unless the
// shared context's GL_RENDERER names the requested driver (Mesa falls back to
// another driver quietly when the requested one cannot start); at the end it
// releases the shared context while the process is still whole.
class SharedGlContextEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// Base fixture: the shared context is current in SetUp with the plugin code's
// GL entry points loaded, and no GL error may be left pending at TearDown.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace qgtest
