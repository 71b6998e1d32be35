/*
 * Turns the GL calls made between StartRecording and StopRecording into a list of DrawRecords.
 * WatchPrograms swaps GLEW's pointers for the wrappers, and from then on each hooked link stores
 * its shader texts by program, whether or not a recording is on. A recorded draw looks its texts
 * up there, reads targets, textures and viewport from the current GL state, then runs the real
 * call inside a query and appends the record. Clears and blits are described from their arguments
 * and the bound framebuffers. WatchPrograms has to run before the programs are linked, or their
 * draws carry no source.
 */
#include "gpumodel/DrawRecorder.h"

#include "host/HostGl.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace qggpu {

namespace {

// Guards programSources, which WrappedLinkProgram writes and RecordDraw reads.
std::mutex programsMutex;
// The stages' texts by program, caught at link (the plugin detaches and
// deletes its shaders after linking).
struct StageSources {
    std::string vertex, fragment;
};
std::map<GLuint, StageSources> programSources;
// Set once by WatchPrograms and not cleared; until then a glewInit leaves GLEW's pointers as the
// library set them.
bool watching = false;
// The wrappers stay installed between recordings; with this off they pass the call on and add no
// record, though links are still caught.
bool recording = false;
std::vector<DrawRecord> records;

// The entry points that Hook found in GLEW's pointers. Each wrapper ends in one of these, so they
// must be filled before its pointer is swapped.
PFNGLLINKPROGRAMPROC realLinkProgram = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced = nullptr;
PFNGLCLEARBUFFERFVPROC realClearBufferfv = nullptr;
PFNGLBLITFRAMEBUFFERPROC realBlitFramebuffer = nullptr;
PFNGLBEGINQUERYPROC realBeginQuery = nullptr;
PFNGLENDQUERYPROC realEndQuery = nullptr;
// A samples-passed count of the plugin's own, and the first record made
// while it runs: ours cannot run beside it.
GLuint pluginCount = 0;
std::size_t pluginCountFrom = 0;

template <typename Function>
Function Next(const char* name)
{
    // RTLD_NEXT searches the objects after this one in load order. An ordinary lookup would find
    // the executable's own definition again, and the forwarding call would recurse.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Surface {
    int width = 0, height = 0;
    std::string format;
    double bytes = 0;
};

// Names a format by the channels present and the widest one: 16 bits in all four as floats gives
// "RGBA16F", and 11, 11, 10 as floats gives "RGB11F". Any depth bits win over colour, so 24 gives
// "DEPTH24".
std::string FormatName(GLint r, GLint g, GLint b, GLint a, GLint depth, bool floating)
{
    if (depth > 0)
        return "DEPTH" + std::to_string(depth);
    std::string name = std::string(r > 0 ? "R" : "") + (g > 0 ? "G" : "") + (b > 0 ? "B" : "") + (a > 0 ? "A" : "");
    return name + std::to_string(std::max({r, g, b, a})) + (floating ? "F" : "");
}

// The size and texel format of what is attached at one point of the bound
// draw framebuffer; the texture is bound for the query and put back.
Surface Attachment(GLenum attachment)
{
    Surface s;
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    // With nothing attached the size queries below would raise a GL error. The empty Surface has
    // zero bytes, which DescribeTargets takes as no target.
    if (type == GL_NONE)
        return s;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    GLint sizes[5] = {0, 0, 0, 0, 0}, component = GL_NONE;
    const GLenum queries[5] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                               GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                               GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE};
    for (int k = 0; k < 5; ++k)
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, queries[k], &sizes[k]);
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &component);
    s.format = FormatName(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], component == GL_FLOAT);
    // Bits to bytes, as a double so that odd sizes keep their fraction: four 16-bit channels are
    // 64 / 8 = 8 bytes. Colour attachments report no depth bits and depth ones no colour bits, so
    // one sum serves both.
    s.bytes = (sizes[0] + sizes[1] + sizes[2] + sizes[3] + sizes[4]) / 8.0;
    if (type == GL_TEXTURE) {
        GLint bound = 0;
        // The size can only be read from a bound texture, and the plugin's next call may rely on
        // its own binding, so that is saved here and restored after the two queries.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.height);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    } else if (type == GL_RENDERBUFFER) {
        GLint bound = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &s.width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &s.height);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    }
    return s;
}

// The attachment a draw buffer writes into, or GL_NONE.
GLenum DrawBufferAttachment(GLint framebuffer, int index)
{
    if (framebuffer == 0)
        return index == 0 ? GL_BACK : GL_NONE;
    GLint buffer = GL_NONE;
    glGetIntegerv(GL_DRAW_BUFFER0 + index, &buffer);
    return static_cast<GLenum>(buffer);
}

