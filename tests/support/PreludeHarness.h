// Compiles the common prelude inside a small hand-assembled effect program
// (quick-start vertex shader, effect header, the uniforms the prelude expects,
// switches, wrapper declarations, prelude) and draws it into a float target,
// so each helper can be evaluated as a function and read back as numbers.
#pragma once

#include "platform/Gl.h"
#include "plugin/ShaderProgram.h"
#include "support/PassHarness.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qgtest {

// Which output-stage sections the program compiles (FX_ defines, 1 or 0).
struct WrapperSwitches {
    bool inertia = false;
    bool make3D = false;
    bool reveal = false;
};

// Plain: the texts joined as they are. Guarded: joined by the framework's own
// assembly, as the plugin ships them (math guard library in front, every
// risky call rewritten to its guarded form).
enum class Assembly { Plain, Guarded };

// Effect header and the framework uniforms the prelude and wrapper read,
// then the body: switches, wrapper declarations, prelude, `effect`, `wrapper`.
std::string EffectProgramFragment(const std::string& effect, const std::string& wrapper,
                                  WrapperSwitches switches, Assembly assembly);

// A probe program: `probeFunction` defines vec4 probe(vec2 uv), evaluated per
// fragment at the picture uv (i_uv / maxUV) and written to the float target.
std::string ProbeFragment(const std::string& probeFunction, Assembly assembly = Assembly::Plain);

// An effect program: `effect` defines void fxMainQar(), followed by the main
// wrapper.
std::string WrappedEffectFragment(const std::string& effect, WrapperSwitches switches,
                                  Assembly assembly = Assembly::Plain);

// A uniform of one to four float components, or an int, set by name.
struct ProbeUniform {
    ProbeUniform(const char* name, float x) : name(name), count(1), value{x, 0, 0, 0} {}
    ProbeUniform(const char* name, float x, float y) : name(name), count(2), value{x, y, 0, 0} {}
    ProbeUniform(const char* name, float x, float y, float z) : name(name), count(3), value{x, y, z, 0} {}
    ProbeUniform(const char* name, float x, float y, float z, float w) : name(name), count(4), value{x, y, z, w} {}
    static ProbeUniform Int(const char* name, int x)
    {
        ProbeUniform u(name, 0.0f);
        u.isInt = true;
        u.intValue = x;
        return u;
    }

    const char* name;
    int count;
    float value[4];
    bool isInt = false;
    int intValue = 0;
};

class PreludeProgram {
public:
    // Reports the driver's log through the shader error report on failure.
    bool Compile(const std::string& fragment);
    void Release();

    // Draws over the whole target. Before `uniforms` are applied, resolution
    // is the target size, maxUV (1, 1), Scope 1 ("Person"), Mask_Source 0,
    // Luma_Key 0.12, Inertia 0, Studio_3D 0, Motion_Mode 0, Motion 1 and
    // fxInertiaPre 0. Samplers go to units 0, 1, ... in order; every binding
    // and the viewport are restored afterwards.
    void Draw(const PassImage& target, std::initializer_list<PassSampler> samplers,
              std::initializer_list<ProbeUniform> uniforms);

private:
    ffglqs::ShaderProgram program_;
};

// Compiles `fragment`, draws it into a fresh width x height float target and
// returns the pixels (rows bottom to top, four floats each); empty when the
// program does not compile.
std::vector<float> Evaluate(const std::string& fragment, int width, int height,
                            std::initializer_list<PassSampler> samplers,
                            std::initializer_list<ProbeUniform> uniforms);

// A PassImage released when the test's scope ends, so a failed assertion
// leaves no texture behind.
struct OwnedImage {
    OwnedImage() = default;
    OwnedImage(int width, int height, const std::vector<float>& rgba) { image.Create(width, height, rgba); }
    ~OwnedImage() { image.Release(); }
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    PassImage image;
};

}  // namespace qgtest
