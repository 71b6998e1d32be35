#include "debris/PieceLayers.h"

#include "gl/FramebufferBindingScope.h"

#include <algorithm>

namespace debris {

std::int32_t PieceLayers::ShadowRows(std::int32_t outputHeight)
{
    // Row y counts while (y + 0.5) / height < 0.08; one more for rounding.
    return std::max<std::int32_t>(1, std::min<std::int32_t>(outputHeight, outputHeight * 8 / 100 + 1));
}

bool PieceLayers::Prepare(std::int32_t w, std::int32_t h)
{
    if (framebuffer_ != 0 && Width() == w && Height() == h) {
        return true;
    }
    Release();
    bool ok = shadow_.Create(w, ShadowRows(h), GL_RGBA16F);
    for (gl::RenderTarget& layer : layers_) {
        ok = ok && layer.Create(w, h, GL_RGBA16F);
    }
    if (ok) {
        glGenFramebuffers(1, &framebuffer_);
        ok = framebuffer_ != 0;
    }
    if (ok) {
        gl::FramebufferBindingScope bound(framebuffer_);
        GLenum attachments[kPieceLayerCount];
        for (int k = 0; k < kPieceLayerCount; ++k) {
            attachments[k] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(k);
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[k], GL_TEXTURE_2D, layers_[k].colourTexture, 0);
        }
        glDrawBuffers(kPieceLayerCount, attachments);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!ok) {
        Release();
    }
    return ok;
}

void PieceLayers::Clear(const gl::FramebufferBindings& restore) const
{
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    {
        gl::FramebufferBindingScope bound(framebuffer_, restore);
        for (int k = 0; k < kPieceLayerCount; ++k) {
            glClearBufferfv(GL_COLOR, k, zero);
        }
    }
    gl::FramebufferBindingScope bound(shadow_.framebuffer, restore);
    glClearBufferfv(GL_COLOR, 0, zero);
}

void PieceLayers::Release()
{
    if (framebuffer_ != 0) {
        glDeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
    }
    for (gl::RenderTarget& layer : layers_) {
        layer.Release();
    }
    shadow_.Release();
}

} // namespace debris