// A draw buffer whose colour write mask is off writes nothing.
bool Written(int drawBuffer)
{
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleani_v(GL_COLOR_WRITEMASK, static_cast<GLuint>(drawBuffer), mask);
    return mask[0] == GL_TRUE || mask[1] == GL_TRUE || mask[2] == GL_TRUE || mask[3] == GL_TRUE;
}

// The colour targets of the bound draw framebuffer that are written, and
// depth when tested.
void DescribeTargets(DrawRecord& r)
{
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    // The window is not queried: it counts as one target of 4 bytes per pixel, and its depth is
    // left out.
    if (framebuffer == 0) {
        r.format = "window";
        r.colourTargets = 1;
        r.bytesPerPixel = 4;
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const GLenum attachment = DrawBufferAttachment(framebuffer, i);
        // The write mask matters to draws only, since GL blits ignore it.
        if (attachment == GL_NONE || (r.kind == DrawKind::Draw && !Written(i)))
            continue;
        const Surface s = Attachment(attachment);
        if (s.bytes == 0)
            continue;
        r.format += (r.format.empty() ? "" : "+") + s.format;
        r.bytesPerPixel += s.bytes;
        ++r.colourTargets;
    }
    if (r.depthTest) {
        const Surface depth = Attachment(GL_DEPTH_ATTACHMENT);
        r.format += "+" + depth.format;
        r.bytesPerPixel += depth.bytes;
    }
}

// The textures bound to the units the current program's samplers name.
void DescribeTextures(DrawRecord& r)
{
    GLint active = 0, count = 0, unitBefore = GL_TEXTURE0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &active);
    const GLuint program = static_cast<GLuint>(active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unitBefore);
    for (GLint u = 0; u < count; ++u) {
        char name[256];
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniform(program, static_cast<GLuint>(u), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D && type != GL_SAMPLER_2D_ARRAY && type != GL_INT_SAMPLER_2D &&
            type != GL_UNSIGNED_INT_SAMPLER_2D && type != GL_SAMPLER_2D_SHADOW)
            continue;
        GLint unit = 0;
        // A sampler uniform's value is the index of its texture unit, so 3 means GL_TEXTURE0 + 3.
        glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
        const GLenum target = type == GL_SAMPLER_2D_ARRAY ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint bound = 0;
        glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_2D_ARRAY, &bound);
        if (bound == 0)
            continue;
        TextureRead t;
        t.sampler = name;
        GLint bits[5] = {0, 0, 0, 0, 0};
        const GLenum queries[5] = {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                   GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE};
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &t.height);
        // For an array texture GL reports the number of layers as its depth; plain 2D textures
        // keep the default of 1.
        if (target == GL_TEXTURE_2D_ARRAY)
            glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, &t.layers);
        for (int k = 0; k < 5; ++k)
            glGetTexLevelParameteriv(target, 0, queries[k], &bits[k]);
        t.bytesPerTexel = (bits[0] + bits[1] + bits[2] + bits[3] + bits[4]) / 8.0;
        r.textures.push_back(t);
        r.samplers += (r.samplers.empty() ? "" : ",") + std::string(name);
    }
    // The loop moved the active unit. Without this the plugin's next glBindTexture would land on
    // another unit.
    glActiveTexture(static_cast<GLenum>(unitBefore));
}

