/*
 * Shields full-screen passes from the GL state the host left behind, and gives that state back
 * afterwards. The frame-wide scope saves the state and sets a plain baseline: switches off, all
 * colour channels written, filled polygons, no sampler objects. The smaller scopes are meant to
 * live inside it, because their destructors return to that baseline and not to whatever was set
 * before them. They therefore must not be nested within another scope of the same kind.
 */
#include "gl/FrameRenderState.h"

namespace gl {
namespace {

// Every switch that changes what a full-screen pass writes. Clip distances
// our vertex shaders never write would clip by undefined values.
constexpr GLenum kPassSwitches[FrameRenderStateScope::kSwitches] = {
    GL_BLEND,
    GL_CULL_FACE,
    GL_DEPTH_TEST,
    GL_STENCIL_TEST,
    GL_SCISSOR_TEST,
    GL_FRAMEBUFFER_SRGB,
    GL_RASTERIZER_DISCARD,
    GL_COLOR_LOGIC_OP,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    // The eight clip distances every GL 4.1 context has.
    GL_CLIP_DISTANCE0,
    GL_CLIP_DISTANCE0 + 1,
    GL_CLIP_DISTANCE0 + 2,
    GL_CLIP_DISTANCE0 + 3,
    GL_CLIP_DISTANCE0 + 4,
    GL_CLIP_DISTANCE0 + 5,
    GL_CLIP_DISTANCE0 + 6,
    GL_CLIP_DISTANCE0 + 7,
};

} // namespace

// Each value is read before it is overwritten, and needs a current GL context. The blend factors
// and equations are only saved, since they have no effect while blending is off.
FrameRenderStateScope::FrameRenderStateScope()
{
    for (int i = 0; i < kSwitches; ++i) {
        switches_[i] = glIsEnabled(kPassSwitches[i]);
        if (switches_[i]) {
            glDisable(kPassSwitches[i]);
        }
    }
    glGetIntegerv(GL_BLEND_SRC_RGB, &blend_[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blend_[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_[4]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_[5]);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode_);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // Sampler bindings are per unit and read through the active unit.
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    // A bound sampler object overrides the filter and wrap settings of the texture on its unit, so
    // host samplers would change how passes read their textures. Units from kPassTextureUnits on
    // are neither saved nor cleared.
    for (int unit = 0; unit < kPassTextureUnits; ++unit) {
        GLint sampler = 0;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        samplers_[unit] = static_cast<GLuint>(sampler);
        if (sampler != 0) {
            glBindSampler(static_cast<GLuint>(unit), 0);
        }
    }
    // The loop moved the active unit, so the host's own is selected again before later calls
    // depend on it.
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

FrameRenderStateScope::~FrameRenderStateScope()
{
    // Only units that had a sampler are written. A pass that binds one to another unit has to
    // unbind it itself.
    for (int unit = 0; unit < kPassTextureUnits; ++unit) {
        if (samplers_[unit] != 0) {
            glBindSampler(static_cast<GLuint>(unit), samplers_[unit]);
        }
    }
    // The host's polygon mode applies to both faces: core GL sets no other.
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode_[0]));
    glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
    glBlendFuncSeparate(static_cast<GLenum>(blend_[0]), static_cast<GLenum>(blend_[1]),
                        static_cast<GLenum>(blend_[2]), static_cast<GLenum>(blend_[3]));
    glBlendEquationSeparate(static_cast<GLenum>(blend_[4]), static_cast<GLenum>(blend_[5]));
    // Passes leave every switch off (a blending pass turns its own off again).
    for (int i = 0; i < kSwitches; ++i) {
        if (switches_[i]) {
            glEnable(kPassSwitches[i]);
        }
    }
}

// The factors and equations stay set when this scope ends; the frame scope puts the host's back.
ScopedBlending::ScopedBlending(const BlendMode& mode)
{
    glBlendFuncSeparate(mode.sourceRgb, mode.destinationRgb, mode.sourceAlpha, mode.destinationAlpha);
    glBlendEquationSeparate(mode.equationRgb, mode.equationAlpha);
    glEnable(GL_BLEND);
}

ScopedBlending::~ScopedBlending() { glDisable(GL_BLEND); }

// With written = {true, false}, attachment 0 takes the pass's output and attachment 1 keeps its
// contents. Attachments from count on keep their current mask.
ScopedAttachmentWrites::ScopedAttachmentWrites(const bool* written, int count)
{
    for (int k = 0; k < count; ++k) {
        const GLboolean on = written[k] ? GL_TRUE : GL_FALSE;
        glColorMaski(static_cast<GLuint>(k), on, on, on, on);
    }
}

// The call without an index sets the mask of every draw buffer, so no count has to be remembered.
ScopedAttachmentWrites::~ScopedAttachmentWrites() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }

// The frame scope saves only the depth test's switch, so the comparison and write mask are saved
// here. With write false, a depth clear inside the scope has no effect either, as glClear obeys
// the mask.
ScopedDepthTest::ScopedDepthTest(GLenum func, bool write)
{
    glGetIntegerv(GL_DEPTH_FUNC, &hostFunc_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &hostWrite_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(func);
    glDepthMask(write ? GL_TRUE : GL_FALSE);
}

ScopedDepthTest::~ScopedDepthTest()
{
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(hostFunc_));
    glDepthMask(hostWrite_);
}

// The host's box is still in force after this, so the user must set its own with glScissor before
// drawing.
ScopedScissor::ScopedScissor()
{
    glGetIntegerv(GL_SCISSOR_BOX, hostBox_);
    glEnable(GL_SCISSOR_TEST);
}

ScopedScissor::~ScopedScissor()
{
    glDisable(GL_SCISSOR_TEST);
    glScissor(hostBox_[0], hostBox_[1], hostBox_[2], hostBox_[3]);
}

} // namespace gl
