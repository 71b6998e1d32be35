#include "gl/RenderTarget.h"

#include "ffgl/FailureReport.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/ReleaseNames.h"

#include <cstdlib>
#include <limits>

namespace gl {
namespace {

bool IsColourFormat(GLenum format)
{
    return format == GL_RGBA8 || format == GL_R8 || format == GL_R32F || format == GL_RGBA16F || format == GL_RGBA32F;
}

// Sizes GL would refuse are turned away before any GL call, so a failed
// create leaves no error behind in the host's context.
bool IsAllocatableSize(std::int32_t w, std::int32_t h)
{
    if (w <= 0 || h <= 0)
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return w <= maxSize && h <= maxSize;
}

// Puts back the texture bound to GL_TEXTURE_2D on the active unit, and takes
// any host pixel-unpack buffer out of the way while the storage is defined:
// with one bound, the null data pointer would be read as an offset into it.
class TextureAllocationScope {
public:
    TextureAllocationScope()
    {
        GLint texture = 0;
        GLint unpackBuffer = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        texture_ = static_cast<GLuint>(texture);
        unpackBuffer_ = static_cast<GLuint>(unpackBuffer);
        if (unpackBuffer_ != 0)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~TextureAllocationScope()
    {
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (unpackBuffer_ != 0)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer_);
    }
    TextureAllocationScope(const TextureAllocationScope&) = delete;
    TextureAllocationScope& operator=(const TextureAllocationScope&) = delete;

private:
    GLuint texture_ = 0;
    GLuint unpackBuffer_ = 0;
};

// FX_POISON_TARGETS, a debugging aid read at every creation (set-up work):
// new targets start as NaN (float formats) or as half-covered magenta, which
// is not a premultiplied colour (8-bit), instead of undefined memory. A pass
// that reads a target before its first write then shows in the picture.
bool PoisonNewTargets()
{
    return std::getenv("FX_POISON_TARGETS") != nullptr;
}

void Poison(GLenum format)
{
    const GLfloat nan = std::numeric_limits<GLfloat>::quiet_NaN();
    const GLfloat loudFloat[4] = {nan, nan, nan, nan};
    const GLfloat loudByte[4] = {1.0f, 0.0f, 1.0f, 0.5f};
    glClearBufferfv(GL_COLOR, 0, format == GL_RGBA8 || format == GL_R8 ? loudByte : loudFloat);
}

} // namespace

bool RenderTarget::Create(std::int32_t w, std::int32_t h, GLenum format)
{
    if (framebuffer != 0)
        return false;
    if (!IsColourFormat(format) || !IsAllocatableSize(w, h)) {
        ffgl::ReportFailure("render target %dx%d, format 0x%04x: not a size and colour format GL can make", w, h,
                            format);
        return false;
    }

    width = w;
    height = h;
    internalFormat = format;

    glGenFramebuffers(1, &framebuffer);
    glGenTextures(1, &colourTexture);
    if (framebuffer == 0 || colourTexture == 0) {
        ffgl::ReportFailure("render target %dx%d: GL gave no framebuffer or texture name", w, h);
        Release();
        return false;
    }

    {
        TextureAllocationScope keep;
        glBindTexture(GL_TEXTURE_2D, colourTexture);
        const bool bytes = format == GL_RGBA8 || format == GL_R8;
        const GLenum pixelType = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
        const GLenum pixelFormat = format == GL_R32F || format == GL_R8 ? GL_RED : GL_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, pixelFormat, pixelType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    GLenum status = 0;
    {
        FramebufferBindingScope bind(framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status == GL_FRAMEBUFFER_COMPLETE && PoisonNewTargets()) {
            Poison(format);
        }
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ffgl::ReportFailure("render target %dx%d, format 0x%04x: framebuffer incomplete (status 0x%04x)", w, h,
                            format, status);
        Release();
        return false;
    }
    return true;
}

bool RenderTarget::AddDepthBuffer()
{
    if (framebuffer == 0 || depthTexture != 0)
        return false;
    glGenTextures(1, &depthTexture);
    if (depthTexture == 0) {
        ffgl::ReportFailure("render target %dx%d: GL gave no depth texture name", width, height);
        return false;
    }
    {
        TextureAllocationScope keep;
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    FramebufferBindingScope bind(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        ffgl::ReportFailure("render target %dx%d: no depth buffer (framebuffer status 0x%04x)", width, height,
                            status);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &depthTexture);
        depthTexture = 0;
        return false;
    }
    return true;
}

void RenderTarget::Release()
{
    width = 0;
    height = 0;
    ReleaseName(glDeleteFramebuffers, framebuffer);
    ReleaseName(glDeleteRenderbuffers, depthRenderbuffer);
    ReleaseName(glDeleteTextures, depthTexture);
    ReleaseName(glDeleteTextures, colourTexture);
}

FFGLTextureStruct RenderTarget::TextureInfo() const
{
    const FFUInt32 w = static_cast<FFUInt32>(width);
    const FFUInt32 h = static_cast<FFUInt32>(height);
    return FFGLTextureStruct{w, h, w, h, colourTexture};
}

} // namespace gl
