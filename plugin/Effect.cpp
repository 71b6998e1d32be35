/*
 * Draws an effect program over the host's first input texture. Render checks the input record, has
 * its picture copied, then binds the program and the copy and draws a quad. If the check or the
 * copy fails, the failure is reported and Render returns before binding a program.
 */
#include "plugin/Effect.h"

#include "ffgl/FailureReport.h"
#include "ffgl/HostRecord.h"
#include "gl/GlScopes.h"

#include <cstdint>
#include "plugin/QuickStartShaders.h"

namespace ffglqs {

Effect::Effect() : Plugin(false)
{
    SetMinInputs(1);
    SetMaxInputs(1);
    AppendFragmentHeader(kQuickStartEffectInputs);
}

Effect::~Effect() = default;

const FFGLTextureStruct* FirstInputTexture(const ProcessOpenGLStruct& frame)
{
    // The count and the array pointer are checked before element 0 is read.
    if (frame.numInputTextures < 1 || ffgl::HostRecord(frame.inputTextures) == nullptr) {
        return nullptr;
    }
    const FFGLTextureStruct* texture = ffgl::HostRecord(frame.inputTextures[0]);
    if (texture == nullptr || texture->Handle == 0) {
        return nullptr;
    }
    // maxUV is picture / hardware size: a hardware size of 0 makes it
    // infinite, and one smaller than the picture samples past the texture.
    if (texture->HardwareWidth == 0 || texture->HardwareHeight == 0 || texture->Width > texture->HardwareWidth ||
        texture->Height > texture->HardwareHeight) {
        return nullptr;
    }
    // A deleted or never-made name would be bound as a new, empty texture.
    return glIsTexture(texture->Handle) == GL_TRUE ? texture : nullptr;
}

GLuint Effect::CopyInput(const FFGLTextureStruct& input, const gl::FramebufferBindings& restore)
{
    // Copy is given the hardware size, not the picture size, which is the same size Render divides
    // by for maxUV.
    const gl::InputProblem problem = inputCopy_.Copy(input.Handle, static_cast<std::int32_t>(input.HardwareWidth),
                                                     static_cast<std::int32_t>(input.HardwareHeight), restore);
    if (problem != gl::InputProblem::None) {
        ffgl::ReportFailure("the input texture %u cannot be read as a picture: %s; the frame is not drawn",
                            input.Handle, gl::Describe(problem));
        return 0;
    }
    return inputCopy_.Texture();
}

FFResult Effect::ReleaseGl()
{
    // The copy goes first, and the result returned is the base class's alone.
    inputCopy_.Release();
    return Plugin::ReleaseGl();
}

FFResult Effect::Render(const ProcessOpenGLStruct& frame)
{
    const FFGLTextureStruct* input = FirstInputTexture(frame);
    if (input == nullptr) {
        ffgl::ReportFailure("a frame came without an input texture; it is not drawn");
        return ffgl::kFailure;
    }
    const GLuint picture = CopyInput(*input, gl::FramebufferBindings::Current());
    if (picture == 0) {
        return ffgl::kFailure;
    }
    ShaderProgram& program = EffectProgram();
    // Uniform calls act on the program in use, so this binding comes before the Set calls and
    // lasts until after the draw.
    gl::ScopedProgramBinding boundProgram(program.Name());
    gl::ScopedTextureBinding boundInput(0, picture);
    // The value is the texture unit that boundInput uses, not a texture name.
    program.SetInt("inputTexture", 0);
    // A 1920x1080 picture in a 2048x2048 texture gives 0.9375 and about 0.527. FirstInputTexture
    // has already refused a zero divisor.
    program.SetVec2("maxUV", static_cast<float>(input->Width) / static_cast<float>(input->HardwareWidth),
                    static_cast<float>(input->Height) / static_cast<float>(input->HardwareHeight));
    Quad().Draw();
    return ffgl::kSuccess;
}

} // namespace ffglqs
