// The debris particle layer's driver side: 96 pieces whose state lives in
// two sets of four 96 x 1 float stage textures, two atlases of their birth
// looks, the capture buffer the effect is drawn into on a debris frame, the
// layers of the output's size the pieces are drawn into, and the programs:
// simulation, atlas, instanced pieces, floor shadow and the composite.
#pragma once

#include "debris/MaterialTable.h"
#include "debris/PieceLayers.h"
#include "fx/DebrisStage.h"
#include "gl/FramebufferBindingScope.h"
#include "gl/GlScopes.h"
#include "gl/MultiTargetFramebuffer.h"
#include "gl/RenderTarget.h"
#include "gl/SharedTargets.h"
#include "plugin/ScreenQuad.h"
#include "plugin/ShaderProgram.h"

#include <cstdint>

namespace debris {

inline constexpr std::int32_t kPieceCount = 96;
// The period the debris clock is sent with: 1200 pi seconds (about 63
// minutes), in which every twinkle turns a whole number of times.
inline constexpr double kClockPeriod = 1200.0 * 3.14159265358979323846;
inline constexpr std::int32_t kStageCount = 4;
inline constexpr std::int32_t kAtlasWidth = 384;
inline constexpr std::int32_t kAtlasHeight = 256;
// Piece shapes 0..8 (a higher shape draws as the last); the pieces program is
// made for each shape a material needs.
inline constexpr std::int32_t kPieceShapes = 9;

// The layers a shape draws into: only light for Light (5) and Sparks (6), only
// colour for the shapes that are lit, both for Gas Fire (4). A layer a shape
// never draws into is left out of its blending: "over" with nothing on it
// would leave it as it is.
struct ShapeLayers {
    bool colour;
    bool light;
};
constexpr ShapeLayers LayersOfShape(std::int32_t shape)
{
    return {shape != 5 && shape != 6, shape >= 4 && shape <= 6};
}

// How far from a piece's path, in sizes, its shape can cover more than a
// thousandth of a pixel, rounded up: the ring and the shard (0, 1) within
// their largest radius, the leaf (2) within its length and half-width, the
// drop (3) and spark (6) within their width across the path, the gas puff's
// three blobs (4) within 1.93, the light's halo (5) within 4.23, the round
// (7) and square (8) chips within their corners.
inline constexpr float kShapeReach[kPieceShapes] = {0.95f, 0.83f, 1.1f, 1.01f, 2.0f, 4.3f, 1.08f, 1.01f, 1.0f};
constexpr float ShapeReach(std::int32_t shape)
{
    return kShapeReach[shape < 0 ? 0 : (shape >= kPieceShapes ? kPieceShapes - 1 : shape)];
}

// Render is the last draw, the composite of the picture with the layers the
// Pieces and FloorShadow programs drew, on the tiles ReachedTiles marked;
// PictureTiles draws the picture alone on the other tiles.
enum class DebrisProgram { Simulation, Atlas, Pieces, FloorShadow, ReachedTiles, Render, PictureTiles, Count };

class DebrisLayer final : public fx::DebrisStage {
public:
    DebrisLayer();

    // Programs once, and the pieces program of the material's shape (a
    // failure stops the layer until Release), the capture buffer of rw x rh,
    // the stage textures and atlases, cleared when made, and the piece layers
    // of the ow x oh output. False: the layer cannot run this frame.
    bool Prepare(std::int32_t rw, std::int32_t rh, std::int32_t ow, std::int32_t oh, float material,
                 std::int32_t defaultRow) override;

    // The effect is drawn here on a debris frame.
    const gl::RenderTarget* Capture() const override { return capture_ ? &capture_->target : nullptr; }

    // Simulation, atlas and render passes after the effect was drawn into
    // the capture buffer and the host framebuffer is bound again. Ends with
    // the host viewport current.
    void Run(const fx::DebrisFrame& frame, const ffglqs::ScreenQuad& quad) override;

    // Programs, textures and the capture buffer; clears the failed flag.
    // The clock and the frame counter carry on.
    void Release() override;

    // Another fragment text for one program, for tests of the failure path.
    void ReplaceText(DebrisProgram which, const char* fragmentText);

    // Every piece drawn on the whole square of its reach instead of its
    // narrower quad, as the reference for tests of the quads.
    void DrawOnWholeReach(bool on) { wholeReach_ = on; }

    // The picture read through the filter even where it has the output's
    // size, as the reference for tests of the unfiltered read.
    void ReadPictureFiltered(bool on) { pictureFiltered_ = on; }

    // Another pixel budget for the piece layers, for tests of the banding.
    void SetLayerPixelBudget(std::int64_t pixels) { layers_.SetPixelBudget(pixels); }
    const PieceLayers& Layers() const { return layers_; }

