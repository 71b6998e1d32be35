// The one headless GL 4.1 core context of the GL test binary, made on first
// use and kept for the whole run.
#pragma once

#include "host/GlContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace qgtest {

// The shared context, created lazily; nullptr if it cannot be made (the
// reason is printed once).
ffglhost::HeadlessGlContext* SharedGlContext();

// Makes the shared context current; false if there is none.
bool MakeSharedGlContextCurrent();

// A context of its own for a test that drives more than one, made current;
// the test fails (and gets nullptr) when it cannot be made.
std::unique_ptr<ffglhost::HeadlessGlContext> MakeCurrentContext();

// Base fixture: the shared context is current in SetUp with the plugin code's
// GL entry points loaded, and no GL error may be left pending at TearDown.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace qgtest
