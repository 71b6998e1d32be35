// The offscreen layers the pieces are drawn into on a debris frame: pieces
// behind and in front of the picture with the light each side emits (one
// framebuffer, four colour attachments of half floats), and the floor's
// contact shadows in a strip over the output's bottom rows.
//
// The four piece layers hold a band of the output's rows, never more pixels
// than a 1080p frame: a larger output is drawn band by band through the same
// layers, which keeps them at a quarter of a 4K frame's 253 MiB. Outputs up
// to 1080p are one band.
//
// Beside them, one texel for each 32 x 32 pixel tile of the output marks the
// tiles a piece can reach this frame: only those are composited with the
// layers, the rest of the output is the picture alone.
#pragma once

#include "gl/FramebufferBindingScope.h"
#include "gl/RenderTarget.h"

#include <cstdint>

namespace debris {

enum PieceLayer { kBackLayer, kBackGlowLayer, kFrontLayer, kFrontGlowLayer, kPieceLayerCount };

class PieceLayers {
public:
    // The layers hold at most this many pixels unless one output row is wider.
    static constexpr std::int64_t kPixelBudget = 1920 * 1080;
    // Output pixels along each side of a tile of the reach map.
    static constexpr std::int32_t kTileSize = 32;

    // Makes the layers for an output of w x h, or keeps them when they have
    // that size. False leaves nothing behind.
    bool Prepare(std::int32_t w, std::int32_t h);
    void Release();

    // Another budget for the layers' pixels, for tests of the banding; the
    // next Prepare makes the layers anew.
    void SetPixelBudget(std::int64_t pixels);

    // Transparent black in every piece layer, before a band's pieces are
    // drawn, or in the shadow strip; the given framebuffers are bound again
    // afterwards.
    // The layers a shape draws (written[k] for layer k): the composite reads
    // only those, so the others are left as they are.
    void ClearPieceLayers(const bool* written, const gl::FramebufferBindings& restore) const;
    void ClearShadowStrip(const gl::FramebufferBindings& restore) const;
    void ClearReachedTiles(const gl::FramebufferBindings& restore) const;

    GLuint PiecesFramebuffer() const { return framebuffer_; }
    const gl::RenderTarget& Layer(PieceLayer which) const { return layers_[which]; }
    const gl::RenderTarget& ShadowStrip() const { return shadow_; }
    // One texel per tile of the output, 1 where a piece may have drawn.
    const gl::RenderTarget& ReachedTiles() const { return reached_; }
    std::int32_t Width() const { return outputWidth_; }
    std::int32_t OutputHeight() const { return outputHeight_; }
    // Output rows per band (the layers' height) and the bands that cover the
    // output; band k starts at output row k * BandRows().
    std::int32_t BandRows() const { return layers_[kBackLayer].height; }
    std::int32_t BandCount() const;

    // Output rows the floor shadow can reach: those whose centre lies in the
    // bottom 8 %.
    static std::int32_t ShadowRows(std::int32_t outputHeight);
    // Rows of a band: all of h when w x h fits the budget, else as many as
    // fit, spread evenly over the fewest bands, at least one.
    static std::int32_t BandRowsFor(std::int32_t w, std::int32_t h, std::int64_t pixelBudget);

private:
    gl::RenderTarget layers_[kPieceLayerCount];
    gl::RenderTarget shadow_;
    gl::RenderTarget reached_;
    GLuint framebuffer_ = 0;
    std::int32_t outputWidth_ = 0;
    std::int32_t outputHeight_ = 0;
    std::int64_t pixelBudget_ = kPixelBudget;
};

} // namespace debris
