// One offscreen pass: a program drawn over the whole of a render target with
// its input textures on numbered units. Every binding it makes is undone when
// it returns; the viewport is left at the target's size for the stage to
// restore once.
#pragma once

#include "ffgl/FailureReport.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/RenderTarget.h"
#include "gl/GlScopes.h"
#include "gl/NameChecks.h"

#include <cstddef>
#include <initializer_list>
#include <optional>

namespace gl {

struct PassInput {
    GLuint unit;
    GLuint texture;
    const char* sampler;
};

inline constexpr std::size_t kMaxPassInputs = 8;

// Reports inputs past the kMaxPassInputs-th (they are not bound) and two
// inputs on one unit.
void ReportInputProblems(std::initializer_list<PassInput> inputs);

// target is a RenderTarget or any record with framebuffer, width and height;
// program has Name() and SetInt(name, value) (the plugin's shader program),
// quad has Draw(). setUniforms(program) runs with the program bound, before
// the draw.
template <class Target, class Program, class Quad, class SetUniforms>
void DrawPass(const Target& target, const FramebufferBindings& restore, Program& program, const Quad& quad,
              std::initializer_list<PassInput> inputs, SetUniforms&& setUniforms)
{
    FramebufferBindingScope boundTarget(target.framebuffer, restore);
    glViewport(0, 0, target.width, target.height);
    ScopedProgramBinding boundProgram(program.Name());
    if (inputs.size() > kMaxPassInputs || CheckingNames())
        ReportInputProblems(inputs);
    std::optional<ScopedTextureBinding> bound[kMaxPassInputs];
    std::size_t n = 0;
    for (const PassInput& input : inputs) {
        if (n == kMaxPassInputs) {
            break;
        }
        bound[n++].emplace(input.unit, input.texture);
        program.SetInt(input.sampler, static_cast<int>(input.unit));
    }
    setUniforms(program);
    quad.Draw();
}

// Clears a target to transparent black through its own framebuffer, leaving
// the clear colour and viewport of the context untouched. Set-up work.
void ClearTarget(const RenderTarget& target);

} // namespace gl
