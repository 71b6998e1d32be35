/*
 * Makes a set of GL objects that stand for a host's own state and binds them around plugin calls.
 * Create makes the objects, Apply binds them before a call, Reset unbinds them and Release deletes
 * them. Each step acts on whichever context is current, and the stored names belong to the one
 * Create ran in, so that context must be current throughout.
 */
#include "support/OddHostState.h"

#include "host/HostProgram.h"

#include <utility>

namespace qgtest {

namespace {

GLuint CompileTrivialProgram()
{
    const char* vertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    return ffglhost::LinkHostProgram(vertex, fragment);
}

GLuint MakeTexture(int size)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

bool OddHostState::Create()
{
    // Without this a second Create would overwrite the names and leak the objects behind them.
    Release();
    program_ = CompileTrivialProgram();
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint& texture : textures_)
        texture = MakeTexture(4);
    readTexture_ = MakeTexture(8);
    glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, readTexture_, 0);
    // Asked before the unbind below, since the query is about the framebuffer bound at that
    // moment.
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A GL error pending from before Create also makes this false. After a failure, the objects
    // made so far stay until Release or the next Create.
    return program_ != 0 && complete && glGetError() == GL_NO_ERROR;
}

void OddHostState::Apply(GLuint hostFramebuffer, int width, int height) const
{
    glUseProgram(program_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    // The index pairs textures_ with kTexturedUnits, so both need five entries: textures_[3] goes
    // to unit 5.
    for (int i = 0; i < 5; ++i) {
        glActiveTexture(GL_TEXTURE0 + kTexturedUnits[i]);
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
    }
    // Has to follow the loop, which moves the active unit.
    glActiveTexture(GL_TEXTURE3);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hostFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height);
    // Blending as a plain copy: odd to leave on, harmless to the picture.
    glEnable(GL_BLEND);
    // Source times one plus destination times zero: 0.3 drawn over 0.8 gives 0.3.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
}

void OddHostState::Reset()
{
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int unit : kTexturedUnits) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // This target clears the draw and read bindings together, which Apply set separately.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Zeroed names make a repeated call do nothing. GL puts off deleting a program that is still in
// use, so Reset belongs before this.
void OddHostState::Release()
{
    if (program_) {
        glDeleteProgram(program_);
        program_ = 0;
    }
    if (vertexArray_) {
        glDeleteVertexArrays(1, &vertexArray_);
        vertexArray_ = 0;
    }
    if (buffer_) {
        glDeleteBuffers(1, &buffer_);
        buffer_ = 0;
    }
    for (GLuint& texture : textures_) {
        if (texture) {
            glDeleteTextures(1, &texture);
            texture = 0;
        }
    }
    // Goes before its texture, which GL would otherwise keep alive through the attachment.
    if (readFramebuffer_) {
        glDeleteFramebuffers(1, &readFramebuffer_);
        readFramebuffer_ = 0;
    }
    if (readTexture_) {
        glDeleteTextures(1, &readTexture_);
        readTexture_ = 0;
    }
}

} // namespace qgtest
