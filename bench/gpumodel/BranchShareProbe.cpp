/*
 * Measures how much of a draw takes each marked shader branch, by running the draw again with an
 * instrumented copy of its program, and turns that into a discount on the counted work. The text
 * helpers build that copy by inserting macro definitions near the top of the fragment source and a
 * new main at its end. The probe links it, swaps a scratch texture into the bound framebuffer,
 * copies the uniforms, replays and reads back, and the block counter reduces the pixels to shares.
 * The pricing functions at the end touch no GL and work on counts alone. The probe needs the
 * draw's own program, framebuffer and viewport still current when it is called.
 */
#include "gpumodel/BranchShareProbe.h"

#include "host/HostGl.h"
#include "host/HostProgram.h"

#include <algorithm>
#include <map>

namespace qggpu {

namespace {

// Where text may go into a program: after its leading #version and
// #extension lines, which must come first.
std::size_t AfterLeadingDirectives(const std::string& source)
{
    // Walks whole lines from the top and stops at the first that is neither blank nor a directive.
    // For "#version 330\nin vec2 v;" the newline is at 12, so at becomes 13, the next line ends
    // the loop and 13 is returned.
    std::size_t at = 0;
    while (at < source.size()) {
        const std::size_t end = std::min(source.find('\n', at), source.size());
        const std::size_t first = source.find_first_not_of(" \t\r", at);
        // The search does not skip newlines, so on a blank line it stops at the line's own end. At
        // the end of the text it gives npos, which also counts as blank.
        const bool blank = first >= end;
        const bool directive = !blank && (source.compare(first, 8, "#version") == 0 ||
                                          source.compare(first, 10, "#extension") == 0);
        if (!blank && !directive)
            break;
        at = end + 1;
    }
    // A last line without a newline leaves at one past the size, and substr would throw beyond the
    // size.
    return std::min(at, source.size());
}

std::string WithHeader(const std::string& source, const std::string& header)
{
    const std::size_t at = AfterLeadingDirectives(source);
    std::string text = source.substr(0, at);
    // A source that ends in a directive without a newline would otherwise run into the header's
    // first #define on the same line.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text + header + source.substr(at);
}

// The probe's hooks note their sides in globals its own main writes out.
std::string ProbeHeader()
{
    // Each hook becomes a call that carries its index, such as FX_RELIEF_LIT(taken) to
    // _qgProbeMark(taken, 1). The call returns the condition unchanged, so the program branches as
    // it does in the real draw. The bvec2 and the if/else hold two hooks; a third would need its
    // own component, output channel and mark bit.
    std::string text;
    for (int k = 0; k < kBranchHooks; ++k)
        text += std::string("#define ") + kBranchHookNames[k] + "(taken) _qgProbeMark(taken, " + std::to_string(k) +
                ")\n";
    return text + R"GLSL(#define main _qgProbeMain
bvec2 _qgProbeTook = bvec2(false);
bool _qgProbeMark(bool taken, int hook) {
    if (taken) {
        if (hook == 0) _qgProbeTook.x = true;
        else _qgProbeTook.y = true;
    }
    return taken;
}
)GLSL";
}

// Goes after the program's text, where undoing the macro lets a real main be defined that calls
// the renamed one. The program must name its output fragColor. A discarded fragment writes nothing
// and keeps the cleared zero, so green tells shaded pixels from the rest.
const char* const kProbeMain = R"GLSL(
#undef main
void main() {
    _qgProbeMain();
    fragColor = vec4(_qgProbeTook.x ? 1.0 : 0.0, 1.0, _qgProbeTook.y ? 1.0 : 0.0, 1.0);
}
)GLSL";

// A uniform's value type: how it is read and set, and how many components.
struct UniformShape {
    char kind; // f(loat), i(nt, bool, sampler), u(nsigned)
    int components;
    int matrixColumns; // 0 for a vector or a scalar
};

