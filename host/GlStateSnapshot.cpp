#include "host/GlStateSnapshot.h"

#include <cstdio>

namespace ffglhost {

GlStateSnapshot GlStateSnapshot::Capture()
{
    GlStateSnapshot s;
    // Taken first so that the error belongs to whoever ran before the capture.
    s.error = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }

    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementArrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2d[unit]);
        glGetIntegerv(GL_SAMPLER_BINDING, &s.sampler[unit]);
    }
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &s.renderbuffer);
    glGetIntegerv(GL_TRANSFORM_FEEDBACK_BINDING, &s.transformFeedback);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.rasterizerDiscard = glIsEnabled(GL_RASTERIZER_DISCARD);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    return s;
}

namespace {

class DiffWriter {
public:
    explicit DiffWriter(std::string* out) : out_(out) {}

    void Value(const char* name, long before, long after)
    {
        if (before == after)
            return;
        char line[160];
        std::snprintf(line, sizeof line, "%s: %ld -> %ld\n", name, before, after);
        *out_ += line;
    }

    void Values(const char* name, const GLint* before, const GLint* after, int count)
    {
        bool same = true;
        for (int i = 0; i < count; ++i)
            same = same && before[i] == after[i];
        if (same)
            return;
        *out_ += name;
        *out_ += ": (";
        Append(before, count);
        *out_ += ") -> (";
        Append(after, count);
        *out_ += ")\n";
    }

private:
    void Append(const GLint* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (i)
                *out_ += ", ";
            *out_ += std::to_string(values[i]);
        }
    }

    std::string* out_;
};

} // namespace

std::string GlStateSnapshot::Differences(const GlStateSnapshot& before, const GlStateSnapshot& after)
{
    std::string out;
    DiffWriter w(&out);
    char line[96];
    if (before.error != GL_NO_ERROR) {
        std::snprintf(line, sizeof line, "GL error 0x%04X pending before\n", before.error);
        out += line;
    }
    if (after.error != GL_NO_ERROR) {
        std::snprintf(line, sizeof line, "GL error 0x%04X raised\n", after.error);
        out += line;
    }
    w.Value("program", before.program, after.program);
    w.Value("vertex array", before.vertexArray, after.vertexArray);
    w.Value("array buffer", before.arrayBuffer, after.arrayBuffer);
    w.Value("element array buffer", before.elementArrayBuffer, after.elementArrayBuffer);
    w.Value("active texture unit", before.activeTexture - GL_TEXTURE0, after.activeTexture - GL_TEXTURE0);
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        std::snprintf(line, sizeof line, "2D texture on unit %d", unit);
        w.Value(line, before.texture2d[unit], after.texture2d[unit]);
        std::snprintf(line, sizeof line, "sampler on unit %d", unit);
        w.Value(line, before.sampler[unit], after.sampler[unit]);
    }
    w.Value("draw framebuffer", before.drawFramebuffer, after.drawFramebuffer);
    w.Value("read framebuffer", before.readFramebuffer, after.readFramebuffer);
    w.Value("renderbuffer", before.renderbuffer, after.renderbuffer);
    w.Value("transform feedback", before.transformFeedback, after.transformFeedback);
    w.Values("viewport", before.viewport, after.viewport, 4);
    w.Values("scissor box", before.scissorBox, after.scissorBox, 4);
    w.Value("blend enabled", before.blend, after.blend);
    w.Value("depth test enabled", before.depthTest, after.depthTest);
    w.Value("scissor test enabled", before.scissorTest, after.scissorTest);
    w.Value("cull face enabled", before.cullFace, after.cullFace);
    w.Value("rasterizer discard enabled", before.rasterizerDiscard, after.rasterizerDiscard);
    w.Value("blend source rgb", before.blendSrcRgb, after.blendSrcRgb);
    w.Value("blend destination rgb", before.blendDstRgb, after.blendDstRgb);
    w.Value("blend source alpha", before.blendSrcAlpha, after.blendSrcAlpha);
    w.Value("blend destination alpha", before.blendDstAlpha, after.blendDstAlpha);
    w.Value("blend equation rgb", before.blendEquationRgb, after.blendEquationRgb);
    w.Value("blend equation alpha", before.blendEquationAlpha, after.blendEquationAlpha);
    const GLint maskBefore[4] = {before.colorMask[0], before.colorMask[1], before.colorMask[2], before.colorMask[3]};
    const GLint maskAfter[4] = {after.colorMask[0], after.colorMask[1], after.colorMask[2], after.colorMask[3]};
    w.Values("colour write mask", maskBefore, maskAfter, 4);
    w.Value("depth write mask", before.depthMask, after.depthMask);
    w.Value("unpack alignment", before.unpackAlignment, after.unpackAlignment);
    w.Value("pack alignment", before.packAlignment, after.packAlignment);
    return out;
}

} // namespace ffglhost
