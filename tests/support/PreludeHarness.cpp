/*
 * Builds fragment shader text around a test function, compiles it and draws it into a float image
 * to get numbers back. ProbeFragment and WrappedEffectFragment both go through
 * EffectProgramFragment and differ in the wrapper they hand it. The text goes to
 * PreludeProgram::Compile, after which Draw sets uniforms and samplers and may be called
 * repeatedly. Evaluate runs the compile, draw and read steps once, with a target of its own.
 */
#include "support/PreludeHarness.h"

#include "fx/ShaderAssembly.h"
#include "gl/GlScopes.h"
#include "plugin/QuickStartShaders.h"
#include "plugin/ScreenQuad.h"
#include "shaders/CommonPrelude.h"
#include "shaders/MainWrapper.h"

#include <memory>

namespace qgtest {

namespace {

// The framework parameters the prelude and the wrapper read, declared as the
// parameter uniforms of a real effect program would be.
constexpr const char* kFrameworkUniforms =
    "uniform float Scope;\n"
    "uniform float Mask_Source;\n"
    "uniform float Luma_Key;\n"
    "uniform float Inertia;\n"
    "uniform float Studio_3D;\n"
    "uniform float Motion_Mode;\n"
    "uniform float Motion;\n";

}  // namespace

std::string EffectProgramFragment(const std::string& effect, const std::string& wrapper,
                                  WrapperSwitches switches, Assembly assembly)
{
    // The declarations come first in both assemblies, because GLSL needs a uniform declared before
    // the text that uses it.
    std::string text = ffglqs::kQuickStartFragmentHeader;
    text += ffglqs::kQuickStartEffectInputs;
    text += kFrameworkUniforms;
    const fx::AssemblySwitches defines{switches.inertia, switches.make3D, switches.reveal};
    // The newlines keep the effect apart from its neighbours, so a preprocessor line or a line
    // comment at its edge cannot run into them.
    const std::string effectText = "\n" + effect + "\n";
    if (assembly == Assembly::Guarded) {
        text += fx::AssembleEffectBody({defines, shaders::kCommonPrelude, effectText, wrapper});
        return text;
    }
    // The switch block goes ahead of the texts it configures, since a define acts only on what
    // follows it.
    text += fx::SwitchBlock(defines);
    text += shaders::kWrapperDeclarations;
    text += shaders::kCommonPrelude;
    text += effectText;
    text += wrapper;
    return text;
}

std::string ProbeFragment(const std::string& probeFunction, Assembly assembly)
{
    // The probe's main stands where the main wrapper would, so the assembly
    // leaves it alone.
    return EffectProgramFragment(probeFunction, "void main() { fragColor = probe(i_uv / maxUV); }\n",
                                 WrapperSwitches{}, assembly);
}

std::string WrappedEffectFragment(const std::string& effect, WrapperSwitches switches, Assembly assembly)
{
    return EffectProgramFragment(effect, shaders::kMainWrapper, switches, assembly);
}

bool PreludeProgram::Compile(const std::string& fragment)
{
    return program_.Compile(ffglqs::kQuickStartVertexShader, "", fragment);
}

void PreludeProgram::Release() { program_.Release(); }

void PreludeProgram::Draw(const PassImage& target, std::initializer_list<PassSampler> samplers,
                          std::initializer_list<ProbeUniform> uniforms)
{
    // Draw and read framebuffers are saved separately: binding GL_FRAMEBUFFER below replaces both,
    // and the caller may have had two different ones.
    GLint previousDraw = 0;
    GLint previousRead = 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_VIEWPORT, viewport);

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    {
        gl::ScopedProgramBinding useProgram(program_.Name());
        // Defaults are set before the caller's uniforms, so an entry with the same name overrides
        // them: {"Scope", 0.0f} leaves Scope at 0, and of two entries with one name the later
        // wins.
        program_.SetVec2("resolution", static_cast<float>(target.width), static_cast<float>(target.height));
        program_.SetVec2("maxUV", 1.0f, 1.0f);
        program_.SetFloat("Scope", 1.0f);
        program_.SetFloat("Mask_Source", 0.0f);
        program_.SetFloat("Luma_Key", 0.12f);
        program_.SetFloat("Inertia", 0.0f);
        program_.SetFloat("Studio_3D", 0.0f);
        program_.SetFloat("Motion_Mode", 0.0f);
        program_.SetFloat("Motion", 1.0f);
        program_.SetFloat("fxInertiaPre", 0.0f);
        for (const ProbeUniform& u : uniforms) {
            // ProbeUniform::Int leaves count at 1, so ints must be taken out before the switch, or
            // value[0], which is 0, would be sent as a float.
            if (u.isInt) {
                program_.SetInt(u.name, u.intValue);
                continue;
            }
            switch (u.count) {
            case 1: program_.SetFloat(u.name, u.value[0]); break;
            case 2: program_.SetVec2(u.name, u.value[0], u.value[1]); break;
            case 3: program_.SetVec3(u.name, u.value[0], u.value[1], u.value[2]); break;
            default: program_.SetVec4(u.name, u.value[0], u.value[1], u.value[2], u.value[3]); break;
            }
        }

        // Unit n holds the n-th sampler; the scopes unbind in reverse order.
        std::vector<std::unique_ptr<gl::ScopedTextureBinding>> bindings;
        GLuint unit = 0;
        for (const PassSampler& sampler : samplers) {
            // Held by pointer so that the scopes stay put when the vector grows, instead of being
            // moved or copied.
            bindings.push_back(std::make_unique<gl::ScopedTextureBinding>(unit, sampler.image->texture));
            // A sampler uniform takes the unit number, not the texture name: the second sampler
            // gets 1.
            program_.SetInt(sampler.name, static_cast<int>(unit));
            ++unit;
        }

        ffglqs::ScreenQuad quad;
        if (quad.Create()) {
            quad.Draw();
            quad.Release();
        }
        // Popped one by one because the vector's own destructor guarantees no order for its
        // elements.
        while (!bindings.empty())
            bindings.pop_back();
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

std::vector<float> Evaluate(const std::string& fragment, int width, int height,
                            std::initializer_list<PassSampler> samplers,
                            std::initializer_list<ProbeUniform> uniforms)
{
    PreludeProgram program;
    if (!program.Compile(fragment))
        return {};
    PassImage target;
    std::vector<float> pixels;
    // When the target cannot be created, pixels stays empty, so an empty result does not always
    // mean a compile failure.
    if (target.Create(width, height)) {
        program.Draw(target, samplers, uniforms);
        pixels = target.Read();
    }
    target.Release();
    program.Release();
    return pixels;
}

}  // namespace qgtest
