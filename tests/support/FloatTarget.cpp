/*
 * Makes a float texture with a framebuffer around it, clears it and reads it back, and draws the
 * quad that shader tests use to fill it. Create publishes a size only once the framebuffer is
 * complete, and Clear and the read methods rely on that framebuffer. Those methods work inside a
 * Bind scope, so the caller's bindings and viewport survive; DrawFullscreenQuad instead draws into
 * whatever is bound.
 */
#include "support/FloatTarget.h"

#include "host/GlContext.h"

namespace qgtest {

bool FloatTarget::Create(int newWidth, int newHeight)
{
    // Lets Create be called again to change size; a rejected size also leaves the target empty.
    Release();
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    GLint previousTexture = 0;
    GLint previousDraw = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, newWidth, newHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    // Restored before the status is judged, so the failure path leaves the caller's binding alone
    // too.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

void FloatTarget::Release()
{
    if (framebuffer) {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    if (texture) {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    width = 0;
    height = 0;
}

FloatTarget::Bind::Bind(const FloatTarget& target)
{
    // Draw and read bindings are saved apart because the GL_FRAMEBUFFER bind below replaces both,
    // and a caller may have two different ones.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
}

FloatTarget::Bind::~Bind()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void FloatTarget::Clear(float r, float g, float b, float a) const
{
    Bind bind(*this);
    // The clear colour is context state that Bind does not cover, so it is put back by hand.
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

std::vector<float> FloatTarget::Read() const
{
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    // An empty target has size 0 x 0, so nothing is bound or read; a 2 x 3 target gives 24 floats.
    if (pixels.empty())
        return pixels;
    Bind bind(*this);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<float> FloatTarget::ReadTexel(int x, int y) const
{
    std::vector<float> texel(4, 0.0f);
    Bind bind(*this);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
    return texel;
}

namespace {

// One vertex array and buffer for the whole test run, in the shared context.
struct FullscreenQuad {
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    void* context = nullptr;
};

} // namespace

void DrawFullscreenQuad()
{
    static FullscreenQuad quad;
    static const float kVertices[] = {
        // x, y, u, v
        -1.f, -1.f, 0.f, 0.f, 1.f, -1.f, 1.f, 0.f, -1.f, 1.f, 0.f, 1.f,
        -1.f, 1.f, 0.f, 1.f, 1.f, -1.f, 1.f, 0.f, 1.f, 1.f, 1.f, 1.f,
    };
    GLint previousArray = 0;
    GLint previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    // Vertex arrays belong to one context: make a new one if the tests moved.
    void* context = ffglhost::HeadlessGlContext::CurrentNativeHandle();
    // The handle check catches a switch of context, and glIsVertexArray can catch a new context
    // that reuses the old handle. Names from the former context are dropped without deletion,
    // since here they could mean other objects.
    if (!quad.vertexArray || quad.context != context || !glIsVertexArray(quad.vertexArray)) {
        quad.context = context;
        glGenVertexArrays(1, &quad.vertexArray);
        glGenBuffers(1, &quad.buffer);
        glBindVertexArray(quad.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, quad.buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The stride is 16 bytes, with the position at offset 0 and the uv after two floats at
        // offset 8. The vertex array records the layout and the buffer, so later calls only bind
        // the array.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<const void*>(2 * sizeof(float)));
    }
    glBindVertexArray(quad.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

} // namespace qgtest
