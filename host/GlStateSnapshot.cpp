/*
 * Reads a fixed set of GL state into a plain record and turns two such records into text, so a
 * caller can capture before and after some work and see what changed. Capture fills the record
 * with GL queries; Differences makes no GL calls and hands pairs of fields to DiffWriter, which
 * appends a line only where they differ. Two tables name the capabilities and query targets, and
 * both functions walk them by the same index. New state must be added to both functions to show
 * up.
 */
#include "host/GlStateSnapshot.h"

#include <cstdio>

namespace ffglhost {

namespace {

struct NamedEnum {
    GLenum value;
    const char* name;
};

// The position here is the index into otherCapabilities. The size comes from the header: a surplus
// entry does not compile, while a missing one leaves a zero enum and a null name, so change the
// list and kOtherCapabilities together.
const NamedEnum kOtherCapabilityList[GlStateSnapshot::kOtherCapabilities] = {
    {GL_STENCIL_TEST, "stencil test"},
    {GL_PROGRAM_POINT_SIZE, "program point size"},
    {GL_FRAMEBUFFER_SRGB, "framebuffer sRGB"},
    {GL_POLYGON_OFFSET_FILL, "polygon offset fill"},
    {GL_PRIMITIVE_RESTART, "primitive restart"},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, "sample alpha to coverage"},
    {GL_DEPTH_CLAMP, "depth clamp"},
    {GL_DITHER, "dither"},
    {GL_MULTISAMPLE, "multisample"},
    {GL_CLIP_DISTANCE0, "clip distance 0"},
};

// Indexed like activeQuery, and tied to kQueryTargets in the same way.
const NamedEnum kQueryTargetList[GlStateSnapshot::kQueryTargets] = {
    {GL_TIME_ELAPSED, "time elapsed"},
    {GL_SAMPLES_PASSED, "samples passed"},
    {GL_ANY_SAMPLES_PASSED, "any samples passed"},
    {GL_PRIMITIVES_GENERATED, "primitives generated"},
    {GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, "transform feedback primitives written"},
};

} // namespace

GlStateSnapshot GlStateSnapshot::Capture()
{
    GlStateSnapshot s;
    // Taken first so that the error belongs to whoever ran before the capture.
    s.error = glGetError();
    // GL may hold several error flags and hands out one per call, so the rest are drained here;
    // only the first is recorded.
    while (glGetError() != GL_NO_ERROR) {
    }

    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementArrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    // Texture and sampler bindings belong to a unit, and these queries answer for the active one,
    // so each unit has to be made active in turn. That is why the caller's unit was read before
    // this loop.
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
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
    glGetIntegerv(GL_DRAW_BUFFER0, &s.drawBuffer0);
    glGetIntegerv(GL_READ_BUFFER, &s.readBuffer);
    // Two slots, because the query can write a front and a back mode.
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &s.pixelPackBuffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s.pixelUnpackBuffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &s.uniformBuffer);
    glGetIntegerv(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, &s.transformFeedbackBuffer);
    for (int i = 0; i < kOtherCapabilities; ++i)
        s.otherCapabilities[i] = glIsEnabled(kOtherCapabilityList[i].value);
    // GL_CURRENT_QUERY gives the name of the query running on the target, or 0 when none is.
    for (int i = 0; i < kQueryTargets; ++i)
        glGetQueryiv(kQueryTargetList[i].value, GL_CURRENT_QUERY, &s.activeQuery[i]);
    return s;
}

namespace {

// Appends to a string it does not own, which must outlive it. Equal values write nothing, so the
// string stays empty when all of them match.
class DiffWriter {
public:
    explicit DiffWriter(std::string* out) : out_(out) {}

    // Takes long so that GLint, GLenum and GLboolean fields all fit one method; booleans print as
    // 0 or 1.
    void Value(const char* name, long before, long after)
    {
        if (before == after)
            return;
        // Large enough for the labels built in Differences: 95 characters of label, two numbers of
        // up to 20 and 7 of punctuation and newline make 142.
        char line[160];
        std::snprintf(line, sizeof line, "%s: %ld -> %ld\n", name, before, after);
        *out_ += line;
    }