// Samplers fall through to a single int, which is their texture unit, so copying it points the
// probe at the same units as the draw's program.
UniformShape ShapeOf(GLenum type)
{
    static const std::map<GLenum, UniformShape> shapes = {
        {GL_FLOAT, {'f', 1, 0}},        {GL_FLOAT_VEC2, {'f', 2, 0}},   {GL_FLOAT_VEC3, {'f', 3, 0}},
        {GL_FLOAT_VEC4, {'f', 4, 0}},   {GL_FLOAT_MAT2, {'f', 4, 2}},   {GL_FLOAT_MAT3, {'f', 9, 3}},
        {GL_FLOAT_MAT4, {'f', 16, 4}},  {GL_INT_VEC2, {'i', 2, 0}},     {GL_INT_VEC3, {'i', 3, 0}},
        {GL_INT_VEC4, {'i', 4, 0}},     {GL_BOOL_VEC2, {'i', 2, 0}},    {GL_BOOL_VEC3, {'i', 3, 0}},
        {GL_BOOL_VEC4, {'i', 4, 0}},    {GL_UNSIGNED_INT, {'u', 1, 0}}, {GL_UNSIGNED_INT_VEC2, {'u', 2, 0}},
        {GL_UNSIGNED_INT_VEC3, {'u', 3, 0}}, {GL_UNSIGNED_INT_VEC4, {'u', 4, 0}},
    };
    const auto found = shapes.find(type);
    // Ints, bools and every sampler type: one int.
    return found != shapes.end() ? found->second : UniformShape{'i', 1, 0};
}

// Sets values through glProgramUniform, which needs no program bound, so the draw's program stays
// current during the copy.
void CopyUniform(GLuint from, GLint source, GLuint to, GLint target, GLenum type)
{
    const UniformShape shape = ShapeOf(type);
    if (shape.kind == 'f') {
        GLfloat v[16] = {};
        glGetUniformfv(from, source, v);
        // Matrices are handled before vectors because a mat2 also has 4 components and would
        // otherwise be set as a vec4. GL returns matrices in column order, hence no transpose on
        // the way back.
        switch (shape.matrixColumns) {
        case 2: return glProgramUniformMatrix2fv(to, target, 1, GL_FALSE, v);
        case 3: return glProgramUniformMatrix3fv(to, target, 1, GL_FALSE, v);
        case 4: return glProgramUniformMatrix4fv(to, target, 1, GL_FALSE, v);
        default: break;
        }
        switch (shape.components) {
        case 1: return glProgramUniform1fv(to, target, 1, v);
        case 2: return glProgramUniform2fv(to, target, 1, v);
        case 3: return glProgramUniform3fv(to, target, 1, v);
        default: return glProgramUniform4fv(to, target, 1, v);
        }
    }
    if (shape.kind == 'u') {
        GLuint v[4] = {};
        glGetUniformuiv(from, source, v);
        switch (shape.components) {
        case 1: return glProgramUniform1uiv(to, target, 1, v);
        case 2: return glProgramUniform2uiv(to, target, 1, v);
        case 3: return glProgramUniform3uiv(to, target, 1, v);
        default: return glProgramUniform4uiv(to, target, 1, v);
        }
    }
    GLint v[4] = {};
    glGetUniformiv(from, source, v);
    switch (shape.components) {
    case 1: return glProgramUniform1iv(to, target, 1, v);
    case 2: return glProgramUniform2iv(to, target, 1, v);
    case 3: return glProgramUniform3iv(to, target, 1, v);
    default: return glProgramUniform4iv(to, target, 1, v);
    }
}

// Every value of every active uniform of from, element by element, into the
// uniform of the same name in to (those the probe dropped are skipped).
void CopyUniforms(GLuint from, GLuint to)
{
    GLint count = 0;
    glGetProgramiv(from, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u) {
        char name[256];
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniform(from, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
        // GL reports an array under the name of its first element, such as "w[0]" with size 3. The
        // suffix is cut so that "w[0]", "w[1]" and "w[2]" can each be looked up.
        std::string base = name;
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint k = 0; k < size; ++k) {
            const std::string element = size > 1 ? base + "[" + std::to_string(k) + "]" : std::string(name);
            const GLint source = glGetUniformLocation(from, element.c_str());
            const GLint target = glGetUniformLocation(to, element.c_str());
            // A location of -1 means the probe's compiler dropped the uniform, or that it lives in
            // a uniform block and has no location.
            if (source >= 0 && target >= 0)
                CopyUniform(from, source, to, target, type);
        }
    }
}

// The render state the replay changes, read before and put back after.
struct SavedState {
    // The defaults are GL's own initial values. The constructor reads the live state, so an object
    // must be made before the first change and with the context current.
    GLint program = 0, texture = 0, readFramebuffer = 0, packBuffer = 0, unpackBuffer = 0;
    GLint drawBuffers[8] = {};
    GLint packAlignment = 4, packRowLength = 0, packSkipPixels = 0, packSkipRows = 0;
    GLboolean blend = GL_FALSE, scissor = GL_FALSE, depthMask = GL_TRUE;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLfloat clearColour[4] = {};

