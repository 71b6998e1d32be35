// Fixture for tests that drive the built plugin through its binary interface:
// a fresh plugin copy on the shared context, deliberately odd host GL state
// around every call, and at the end no call may have changed that state.
#pragma once

#include "host/HostTextures.h"
#include "host/PluginHost.h"

#include "support/OddHostState.h"
#include "support/PluginSession.h"
#include "support/SharedGlContext.h"

namespace qgtest {

class PluginFixture : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Instantiates with the odd host state in place; nullptr on failure.
    void* Instantiate(int width, int height, GLuint hostFramebuffer = 0);

    // Draws frames at host times firstTime, firstTime + 1/60, ... with the odd
    // host state in place and returns the last one.
    ffglhost::RgbaImage DrawFrames(void* instance, const ffglhost::InputTexture& input,
                                   const ffglhost::HostFramebuffer& target, int frames, double firstTime = 1.0);

    PluginSession session_;
    OddHostState odd_;
    ffglhost::PluginHost* host_ = nullptr;
};

} // namespace qgtest