// One draw, measured: what it writes, what it reads and how many
// fragments passed.
template <typename Call>
void RecordDraw(bool fullScreen, Call call)
{
    DrawRecord r;
    r.fullScreen = fullScreen;
    GLint program = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VIEWPORT, viewport);
    r.program = static_cast<unsigned>(program);
    StageSources stages;
    {
        std::lock_guard<std::mutex> lock(programsMutex);
        const auto found = programSources.find(r.program);
        // A program whose link was not caught leaves both texts empty. The draw is still recorded,
        // but MeasurePass then has no source to count work from.
        if (found != programSources.end())
            stages = found->second;
    }
    r.fragmentSource = stages.fragment;
    r.width = viewport[2];
    r.height = viewport[3];
    r.blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    // Has to precede DescribeTargets, which adds the depth attachment only when this is set.
    r.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    DescribeTargets(r);
    DescribeTextures(r);
    // The probe's replay comes first and leaves the state as it found it, so
    // the draw itself and its query see nothing of it.
    if (MarksBranches(r.fragmentSource) && !stages.vertex.empty())
        r.branches = ProbeBranches(stages.vertex, r.fragmentSource, call);
    // A query of the plugin's own on the same target would refuse ours: the
    // viewport then stands for the fragments.
    GLint running = 0;
    // GL allows one active query per target, so a nonzero name here means that beginning another
    // would fail.
    glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
    // A query object per draw: names are per context, and a recording may
    // run in another context than the one before.
    GLuint samplesQuery = 0;
    if (running == 0) {
        glGenQueries(1, &samplesQuery);
        glBeginQuery(GL_SAMPLES_PASSED, samplesQuery);
    }
    call();
    // The viewport's area is the fallback, 1920 x 1080 giving 2073600. It stays only when a count
    // was already running, and WrappedEndQuery may still replace it.
    r.fragments = static_cast<double>(r.width) * r.height;
    if (running == 0) {
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint passed = 0;
        // Asking for the result waits until the GPU has finished the draw, so a recorded frame
        // runs slower than a plain one.
        glGetQueryObjectuiv(samplesQuery, GL_QUERY_RESULT, &passed);
        glDeleteQueries(1, &samplesQuery);
        r.fragments = passed;
    }
    // Appended after the query has ended, and the order matters: glBeginQuery and glEndQuery above
    // go through GLEW's hooked pointers too. As the list has not grown between them,
    // WrappedEndQuery finds no record to correct and just resets pluginCount.
    records.push_back(r);
}

// Links first, then copies the sources while the shaders are still attached. Linking a program
// again replaces the texts kept under its name.
void WrappedLinkProgram(GLuint program)
{
    realLinkProgram(program);
    GLuint shaders[8];
    GLsizei count = 0;
    glGetAttachedShaders(program, 8, &count, shaders);
    for (GLsizei k = 0; k < count; ++k) {
        GLint type = 0, length = 0;
        glGetShaderiv(shaders[k], GL_SHADER_TYPE, &type);
        if (type != GL_FRAGMENT_SHADER && type != GL_VERTEX_SHADER)
            continue;
        glGetShaderiv(shaders[k], GL_SHADER_SOURCE_LENGTH, &length);
        // The reported length includes the terminating null, so a text of 5 characters reports 6
        // and is cut back to 5 below. A shader without source reports 0; the buffer still gets one
        // byte, so that &source[0] points at a writable character.
        std::string source(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderSource(shaders[k], length, nullptr, &source[0]);
        source.resize(source.find('\0') == std::string::npos ? source.size() : source.find('\0'));
        std::lock_guard<std::mutex> lock(programsMutex);
        (type == GL_FRAGMENT_SHADER ? programSources[program].fragment : programSources[program].vertex) = source;
    }
}

void WrappedDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    if (!recording)
        return realDrawArraysInstanced(mode, first, count, instances);
    // Instanced draws are not marked full-screen, so MeasurePass keeps their passed samples as the
    // shaded count even when the shader discards.
    RecordDraw(false, [&] { realDrawArraysInstanced(mode, first, count, instances); });
}

void WrappedClearBufferfv(GLenum buffer, GLint drawBuffer, const GLfloat* value)
{
    if (recording) {
        DrawRecord r;
        r.kind = DrawKind::Clear;
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        // For a colour clear drawBuffer is an index into the draw buffers, not an attachment;
        // other buffers are described by the depth attachment.
        const GLenum attachment =
            buffer == GL_COLOR ? DrawBufferAttachment(framebuffer, drawBuffer) : GLenum(GL_DEPTH_ATTACHMENT);
        const Surface s = framebuffer == 0 ? Surface{0, 0, "window", 4} : Attachment(attachment);
        r.width = s.width;
        r.height = s.height;
        // Clears obey the scissor test, so the area is capped by the box: a target 1920 wide with
        // a box 256 wide counts 256.
        if (glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            r.width = std::min(r.width, box[2]);
            r.height = std::min(r.height, box[3]);
        }
        r.format = s.format;
        const bool written = buffer != GL_COLOR || Written(drawBuffer);
        // A depth clear has bytes but no colour target: with 24-bit depth, 3 bytes per pixel and 0
        // targets. A colour clear that is fully masked off counts neither.
        r.colourTargets = buffer == GL_COLOR && written ? 1 : 0;
        r.bytesPerPixel = written ? s.bytes : 0.0;
        r.fragments = static_cast<double>(r.width) * r.height;
        records.push_back(r);
    }
    realClearBufferfv(buffer, drawBuffer, value);
}

void WrappedBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1,
                            GLint dy1, GLbitfield mask, GLenum filter)
{
    if (recording) {
        DrawRecord r;
        // Set before DescribeTargets, which would otherwise apply the draws' write masks.
        r.kind = DrawKind::Blit;
        DescribeTargets(r);
        // A blit may name its corners in reverse order to mirror the image, so the differences can
        // be negative.
        r.width = std::abs(dx1 - dx0);
        r.height = std::abs(dy1 - dy0);
        r.fragments = static_cast<double>(r.width) * r.height;
        TextureRead source;
        source.width = std::abs(sx1 - sx0);
        source.height = std::abs(sy1 - sy0);
        GLint readFramebuffer = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        GLint sizes[4] = {0, 0, 0, 0};
        const GLenum queries[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                                   GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
        // The window's framebuffer has no GL_COLOR_ATTACHMENT0 to ask about, so the loop is
        // skipped for it and 4 bytes per texel are used.
        for (int k = 0; k < 4 && readFramebuffer != 0; ++k)
            glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, queries[k], &sizes[k]);
        source.bytesPerTexel = readFramebuffer == 0 ? 4 : (sizes[0] + sizes[1] + sizes[2] + sizes[3]) / 8.0;
        r.textures.push_back(source);
        records.push_back(r);
    }
    realBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}

void WrappedBeginQuery(GLenum target, GLuint id)
{
    realBeginQuery(target, id);
    if (recording && target == GL_SAMPLES_PASSED) {
        // Remembers where the count began, so that WrappedEndQuery can tell how many records were
        // added under it.
        pluginCount = id;
        pluginCountFrom = records.size();
    }
}

// A count of the plugin's around one draw is that draw's samples passed.
void WrappedEndQuery(GLenum target)
{
    realEndQuery(target);
    if (!recording || target != GL_SAMPLES_PASSED || pluginCount == 0)
        return;
    // RecordDraw could not run its own query under this one and put down the viewport's area. If
    // the count began at 4 records and ends at 5, the fifth gets the real number; with two or more
    // the total cannot be divided, and the areas stay.
    if (records.size() == pluginCountFrom + 1 && records.back().kind == DrawKind::Draw) {
        GLuint passed = 0;
        glGetQueryObjectuiv(pluginCount, GL_QUERY_RESULT, &passed);
        records.back().fragments = passed;
    }
    pluginCount = 0;
}

// One of GLEW's pointers through its wrapper, the driver's entry point kept.
template <typename Function>
void Hook(Function& pointer, Function& real, Function wrapper)
{
    // Makes hooking repeatable. On a second run without a glewInit between, the pointer already is
    // the wrapper, and saving it as the real one would make the wrapper call itself forever.
    if (pointer != wrapper) {
        real = pointer;
        pointer = wrapper;
    }
}

// GLEW's pointers through the wrappers; glewInit sets them back, so this
// runs again after every one.
void HookGlewPointers()
{
    // Before the first glewInit the pointers are null and there is nothing to keep; the glewInit
    // below calls this again once they are filled.
    if (!watching || __glewLinkProgram == nullptr)
        return;
    Hook(__glewLinkProgram, realLinkProgram, &WrappedLinkProgram);
    Hook(__glewDrawArraysInstanced, realDrawArraysInstanced, &WrappedDrawArraysInstanced);
    Hook(__glewClearBufferfv, realClearBufferfv, &WrappedClearBufferfv);
    Hook(__glewBlitFramebuffer, realBlitFramebuffer, &WrappedBlitFramebuffer);
    Hook(__glewBeginQuery, realBeginQuery, &WrappedBeginQuery);
    Hook(__glewEndQuery, realEndQuery, &WrappedEndQuery);
}

} // namespace

void WatchPrograms()
{
    watching = true;
    HookGlewPointers();
}

void StartRecording()
{
    // Also drops what is left of the last recording, since a vector that was moved from has
    // unspecified contents.
    records.clear();
    recording = true;
}

std::vector<DrawRecord> StopRecording()
{
    recording = false;
    return std::move(records);
}

} // namespace qggpu

// The executable's own definitions of these come first for every library
// the process loads, the plugin too (the executable exports its symbols).
extern "C" {

GLenum GLEWAPIENTRY glewInit(void)
{
    static const auto real = qggpu::Next<GLenum (*)(void)>("glewInit");
    // The library's own glewInit has to come first: it fills the pointers, and would overwrite any
    // wrappers set before it.
    const GLenum result = real();
    qggpu::HookGlewPointers();
    return result;
}

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // Looked up once, on the first call, and kept for the later ones.
    static const auto real = qggpu::Next<void(GLAPIENTRY*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (!qggpu::recording)
        return real(mode, first, count);
    // Every full-screen pass draws its quad as two triangles.
    qggpu::RecordDraw(mode == GL_TRIANGLES && first == 0 && count == 6, [&] { real(mode, first, count); });
}

} // extern "C"
