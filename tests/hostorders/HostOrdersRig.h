// What the call-order tests share: a host as real ones are, with the plugin
// loaded fresh from a private copy of its file (a process that has just
// started), a GL context of its own, odd GL state of its own around every
// call, and the checks every sequence makes: display names and visibility as
// the parameter table says, every frame drawn and valid premultiplied colour,
// and the host's GL state as it left it. Built for Linux and for Windows.
#pragma once

#include "host/GlContext.h"
#include "host/HostTextures.h"
#include "host/PluginHost.h"
#include "host/PluginLibrary.h"
#include "host/StateCheck.h"

#include "support/OddHostState.h"

#include <memory>
#include <string>
#include <vector>

namespace qgorders {

// The built plugin (QG_ORDERS_PLUGIN) loaded from a copy of its own, so that
// its static state starts as in a new process; nullptr and a reason on
// failure.
class FreshPlugin {
public:
    ~FreshPlugin();
    bool Load(std::string* error);
    const ffglhost::PluginLibrary& Library() const { return *library_; }

private:
    std::unique_ptr<ffglhost::PluginLibrary> library_;
    std::string copy_;
};

// A host framebuffer of one size, the input texture for it, and optionally a
// depth buffer on the framebuffer.
struct HostSurface {
    ffglhost::HostFramebuffer target;
    ffglhost::InputTexture input;
    unsigned depthBuffer = 0;

    // The input holds a test picture of width x height; padding > 0 makes its
    // hardware texture that many texels wider and taller.
    bool Create(int width, int height, int padding, bool withDepth, std::string* error);
    void Release();
};

class HostOrdersRig {
public:
    HostOrdersRig() = default;
    HostOrdersRig(const HostOrdersRig&) = delete;
    HostOrdersRig& operator=(const HostOrdersRig&) = delete;
    ~HostOrdersRig();

    // Loads the plugin and makes the host's context current on this thread.
    bool Open(std::string* error);

    // The host: every call through it is checked for GL state changes while
    // a context is current.
    ffglhost::PluginHost& Host() { return *host_; }
    // Another host on the same library for another thread, with no checks.
    std::unique_ptr<ffglhost::PluginHost> UncheckedHost() const;
    ffglhost::StateCheck& Check() { return check_; }

    // The parameter table as code 5 gives it.
    const std::vector<std::string>& ParameterNames() const { return names_; }
    // Reads the names once (code 4 and 5).
    bool ReadParameterNames(std::string* error);

    // Binds the host's odd state with `surface` as its draw framebuffer.
    void ApplyHostState(const HostSurface& surface) const;

    // 51 and 45 for every parameter; "" when every display name reads back
    // as the name with spaces for underscores and every parameter is visible.
    std::string CheckDisplayNamesAndVisibility(void* instance);

    // One frame (17) of instance into surface at host time `seconds` (20
    // first): "" when it succeeded and the picture read back is valid
    // premultiplied colour that is not empty.
    std::string DrawFrame(void* instance, const HostSurface& surface, double seconds);

    // The context made current again on this thread / released from it.
    bool MakeCurrent();
    void ReleaseCurrent();

private:
    FreshPlugin plugin_;
    std::unique_ptr<ffglhost::HeadlessGlContext> context_;
    std::unique_ptr<ffglhost::PluginHost> host_;
    ffglhost::StateCheck check_;
    qgtest::OddHostState odd_;
    std::vector<std::string> names_;
};

// The display name a host should read for a parameter name.
std::string ExpectedDisplayName(const std::string& name);

} // namespace qgorders