    SavedState()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        // Draw buffers belong to the bound draw framebuffer, not to the context, so saving and
        // restoring must both happen with the same framebuffer bound. GL guarantees at least 8 of
        // them.
        for (int i = 0; i < 8; ++i)
            glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffers[i]);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &packSkipPixels);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &packSkipRows);
        blend = glIsEnabled(GL_BLEND);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    }

    static void Enable(GLenum cap, GLboolean on) { on == GL_TRUE ? glEnable(cap) : glDisable(cap); }

    void Restore() const
    {
        glUseProgram(static_cast<GLuint>(program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
        GLenum buffers[8];
        for (int i = 0; i < 8; ++i)
            buffers[i] = static_cast<GLenum>(drawBuffers[i]);
        glDrawBuffers(8, buffers);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
        glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPixels);
        glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows);
        Enable(GL_BLEND, blend);
        Enable(GL_SCISSOR_TEST, scissor);
        glDepthMask(depthMask);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
};

// Puts a texture level (or one layer of it) back at an attachment point.
void Attach(GLenum attachment, GLuint texture, GLint level, GLint layer)
{
    if (layer > 0)
        glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, texture, level, layer);
    else
        glFramebufferTexture(GL_DRAW_FRAMEBUFFER, attachment, texture, level);
}

} // namespace

// The index into this array is the hook number used throughout: in the probe's marks, in
// takenBlocks and share, and in the choice of the side to switch off. Reordering the names moves
// their colour channels too.
const char* const kBranchHookNames[kBranchHooks] = {"FX_RIM_BAND", "FX_RELIEF_LIT"};
const char* const kBranchHookLabels[kBranchHooks] = {"band", "lit"};

bool MarksBranches(const std::string& fragmentSource)
{
    // Looks for the definition with its opening bracket, so a program that merely calls the macro
    // does not match. This is a text search: a definition inside an inactive #if matches as well.
    for (const char* name : kBranchHookNames)
        if (fragmentSource.find(std::string("#define ") + name + "(") != std::string::npos)
            return true;
    return false;
}

std::string WithBranchNeverTaken(const std::string& fragmentSource, int hook)
{
    // The macro throws its argument away, so the compiler can drop both the side and the
    // condition. The other hook keeps the program's own definition. hook must be from 0 to
    // kBranchHooks - 1, as it is not checked.
    return WithHeader(fragmentSource, std::string("#define ") + kBranchHookNames[hook] + "(taken) false\n");
}

std::string BranchProbeSource(const std::string& fragmentSource)
{
    return WithHeader(fragmentSource, ProbeHeader()) + kProbeMain;
}

BranchShares CountBranchBlocks(const std::vector<unsigned char>& rgba, int x0, int y0, int width, int height)
{
    BranchShares r;
    r.probed = true;
    r.measured = true;
    // With no pixels, or a buffer too short for the size given, the counts stay 0 and the shares
    // keep their default of 1, so no work is discounted.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4)
        return r;
    // The first and last pixels are each rounded down to a block. With x0 = 5 and width = 10 the
    // pixels are 5 to 14, so bx0 is 0 and columns is 14 / 8 - 0 + 1 = 2: pixels 5 to 7 fall in the
    // first block, 8 to 14 in the second.
    const int bx0 = x0 / kBranchBlock, by0 = y0 / kBranchBlock;
    const int columns = (x0 + width - 1) / kBranchBlock - bx0 + 1;
    const int rows = (y0 + height - 1) / kBranchBlock - by0 + 1;
    // Per block: 1 shaded, 2 the first hook's side, 4 the second's.
    std::vector<unsigned char> marks(static_cast<std::size_t>(columns) * rows, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            unsigned char& m = marks[static_cast<std::size_t>((y0 + y) / kBranchBlock - by0) * columns +
                                     ((x0 + x) / kBranchBlock - bx0)];
            // Marks are or-ed together, so one pixel is enough to mark its whole block. The probe
            // writes 0 or 255 and 127 splits the two.
            m |= static_cast<unsigned char>((p[1] > 127 ? 1 : 0) | (p[0] > 127 ? 2 : 0) | (p[2] > 127 ? 4 : 0));
        }
    for (const unsigned char m : marks) {
        if ((m & 1) == 0)
            continue;
        ++r.shadedBlocks;
        // Hook k has the bit 2 << k, that is 2 and 4, matching the bits set above. A block can
        // count for both hooks.
        for (int k = 0; k < kBranchHooks; ++k)
            r.takenBlocks[k] += (m & (2 << k)) != 0 ? 1 : 0;
    }
    // 30 taken blocks of 120 shaded give 0.25. The cast keeps this from being an integer division.
    for (int k = 0; k < kBranchHooks; ++k)
        r.share[k] = r.shadedBlocks > 0 ? static_cast<double>(r.takenBlocks[k]) / r.shadedBlocks : 1.0;
    return r;
}

