// The offscreen layers the pieces are drawn into on a debris frame, all of
// the output's size: pieces behind and in front of the picture with the
// light each side emits (one framebuffer, four colour attachments), and the
// floor's contact shadows in a strip over the output's bottom rows.
#pragma once

#include "gl/FramebufferBindingScope.h"
#include "gl/RenderTarget.h"

#include <cstdint>

namespace debris {

enum PieceLayer { kBackLayer, kBackGlowLayer, kFrontLayer, kFrontGlowLayer, kPieceLayerCount };

class PieceLayers {
public:
    // Makes the layers for an output of w x h, or keeps them when they have
    // that size. False leaves nothing behind.
    bool Prepare(std::int32_t w, std::int32_t h);
    void Release();

    // Transparent black everywhere, before the pieces are drawn; the given
    // framebuffers are bound again afterwards.
    void Clear(const gl::FramebufferBindings& restore) const;

    GLuint PiecesFramebuffer() const { return framebuffer_; }
    const gl::RenderTarget& Layer(PieceLayer which) const { return layers_[which]; }
    const gl::RenderTarget& ShadowStrip() const { return shadow_; }
    std::int32_t Width() const { return layers_[kBackLayer].width; }
    std::int32_t Height() const { return layers_[kBackLayer].height; }

    // Output rows the floor shadow can reach: those whose centre lies in the
    // bottom 8 %.
    static std::int32_t ShadowRows(std::int32_t outputHeight);

private:
    gl::RenderTarget layers_[kPieceLayerCount];
    gl::RenderTarget shadow_;
    GLuint framebuffer_ = 0;
};

} // namespace debris
