/*
 * Sizes, builds, clears and frees the textures a debris frame draws into. Prepare has to succeed
 * before the clears: it derives the shadow rows, reach tiles and band height from the output size,
 * then either completes the whole set or releases it. The clears reuse those textures and take the
 * bindings to put back. Release resets the stored size, so the next Prepare builds again.
 */
#include "debris/PieceLayers.h"

#include "gl/FramebufferBindingScope.h"
#include "gl/ReleaseNames.h"

#include <algorithm>

namespace debris {
namespace {

void ClearToTransparent(const gl::RenderTarget& target, const gl::FramebufferBindings& restore)
{
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl::FramebufferBindingScope bound(target.framebuffer, restore);
    glClearBufferfv(GL_COLOR, 0, zero);
}

} // namespace

// At height 1080 the integer product gives 86, so 87 rows are kept. The outer max keeps the
// texture one row high even for a height of 0.
std::int32_t PieceLayers::ShadowRows(std::int32_t outputHeight)
{
    // Row y counts while (y + 0.5) / height < 0.08; one more for rounding.
    return std::max<std::int32_t>(1, std::min<std::int32_t>(outputHeight, outputHeight * 8 / 100 + 1));
}

std::int32_t PieceLayers::BandRowsFor(std::int32_t w, std::int32_t h, std::int64_t pixelBudget)
{
    const std::int64_t fit = std::max<std::int64_t>(1, pixelBudget / std::max<std::int32_t>(w, 1));
    if (fit >= h) {
        return h;
    }
    // Both divisions round up. For 2560 x 1440 at the default budget 810 rows fit, so two bands
    // are needed, and each gets 720 rows instead of 810 and 630.
    const std::int64_t bands = (h + fit - 1) / fit;
    return static_cast<std::int32_t>((h + bands - 1) / bands);
}

std::int32_t PieceLayers::BandCount() const
{
    // Rounds up, so the last band may cover fewer output rows than the layers hold.
    return BandRows() > 0 ? (outputHeight_ + BandRows() - 1) / BandRows() : 0;
}

void PieceLayers::SetPixelBudget(std::int64_t pixels)
{
    pixelBudget_ = pixels;
    // Prepare compares only the output size, so without this release it would keep layers cut for
    // the old budget.
    Release();
}

bool PieceLayers::Prepare(std::int32_t w, std::int32_t h)
{
    if (framebuffer_ != 0 && outputWidth_ == w && outputHeight_ == h) {
        return true;
    }
    Release();
    // Tiles round up so that partly covered edges get a texel: 1920 x 1080 makes 60 x 34.
    bool ok = shadow_.Create(w, ShadowRows(h), GL_RGBA16F) &&
              reached_.Create((w + kTileSize - 1) / kTileSize, (h + kTileSize - 1) / kTileSize, GL_RGBA8);
    const std::int32_t rows = BandRowsFor(w, h, pixelBudget_);
    for (gl::RenderTarget& layer : layers_) {
        ok = ok && layer.Create(w, rows, GL_RGBA16F);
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
        // Draw buffer state is stored in the framebuffer object, so setting it once is enough. It
        // ties draw buffer k to layer k, which the indexed clears rely on.
        glDrawBuffers(kPieceLayerCount, attachments);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            // A frame clears only the layers its material's shape draws: the
            // others start transparent, never holding what a new texture held.
            const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < kPieceLayerCount; ++k) {
                glClearBufferfv(GL_COLOR, k, zero);
            }
        }
    }
    if (ok) {
        outputWidth_ = w;
        outputHeight_ = h;
    } else {
        Release();
    }
    return ok;
}

// The written array must hold kPieceLayerCount flags.
void PieceLayers::ClearPieceLayers(const bool* written, const gl::FramebufferBindings& restore) const
{
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gl::FramebufferBindingScope bound(framebuffer_, restore);
    for (int k = 0; k < kPieceLayerCount; ++k) {
        if (written[k]) {
            glClearBufferfv(GL_COLOR, k, zero);
        }
    }
}

void PieceLayers::ClearShadowStrip(const gl::FramebufferBindings& restore) const
{
    ClearToTransparent(shadow_, restore);
}

void PieceLayers::ClearReachedTiles(const gl::FramebufferBindings& restore) const
{
    ClearToTransparent(reached_, restore);
}

void PieceLayers::Release()
{
    gl::ReleaseName(glDeleteFramebuffers, framebuffer_);
    for (gl::RenderTarget& layer : layers_) {
        layer.Release();
    }
    shadow_.Release();
    reached_.Release();
    outputWidth_ = 0;
    outputHeight_ = 0;
}

} // namespace debris