BranchShares ProbeBranches(const std::string& vertexSource, const std::string& fragmentSource,
                           const std::function<void()>& replay)
{
    BranchShares failed;
    failed.probed = true;
    GLint framebuffer = 0, type = GL_NONE, original = 0, level = 0, layer = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The checks down to the link return before any render state is altered here. The window's
    // framebuffer has no texture attachment to swap.
    if (framebuffer == 0) {
        failed.error = "the draw writes to the window";
        return failed;
    }
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Only a texture can be put back later by name, level and layer through Attach.
    if (type != GL_TEXTURE) {
        failed.error = "colour attachment 0 is not a texture";
        return failed;
    }
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &original);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
    const GLuint probe = ffglhost::LinkHostProgram(vertexSource.c_str(), BranchProbeSource(fragmentSource).c_str());
    if (probe == 0) {
        failed.error = "the probe variant does not link";
        return failed;
    }
    const SavedState saved;

    // The scratch target reaches the viewport's far corner.
    const int width = viewport[0] + viewport[2], height = viewport[1] + viewport[3];
    GLuint scratch = 0, readFramebuffer = 0;
    // With an unpack buffer bound, the null pointer below would mean offset 0 in that buffer
    // instead of no data.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Swapping the colour texture inside the draw's own framebuffer keeps its depth and stencil
    // attachments, so the probe's fragments meet the same tests.
    glFramebufferTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, scratch, 0);
    const GLenum only = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &only);
    // Scissor and colour mask both limit a clear, so they are opened first; leftover pixels would
    // read as shaded. The scissor then returns to the draw's setting, while the mask stays open
    // for the flags to be written.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    SavedState::Enable(GL_SCISSOR_TEST, saved.scissor);
    // Blending would mix the flags with the cleared colour. Depth writes would leave the draw's
    // own depths behind, and under GL_LESS the real draw would then fail against them.
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    CopyUniforms(static_cast<GLuint>(saved.program), probe);
    glUseProgram(probe);
    replay();
    // Has to run while the draw's framebuffer is still bound for drawing, because SavedState does
    // not cover the attachment.
    Attach(GL_COLOR_ATTACHMENT0, static_cast<GLuint>(original), level, layer);

    std::vector<unsigned char> pixels(static_cast<std::size_t>(viewport[2]) * viewport[3] * 4);
    glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, scratch, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A bound pack buffer would turn the pixel pointer into an offset, and leftover row length or
    // skips would shift the rows away from the tight layout the counter expects.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glReadPixels(viewport[0], viewport[1], viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // Restoring comes before the deletes: deleting a bound texture or framebuffer resets its
    // binding to 0, and a program still in use is only flagged for deletion.
    saved.Restore();
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteTextures(1, &scratch);
    glDeleteProgram(probe);
    return CountBranchBlocks(pixels, viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool BranchChangesWork(const FragmentWork& withSide, const FragmentWork& withoutSide)
{
    // An exact comparison of the same four counts that the discount below adjusts; a difference in
    // anything else does not count as a change.
    return withSide.alu != withoutSide.alu || withSide.transcendentals != withoutSide.transcendentals ||
           withSide.filteredReads != withoutSide.filteredReads || withSide.fetches != withoutSide.fetches;
}

FragmentWork LessTheSkippedShare(const FragmentWork& priced, const FragmentWork& withSide,
                                 const FragmentWork& withoutSide, double share)
{
    // With share 0.25 and alu of 100 with the side and 40 without, 0.75 x 60 = 45 comes off. A
    // share of 1 takes nothing off. Because priced is separate from the pair, the result for one
    // hook can be passed in as priced for the next, each taking off its own part.
    const double skipped = 1.0 - share;
    FragmentWork w = priced;
    w.alu -= skipped * (withSide.alu - withoutSide.alu);
    w.transcendentals -= skipped * (withSide.transcendentals - withoutSide.transcendentals);
    w.filteredReads -= skipped * (withSide.filteredReads - withoutSide.filteredReads);
    w.fetches -= skipped * (withSide.fetches - withoutSide.fetches);
    return w;
}

} // namespace qggpu