    // Compares exactly, without a tolerance. Printing uses six decimals, so a smaller change is
    // still reported though both sides may read the same.
    void Floats(const char* name, const GLfloat* before, const GLfloat* after, int count)
    {
        bool same = true;
        for (int i = 0; i < count; ++i)
            same = same && before[i] == after[i];
        if (same)
            return;
        *out_ += name;
        *out_ += ": (";
        for (int i = 0; i < count; ++i)
            *out_ += (i ? ", " : "") + std::to_string(before[i]);
        *out_ += ") -> (";
        for (int i = 0; i < count; ++i)
            *out_ += (i ? ", " : "") + std::to_string(after[i]);
        *out_ += ")\n";
    }

    // One changed element prints the whole array on one line, such as "viewport: (0, 0, 640, 480)
    // -> (0, 0, 320, 240)".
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
    // Reused for each label built below; the writer copies the text into out before the next label
    // overwrites it.
    char line[96];
    // Errors are reported, not compared: the same code in both snapshots gives two lines, and one
    // in either keeps the result from being empty.
    if (before.error != GL_NO_ERROR) {
        std::snprintf(line, sizeof line, "GL error 0x%04X pending before\n", before.error);
        out += line;
    }
    // The earlier capture emptied the flags before reading its state, so an error found by the
    // later one arose after that.
    if (after.error != GL_NO_ERROR) {
        std::snprintf(line, sizeof line, "GL error 0x%04X raised\n", after.error);
        out += line;
    }
    w.Value("program", before.program, after.program);
    w.Value("vertex array", before.vertexArray, after.vertexArray);
    w.Value("array buffer", before.arrayBuffer, after.arrayBuffer);
    w.Value("element array buffer", before.elementArrayBuffer, after.elementArrayBuffer);
    // Subtracting the base prints the unit number: GL_TEXTURE3 shows as 3.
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
    // Factors, equations and other enums print as decimal numbers: GL_SRC_ALPHA, 0x0302, shows as
    // 770.
    w.Value("blend source rgb", before.blendSrcRgb, after.blendSrcRgb);
    w.Value("blend destination rgb", before.blendDstRgb, after.blendDstRgb);
    w.Value("blend source alpha", before.blendSrcAlpha, after.blendSrcAlpha);
    w.Value("blend destination alpha", before.blendDstAlpha, after.blendDstAlpha);
    w.Value("blend equation rgb", before.blendEquationRgb, after.blendEquationRgb);
    w.Value("blend equation alpha", before.blendEquationAlpha, after.blendEquationAlpha);
    // Values takes GLint arrays, so the four GLboolean flags are widened into copies first.
    const GLint maskBefore[4] = {before.colorMask[0], before.colorMask[1], before.colorMask[2], before.colorMask[3]};
    const GLint maskAfter[4] = {after.colorMask[0], after.colorMask[1], after.colorMask[2], after.colorMask[3]};
    w.Values("colour write mask", maskBefore, maskAfter, 4);
    w.Value("depth write mask", before.depthMask, after.depthMask);
    w.Value("depth function", before.depthFunc, after.depthFunc);
    w.Value("unpack alignment", before.unpackAlignment, after.unpackAlignment);
    w.Value("pack alignment", before.packAlignment, after.packAlignment);
    w.Floats("clear colour", before.clearColor, after.clearColor, 4);
    w.Value("draw buffer 0", before.drawBuffer0, after.drawBuffer0);
    w.Value("read buffer", before.readBuffer, after.readBuffer);
    w.Values("polygon mode", before.polygonMode, after.polygonMode, 2);
    w.Value("pixel pack buffer", before.pixelPackBuffer, after.pixelPackBuffer);
    w.Value("pixel unpack buffer", before.pixelUnpackBuffer, after.pixelUnpackBuffer);
    w.Value("uniform buffer", before.uniformBuffer, after.uniformBuffer);
    w.Value("transform feedback buffer", before.transformFeedbackBuffer, after.transformFeedbackBuffer);
    for (int i = 0; i < kOtherCapabilities; ++i) {
        std::snprintf(line, sizeof line, "%s enabled", kOtherCapabilityList[i].name);
        w.Value(line, before.otherCapabilities[i], after.otherCapabilities[i]);
    }
    // A query left running on a target that was idle reads like "active samples passed query: 0 ->
    // 7", where 7 is its name.
    for (int i = 0; i < kQueryTargets; ++i) {
        std::snprintf(line, sizeof line, "active %s query", kQueryTargetList[i].name);
        w.Value(line, before.activeQuery[i], after.activeQuery[i]);
    }
    return out;
}

} // namespace ffglhost