    // State, for tests and tools.
    const gl::RenderTarget& Stage(std::int32_t set, std::int32_t stage) const { return stages_[set][stage]; }
    const gl::RenderTarget& Atlas(std::int32_t set) const { return atlases_[set]; }
    std::int32_t CurrentSet() const { return current_; }
    // The debris clock as the pieces program gets it, wrapped into the period.
    float PTime() const;
    // Whole fifteenths of a second on the debris clock, wrapped into the int range.
    std::int32_t BlinkStep() const;
    std::int64_t FrameCount() const { return frames_; }
    // The frame counter and the debris clock in seconds, as after a long
    // run, so a night's state is reached without playing it.
    void SetClock(std::int64_t frames, double seconds)
    {
        frames_ = frames;
        seconds_ = seconds;
    }
    bool BuildFailed() const { return buildFailed_; }
    std::int32_t CaptureWidth() const override { return captureWidth_; }
    std::int32_t CaptureHeight() const override { return captureHeight_; }

    // The seed of the n-th debris frame: the count itself, wrapped into the
    // int range (every 2^31 frames, over a year at 60 frames per second).
    static std::int32_t Seed(std::int64_t frame);

private:
    bool BuildPrograms();
    // The pieces program of a shape and the composite of the layers it draws
    // into, compiled on their first use; nullptr once a program failed (the
    // layer is then off from the next Prepare on).
    ffglqs::ShaderProgram* PiecesProgram(std::int32_t shape);
    // The composite and picture tile programs, for a picture captured at the
    // output's size or not.
    ffglqs::ShaderProgram* CompositeProgram(ShapeLayers drawn, bool captureAtOutputSize);
    ffglqs::ShaderProgram* PictureTilesProgram(bool captureAtOutputSize);
    // `program` made of the texts of `which` with `defines` after the version
    // line, unless it exists.
    ffglqs::ShaderProgram* VariantProgram(DebrisProgram which, ffglqs::ShaderProgram& program,
                                          const char* defines);
    void ReleasePrograms();
    bool CreateTextures();
    void ReleaseTextures();
    void Simulate(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect, std::int32_t seed,
                  const ffglqs::ScreenQuad& quad);
    void BuildAtlas(const fx::DebrisFrame& frame, float aspect, const ffglqs::ScreenQuad& quad);
    // The textures both piece programs read, bound on their units.
    struct PieceTextures {
        explicit PieceTextures(const DebrisLayer& layer);
        gl::ScopedTextureBinding capture, atlas, stage0, stage1, stage2, stage3;
    };
    // The shapeReach of the programs that draw the pieces' quads.
    float QuadReach(const MaterialRow& row) const;
    // The uniforms both piece programs read of a piece's place and reach.
    void BindPieceState(ffglqs::ShaderProgram& p, const fx::DebrisFrame& frame, const MaterialRow& row,
                        float aspect) const;
    // The pieces, one draw of `instances` quads by program `which` over a
    // whole target with the piece textures and state bound;
    // setUniforms(program) adds the rest before the draw.
    template <class SetUniforms>
    void DrawEveryPiece(const gl::RenderTarget& target, DebrisProgram which, std::int32_t instances,
                        const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                        const ffglqs::ScreenQuad& quad, SetUniforms&& setUniforms);
    void DrawFloorShadow(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                         const ffglqs::ScreenQuad& quad);
    void MarkReachedTiles(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                          const ffglqs::ScreenQuad& quad);
    void DrawPieces(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect, std::int32_t band,
                    const ffglqs::ScreenQuad& quad);
    void Composite(const fx::DebrisFrame& frame, const MaterialRow& row, std::int32_t band,
                   const ffglqs::ScreenQuad& quad);
    // Every tile whose reached mark is `reached`, drawn by p.
    void DrawTiles(ffglqs::ShaderProgram& p, bool reached) const;

    // Every program but Pieces, which pieceShapes_ holds one of per shape,
    // Render, which composites_ holds one of per set of layers drawn (both,
    // colour only, light only), and PictureTiles; the last two once for a
    // picture captured below the output's size and once at it.
    ffglqs::ShaderProgram programs_[static_cast<int>(DebrisProgram::Count)];
    ffglqs::ShaderProgram pieceShapes_[kPieceShapes];
    ffglqs::ShaderProgram composites_[2][3];
    ffglqs::ShaderProgram pictureTiles_[2];
    const char* vertexTexts_[static_cast<int>(DebrisProgram::Count)];
    const char* fragmentTexts_[static_cast<int>(DebrisProgram::Count)];
    PieceLayers layers_;
    gl::RenderTarget stages_[2][kStageCount];
    // Each set's four stage textures, which one simulation pass writes.
    gl::MultiTargetFramebuffer stageOutputs_[2];
    gl::RenderTarget atlases_[2];
    gl::SharedTarget* capture_ = nullptr;
    std::int32_t current_ = 0;
    std::int32_t captureWidth_ = 0;
    std::int32_t captureHeight_ = 0;
    // Seconds on the debris clock, in double so a night keeps every frame step.
    double seconds_ = 0.0;
    std::int64_t frames_ = 0;
    bool buildFailed_ = false;
    bool wholeReach_ = false;
    bool pictureFiltered_ = false;
};

} // namespace debris
