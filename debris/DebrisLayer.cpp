/*
 * Simulates a fixed number of pieces on the GPU and composites them over a captured picture.
 * Prepare must succeed before Run: it makes the programs, the capture target, the textures and the
 * layers sized for the output. Piece state and atlas exist in two sets; a frame reads the set at
 * current_, writes the other, then flips. The drawing after the flip reads the new set: floor
 * shadow and reached tiles once, then pieces and composite band by band. A failed compile sets
 * buildFailed_, which stops further attempts until Release.
 */
#include "debris/DebrisLayer.h"

#include "ffgl/FailureReport.h"
#include "gl/PassDraw.h"
#include "gl/GlScopes.h"
#include "gl/FrameRenderState.h"
#include "shaders/DebrisAtlasPass.h"
#include "shaders/DebrisCompositePass.h"
#include "shaders/DebrisFloorShadowPass.h"
#include "shaders/DebrisReachedTilesPass.h"
#include "shaders/DebrisSimulationPass.h"
#include "shaders/PassVertexShader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace debris {
namespace {

int Index(DebrisProgram which)
{
    return static_cast<int>(which);
}

// Programs made in variants on their first use, not with the others.
bool IsVariant(int program)
{
    return program == Index(DebrisProgram::Pieces) || program == Index(DebrisProgram::Render) ||
           program == Index(DebrisProgram::PictureTiles);
}

// Capture aspect when no size is stored.
constexpr float kDefaultAspect = 1.7778f;

const char* const kStageSamplers[kStageCount] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

// Texture units of the piece and floor shadow programs.
constexpr GLuint kCaptureUnit = 0;
constexpr GLuint kAtlasUnit = 1;
// The four stage textures take units 2 to 5, in the order of kStageSamplers; PieceTextures binds
// them and BindPieceState points the samplers at them.
constexpr GLuint kFirstStageUnit = 2;

// Premultiplied "over": a later piece covers the earlier ones, and light,
// written with alpha 0, adds up.
constexpr gl::BlendMode kOver{GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA,
                                  GL_FUNC_ADD, GL_FUNC_ADD};
// The darkest contact shadow wins.
constexpr gl::BlendMode kDarkest{GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_MAX, GL_MAX};

// The row's collide value is missing here because Simulate scales it by the frame's own and sets
// the product itself.
void SetMaterialUniforms(ffglqs::ShaderProgram& p, const MaterialRow& row)
{
    p.SetFloat("mG", row.mG);
    p.SetFloat("mTau", row.mTau);
    p.SetFloat("mInherit", row.mInherit);
    p.SetFloat("mPop", row.mPop);
    p.SetFloat("mSpin", row.mSpin);
    p.SetFloat("mLife", row.mLife);
    p.SetFloat("mSizeMin", row.mSizeMin);
    p.SetFloat("mSizeMax", row.mSizeMax);
    p.SetFloat("mSpawn", row.mSpawn);
    p.SetFloat("mDrip", row.mDrip);
    p.SetFloat("mTurb", row.mTurb);
    p.SetFloat("mSizeBy", row.mSizeBy);
    p.SetFloat("mRest", row.mRest);
    p.SetFloat("mFric", row.mFric);
}

// FX_DEBRIS_FRAMES, a debugging aid read when a layer is made: its frame
// counter starts at this count and its clock at as many sixtieths of a
// second, so a long run's state is reached without playing it.
std::int64_t StartingFrameCount()
{
    const char* text = std::getenv("FX_DEBRIS_FRAMES");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long long count = std::strtoll(text, &end, 10);
    // Text without leading digits leaves end at text and counts as 0, as do negative numbers;
    // "600x" gives 600.
    return end != text && count > 0 ? count : 0;
}

} // namespace

// Both text arrays are indexed by DebrisProgram, so their entries must stay in the order of that
// enum, as must the labels below.
DebrisLayer::DebrisLayer()
    : vertexTexts_{shaders::kPassVS,
                   shaders::kPassVS,
                   shaders::kDebrisPieceVS.text,
                   shaders::kDebrisFloorShadowVS.text,
                   shaders::kDebrisReachedTilesVS.text,
                   shaders::kDebrisTileVS,
                   shaders::kDebrisTileVS},
      fragmentTexts_{shaders::kDebrisSimulationFS,      shaders::kDebrisAtlasFS,
                     shaders::kDebrisPieceFS.text,      shaders::kDebrisFloorShadowFS.text,
                     shaders::kDebrisReachedTilesFS,    shaders::kDebrisCompositeFS,
                     shaders::kDebrisPictureTileFS.text}
{
    static const char* const kLabels[] = {"debris simulation",   "debris atlas",     "debris pieces",
                                          "debris floor shadow", "debris reach",     "debris composite",
                                          "debris picture tiles"};
    // Catches a program added without a label, but not labels in the wrong order.
    static_assert(sizeof kLabels / sizeof kLabels[0] == static_cast<std::size_t>(DebrisProgram::Count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(DebrisProgram::Count); ++i)
        programs_[i].SetLabel(kLabels[i]);
    // The variants live in tables of their own, since their slots in programs_ are skipped by
    // BuildPrograms. They share the label of the program they vary.
    for (ffglqs::ShaderProgram& shape : pieceShapes_)
        shape.SetLabel(kLabels[Index(DebrisProgram::Pieces)]);
    for (auto& size : composites_)
        for (ffglqs::ShaderProgram& composite : size)
            composite.SetLabel(kLabels[Index(DebrisProgram::Render)]);
    for (ffglqs::ShaderProgram& picture : pictureTiles_)
        picture.SetLabel(kLabels[Index(DebrisProgram::PictureTiles)]);
    const std::int64_t start = StartingFrameCount();
    // A start of 600 frames puts the clock at 10 seconds, as if the layer had run at 60 frames per
    // second.
    SetClock(start, static_cast<double>(start) / 60.0);
}

// The text is read when a program compiles, so one already linked keeps its old text until it is
// released and built again.
void DebrisLayer::ReplaceText(DebrisProgram which, const char* fragmentText)
{
    fragmentTexts_[Index(which)] = fragmentText;
}

// Keeps the low 31 bits, so the shader's int is never negative: 2147483647 is followed by 0.
std::int32_t DebrisLayer::Seed(std::int64_t frame)
{
    return static_cast<std::int32_t>(frame & 0x7fffffff);
}

// The remainder is taken in double before narrowing. A float holding the whole running time would
// lose the small step between frames as the seconds grow.
float DebrisLayer::PTime() const
{
    return static_cast<float>(std::fmod(seconds_, kClockPeriod));
}

// Counts fifteenths of a second: at 2.5 s, 37.5 is floored to 37. The mask keeps the result
// non-negative, as in Seed.
std::int32_t DebrisLayer::BlinkStep() const
{
    return static_cast<std::int32_t>(static_cast<std::int64_t>(std::floor(seconds_ * 15.0)) & 0x7fffffff);
}

// Compiles the programs that are not variants and skips those already linked. The first failure
// ends the loop, releases what was built and sets buildFailed_, so that Prepare does not compile
// the same broken text again on each call.
bool DebrisLayer::BuildPrograms()
{
    bool ok = true;
    for (int i = 0; i < Index(DebrisProgram::Count) && ok; ++i) {
        ok = IsVariant(i) || programs_[i].Name() != 0 ||
             programs_[i].Compile(vertexTexts_[i], std::string(), fragmentTexts_[i]);
    }
    if (!ok) {
        ReleasePrograms();
        buildFailed_ = true;
    }
    return ok;
}

// Returns the linked program, compiling it on first use, or null on failure. The caller passes the
// slot that belongs to the defines: a slot already linked is returned without looking at them. One
// failure sets buildFailed_, after which even linked variants are refused.
ffglqs::ShaderProgram* DebrisLayer::VariantProgram(DebrisProgram which, ffglqs::ShaderProgram& program,
                                                   const char* defines)
{
    if (buildFailed_) {
        return nullptr;
    }
    if (program.Name() == 0) {
        const std::string text = fragmentTexts_[Index(which)];
        // GLSL wants #version ahead of other code, so the defines go in after the first line. The
        // text must therefore begin with its version line and end that line with a newline.
        const std::size_t body = text.find('\n') + 1;
        if (!program.Compile(vertexTexts_[Index(which)], std::string(),
                             text.substr(0, body) + defines + text.substr(body))) {
            buildFailed_ = true;
            return nullptr;
        }
    }
    return &program;
}

ffglqs::ShaderProgram* DebrisLayer::PiecesProgram(std::int32_t shape)
{
    // The shape fixed: the compiler drops the other shapes' code, which a
    // branch on a uniform would run.
    static const char* const kShapeDefines[kPieceShapes] = {
        "#define PIECE_SHAPE 0\n", "#define PIECE_SHAPE 1\n", "#define PIECE_SHAPE 2\n",
        "#define PIECE_SHAPE 3\n", "#define PIECE_SHAPE 4\n", "#define PIECE_SHAPE 5\n",
        "#define PIECE_SHAPE 6\n", "#define PIECE_SHAPE 7\n", "#define PIECE_SHAPE 8\n"};
    // A shape outside the table draws as the nearest one in it: with nine shapes, 12 becomes 8 and
    // -1 becomes 0.
    const std::int32_t fixed = std::clamp(shape, 0, kPieceShapes - 1);
    return VariantProgram(DebrisProgram::Pieces, pieceShapes_[fixed], kShapeDefines[fixed]);
}

ffglqs::ShaderProgram* DebrisLayer::CompositeProgram(ShapeLayers drawn, bool captureAtOutputSize)
{
    static const char* const kLayerDefines[2][3] = {
        {"#define DRAWS_COLOUR 1\n#define DRAWS_LIGHT 1\n", "#define DRAWS_COLOUR 1\n#define DRAWS_LIGHT 0\n",
         "#define DRAWS_COLOUR 0\n#define DRAWS_LIGHT 1\n"},
        {"#define CAPTURE_AT_OUTPUT_SIZE 1\n#define DRAWS_COLOUR 1\n#define DRAWS_LIGHT 1\n",
         "#define CAPTURE_AT_OUTPUT_SIZE 1\n#define DRAWS_COLOUR 1\n#define DRAWS_LIGHT 0\n",
         "#define CAPTURE_AT_OUTPUT_SIZE 1\n#define DRAWS_COLOUR 0\n#define DRAWS_LIGHT 1\n"}};
    // Matches the columns of kLayerDefines: 0 for colour and light, 1 for colour alone, 2 for the
    // rest. The composites_ slot uses the same two indices, so table and slots must change
    // together.
    const int variant = drawn.colour && drawn.light ? 0 : (drawn.colour ? 1 : 2);
    const int size = captureAtOutputSize ? 1 : 0;
    return VariantProgram(DebrisProgram::Render, composites_[size][variant], kLayerDefines[size][variant]);
}

ffglqs::ShaderProgram* DebrisLayer::PictureTilesProgram(bool captureAtOutputSize)
{
    static const char* const kSizeDefines[2] = {"", "#define CAPTURE_AT_OUTPUT_SIZE 1\n"};
    const int size = captureAtOutputSize ? 1 : 0;
    return VariantProgram(DebrisProgram::PictureTiles, pictureTiles_[size], kSizeDefines[size]);
}

// Leaves buildFailed_ as it is: the failure paths in BuildPrograms and Prepare call this too, and
// clearing the flag here would make them retry at the next Prepare.
void DebrisLayer::ReleasePrograms()
{
    for (ffglqs::ShaderProgram& program : programs_) {
        program.Release();
    }
    for (ffglqs::ShaderProgram& shape : pieceShapes_) {
        shape.Release();
    }
    for (auto& size : composites_) {
        for (ffglqs::ShaderProgram& composite : size) {
            composite.Release();
        }
    }
    for (ffglqs::ShaderProgram& picture : pictureTiles_) {
        picture.Release();
    }
}

// Makes what does not exist yet, so a call after a partial failure carries on with the textures
// already made. Both sets are cleared at the end, because a new texture's contents are undefined
// and would be read as live pieces.
bool DebrisLayer::CreateTextures()
{
    for (int set = 0; set < 2; ++set) {
        for (gl::RenderTarget& stage : stages_[set]) {
            // One texel per piece in a single row. The four stages together hold a piece's state,
            // in floats so that values are not limited to 0 to 1.
            if (!stage.Exists() && !stage.Create(kPieceCount, 1, GL_RGBA32F)) {
                return false;
            }
        }
        const gl::RenderTarget* stages = stages_[set];
        // One framebuffer over the four stages of a set lets a single simulation pass write them
        // together, so the stages have to exist first.
        if (!stageOutputs_[set].Exists() &&
            !stageOutputs_[set].Create({&stages[0], &stages[1], &stages[2], &stages[3]})) {
            return false;
        }
        if (!atlases_[set].Exists() && !atlases_[set].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8)) {
            return false;
        }
    }
    // Every piece starts dead, every tile transparent.
    for (int set = 0; set < 2; ++set) {
        for (const gl::RenderTarget& stage : stages_[set]) {
            gl::ClearTarget(stage);
        }
        gl::ClearTarget(atlases_[set]);
    }
    return true;
}

void DebrisLayer::ReleaseTextures()
{
    for (int set = 0; set < 2; ++set) {
        // The framebuffer goes before the stage textures attached to it.
        stageOutputs_[set].Release();
        for (gl::RenderTarget& stage : stages_[set]) {
            stage.Release();
        }
        atlases_[set].Release();
    }
}

// Makes whatever the next Run needs and returns false when something is lacking; Run should then
// not be called. Once things exist, a repeated call with the same sizes and shape finds the
// programs and textures in place. The render size rw x rh is that of the capture, the output size
// ow x oh that of the layers.
bool DebrisLayer::Prepare(std::int32_t rw, std::int32_t rh, std::int32_t ow, std::int32_t oh, float material,
                          std::int32_t defaultRow)
{
    if (rw <= 0 || rh <= 0 || ow <= 0 || oh <= 0) {
        ffgl::ReportFailure("debris layer: no size to draw at (render %dx%d, output %dx%d)", rw, rh, ow, oh);
        return false;
    }
    bool built = true;
    for (int i = 0; i < Index(DebrisProgram::Count); ++i) {
        built = built && (IsVariant(i) || programs_[i].Name() != 0);
    }
    // After a failed build the names are 0 and buildFailed_ is set, so this returns at once
    // instead of compiling again.
    if (!built && (buildFailed_ || !BuildPrograms())) {
        return false;
    }
    // The variants are compiled here because a failure can still be reported before anything is
    // drawn, and because compiling during Run would stall a frame.
    const std::int32_t shape = kMaterials[MaterialRowIndex(material, defaultRow)].mShape;
    // Equal sizes alone are not enough: a filtered picture also needs the general variant.
    // Composite repeats this test and must agree with it, or it would ask for variants not made
    // here.
    const bool captureAtOutputSize = rw == ow && rh == oh && !pictureFiltered_;
    if (PiecesProgram(shape) == nullptr || CompositeProgram(LayersOfShape(shape), captureAtOutputSize) == nullptr ||
        PictureTilesProgram(captureAtOutputSize) == nullptr) {
        // VariantProgram has set buildFailed_ by now, so later calls stop at the check above until
        // Release.
        ReleasePrograms();
        return false;
    }
    if (!gl::SharedTargets::Acquire(capture_, rw, rh)) {
        return false;
    }
    // The second atlas is made last: its existence means the whole set.
    if (!atlases_[1].Exists() && !CreateTextures()) {
        return false;
    }
    if (!layers_.Prepare(ow, oh)) {
        return false;
    }
    // A new size keeps the pieces at their picture positions.
    captureWidth_ = rw;
    captureHeight_ = rh;
    return true;
}

// Advances the simulation by frame.dt and draws one frame. The order matters: the atlas is built
// from the newly simulated stages, the flip makes both current, and the drawing steps read through
// current_.
void DebrisLayer::Run(const fx::DebrisFrame& frame, const ffglqs::ScreenQuad& quad)
{
    const MaterialRow& row = kMaterials[MaterialRowIndex(frame.material, frame.defaultRow)];
    const float aspect = captureHeight_ > 0
                             ? static_cast<float>(captureWidth_) / static_cast<float>(captureHeight_)
                             : kDefaultAspect;
    // Counted before the seed is taken, so a layer started at 0 simulates its first frame with
    // seed 1.
    ++frames_;
    const std::int32_t seed = Seed(frames_);
    seconds_ += frame.dt;

    Simulate(frame, row, aspect, seed, quad);
    BuildAtlas(frame, aspect, quad);
    // Flipping before BuildAtlas would make it read the old stages and write over the atlas it
    // should carry forward.
    current_ ^= 1;

    DrawFloorShadow(frame, row, aspect, quad);
    MarkReachedTiles(frame, row, aspect, quad);
    // Each band of output rows: its pieces into the layers, then its rows of
    // the output composited from them.
    for (std::int32_t band = 0; band < layers_.BandCount(); ++band) {
        DrawPieces(frame, row, aspect, band, quad);
        // DrawPieces leaves the viewport at the size of the layers, so the output's own is set
        // again for each band.
        glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
        Composite(frame, row, band, quad);
    }
}

// Computes the next state of the pieces from the current one. The result goes to the other set
// because GL leaves sampling a texture that is being drawn to undefined.
void DebrisLayer::Simulate(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect, std::int32_t seed,
                           const ffglqs::ScreenQuad& quad)
{
    ffglqs::ShaderProgram& program = programs_[Index(DebrisProgram::Simulation)];
    const gl::RenderTarget* now = stages_[current_];
    // The frame's strength scales the material's: 0.5 and 0.8 give 0.4, and a 0 in either gives 0.
    const float collide = frame.collide * row.collide;
    gl::DrawPass(stageOutputs_[current_ ^ 1], frame.host, program, quad,
                 {{0, capture_->target.colourTexture, "fxTex"},
                  {1, now[0].colourTexture, "s0Tex"},
                  {2, now[1].colourTexture, "s1Tex"},
                  {3, now[2].colourTexture, "s2Tex"},
                  {4, frame.physicsField, "physTex"},
                  {5, frame.maskField, "fieldTex"},
                  {6, frame.motionField, "motionTex"},
                  {7, now[3].colourTexture, "s3Tex"}},
                 [&](ffglqs::ShaderProgram& p) {
                     p.SetFloat("useMotion", frame.useMotion ? 1.0f : 0.0f);
                     p.SetFloat("dt", frame.dt);
                     p.SetFloat("amount", frame.amount);
                     p.SetFloat("inertia", frame.inertia);
                     p.SetInt("seed", seed);
                     p.SetFloat("aspect", aspect);
                     SetMaterialUniforms(p, row);
                     p.SetFloat("mCollide", collide);
                     p.SetFloat("mFloor", frame.ground);
                 });
}

// Reads stages 0 and 2 of the set Simulate has just written, together with the atlas of the
// previous frame, and writes the atlas that belongs to the new set. It has to run before current_
// flips.
void DebrisLayer::BuildAtlas(const fx::DebrisFrame& frame, float aspect, const ffglqs::ScreenQuad& quad)
{
    const int next = current_ ^ 1;
    gl::DrawPass(atlases_[next], frame.host, programs_[Index(DebrisProgram::Atlas)], quad,
                 {{0, capture_->target.colourTexture, "fxTex"},
                  {1, atlases_[current_].colourTexture, "prevAtlas"},
                  {2, stages_[next][0].colourTexture, "s0Tex"},
                  {3, stages_[next][2].colourTexture, "s2Tex"}},
                 [&](ffglqs::ShaderProgram& p) { p.SetFloat("aspect", aspect); });
}

// Sets the uniforms shared by the programs that place pieces: the floor shadow, the reached tiles
// and the pieces themselves. The caller makes the program current first and keeps a PieceTextures
// alive through the draw, as this sets sampler units but binds no textures.
void DebrisLayer::BindPieceState(ffglqs::ShaderProgram& p, const fx::DebrisFrame& frame, const MaterialRow& row,
                                 float aspect) const
{
    for (int stage = 0; stage < kStageCount; ++stage) {
        p.SetInt(kStageSamplers[stage], static_cast<int>(kFirstStageUnit) + stage);
    }
    p.SetFloat("aspect", aspect);
    p.SetFloat("lastDt", frame.dt);
    p.SetFloat("mStretch", row.mStretch);
    p.SetFloat("mExpand", row.mExpand);
    p.SetFloat("mFlutA", row.mFlutA);
    p.SetFloat("mFlutW", row.mFlutW);
    p.SetFloat("mQuant", row.mQuant);
    // The size of the whole output, not of a band; DrawPieces passes the band's place separately.
    p.SetVec2("outputSize", static_cast<float>(layers_.Width()), static_cast<float>(layers_.OutputHeight()));
}

// Used for marking tiles as well as for drawing pieces. The two must agree, or a piece could draw
// into a tile that was not marked and be left out by Composite.
float DebrisLayer::QuadReach(const MaterialRow& row) const
{
    // A reach beyond any piece's makes its quad the square of its reach.
    return wholeReach_ ? 1e30f : ShapeReach(row.mShape);
}

// Binds the set at current_, which after the flip in Run is the new state. The bindings last as
// long as the object, so it has to outlive the draw call.
DebrisLayer::PieceTextures::PieceTextures(const DebrisLayer& layer)
    : capture(kCaptureUnit, layer.capture_->target.colourTexture),
      atlas(kAtlasUnit, layer.atlases_[layer.current_].colourTexture),
      stage0(kFirstStageUnit + 0, layer.stages_[layer.current_][0].colourTexture),
      stage1(kFirstStageUnit + 1, layer.stages_[layer.current_][1].colourTexture),
      stage2(kFirstStageUnit + 2, layer.stages_[layer.current_][2].colourTexture),
      stage3(kFirstStageUnit + 3, layer.stages_[layer.current_][3].colourTexture)
{
}

// Draws one quad of six vertices per instance over the full target. Blending and clearing are left
// to the caller. Instances may outnumber pieces, as in MarkReachedTiles, where the count is
// doubled for the shadows.
template <class SetUniforms>
void DebrisLayer::DrawEveryPiece(const gl::RenderTarget& target, DebrisProgram which, std::int32_t instances,
                                 const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                                 const ffglqs::ScreenQuad& quad, SetUniforms&& setUniforms)
{
    PieceTextures bound(*this);
    gl::ScopedVertexArrayBinding boundArray(quad.vertexArray);
    gl::FramebufferBindingScope boundTarget(target.framebuffer, frame.host);
    glViewport(0, 0, target.width, target.height);
    ffglqs::ShaderProgram& p = programs_[Index(which)];
    gl::ScopedProgramBinding boundProgram(p.Name());
    BindPieceState(p, frame, row, aspect);
    setUniforms(p);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, instances);
}

// GL_MAX ignores the blend factors and gives the same result in any order, so overlapping shadows
// do not add up and the order of the pieces does not matter.
void DebrisLayer::DrawFloorShadow(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                                  const ffglqs::ScreenQuad& quad)
{
    layers_.ClearShadowStrip(frame.host);
    gl::ScopedBlending blending(kDarkest);
    DrawEveryPiece(layers_.ShadowStrip(), DebrisProgram::FloorShadow, kPieceCount, frame, row, aspect, quad,
                   [](ffglqs::ShaderProgram&) {});
}

// Draws into a small target with one texel per output tile, so that Composite can run the costly
// layered program just where a piece or its shadow may show. It covers the whole output and is
// therefore done once, before the bands.
void DebrisLayer::MarkReachedTiles(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect,
                                   const ffglqs::ScreenQuad& quad)
{
    layers_.ClearReachedTiles(frame.host);
    const gl::RenderTarget& tiles = layers_.ReachedTiles();
    // Each piece's quad, then each piece's floor shadow.
    DrawEveryPiece(tiles, DebrisProgram::ReachedTiles, 2 * kPieceCount, frame, row, aspect, quad,
                   [&](ffglqs::ShaderProgram& p) {
                       p.SetFloat("shapeReach", QuadReach(row));
                       p.SetFloat("tileSize", static_cast<float>(PieceLayers::kTileSize));
                       p.SetVec2("tileCount", static_cast<float>(tiles.width), static_cast<float>(tiles.height));
                       p.SetFloat("shadowRows", static_cast<float>(layers_.ShadowStrip().height));
                   });
}

// Fills the piece layers with one band of the output. The layers are reused from band to band, so
// they are cleared here each time and must be composited before the next call.
void DebrisLayer::DrawPieces(const fx::DebrisFrame& frame, const MaterialRow& row, float aspect, std::int32_t band,
                             const ffglqs::ScreenQuad& quad)
{
    const ShapeLayers drawn = LayersOfShape(row.mShape);
    // The same flags steer the clearing and the attachment writes. A layer the shape does not use
    // may hold old contents, which is why Composite picks its program by the same LayersOfShape
    // result.
    bool written[kPieceLayerCount];
    written[kBackLayer] = written[kFrontLayer] = drawn.colour;
    written[kBackGlowLayer] = written[kFrontGlowLayer] = drawn.light;
    layers_.ClearPieceLayers(written, frame.host);
    PieceTextures bound(*this);
    gl::ScopedVertexArrayBinding boundArray(quad.vertexArray);
    gl::FramebufferBindingScope boundLayers(layers_.PiecesFramebuffer(), frame.host);
    glViewport(0, 0, layers_.Width(), layers_.BandRows());
    // A shape first drawn after Prepare (a material changed between the two)
    // is compiled here; a failure leaves the layers clear this frame.
    ffglqs::ShaderProgram* shaped = PiecesProgram(row.mShape);
    if (shaped == nullptr) {
        return;
    }
    ffglqs::ShaderProgram& p = *shaped;
    gl::ScopedProgramBinding boundProgram(p.Name());
    BindPieceState(p, frame, row, aspect);
    p.SetFloat("shapeReach", QuadReach(row));
    // The first output row of the band: with 256 rows to a band, band 2 starts at 512.
    p.SetFloat("bandOrigin", static_cast<float>(band * layers_.BandRows()));
    p.SetFloat("bandRows", static_cast<float>(layers_.BandRows()));
    p.SetInt("fxTex", static_cast<int>(kCaptureUnit));
    p.SetInt("atlasTex", static_cast<int>(kAtlasUnit));
    p.SetFloat("ptime", PTime());
    p.SetInt("blinkStep", BlinkStep());
    p.SetFloat("mLife", row.mLife);
    p.SetFloat("mTwinkle", row.mTwinkle);
    p.SetFloat("mAdditive", row.mAdditive);
    gl::ScopedAttachmentWrites writes(written, kPieceLayerCount);
    // GL blends instances in the order they are drawn, so a piece with a higher index covers one
    // with a lower index.
    gl::ScopedBlending blending(kOver);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, kPieceCount);
}

// Draws the band's rows of the output in two parts: unreached tiles with the plain picture
// program, reached tiles with the program that adds layers and shadow. The units bound here must
// match the sampler numbers set below and in DrawTiles.
void DebrisLayer::Composite(const fx::DebrisFrame& frame, const MaterialRow& row, std::int32_t band,
                            const ffglqs::ScreenQuad& quad)
{
    gl::ScopedVertexArrayBinding boundArray(quad.vertexArray);
    gl::ScopedTextureBinding boundCapture(0, capture_->target.colourTexture);
    gl::ScopedTextureBinding boundBack(1, layers_.Layer(kBackLayer).colourTexture);
    gl::ScopedTextureBinding boundBackGlow(2, layers_.Layer(kBackGlowLayer).colourTexture);
    gl::ScopedTextureBinding boundFront(3, layers_.Layer(kFrontLayer).colourTexture);
    gl::ScopedTextureBinding boundFrontGlow(4, layers_.Layer(kFrontGlowLayer).colourTexture);
    gl::ScopedTextureBinding boundShadow(5, layers_.ShadowStrip().colourTexture);
    gl::ScopedTextureBinding boundReached(6, layers_.ReachedTiles().colourTexture);
    // Only the band's rows of the output, in window coordinates.
    std::optional<gl::ScopedScissor> scissor;
    const std::int32_t origin = band * layers_.BandRows();
    // With a single band the viewport already bounds the drawing. With more, the tiles of the
    // whole output are drawn per band, and without the scissor a band would overwrite its
    // neighbours' rows. For a viewport at y 10 and 256 rows to a band, band 1 starts at y 266.
    if (layers_.BandCount() > 1) {
        scissor.emplace();
        scissor->Box(frame.viewport[0], frame.viewport[1] + origin, frame.viewport[2], layers_.BandRows());
    }

    // Made in Prepare for the material's shape, or here for a shape first
    // drawn after it; without it every tile gets the picture alone.
    const bool captureAtOutputSize =
        captureWidth_ == layers_.Width() && captureHeight_ == layers_.OutputHeight() && !pictureFiltered_;
    ffglqs::ShaderProgram* layered = CompositeProgram(LayersOfShape(row.mShape), captureAtOutputSize);
    // Made in Prepare for this frame's sizes.
    ffglqs::ShaderProgram* picture = PictureTilesProgram(captureAtOutputSize);
    if (picture == nullptr) {
        return;
    }
    {
        // The block ends this binding before the layered program is bound.
        gl::ScopedProgramBinding boundProgram(picture->Name());
        picture->SetInt("fxTex", 0);
        DrawTiles(*picture, false);
        // With no layered program the reached tiles get the picture as well, so the output has no
        // holes.
        if (layered == nullptr) {
            DrawTiles(*picture, true);
        }
    }
    if (layered == nullptr) {
        return;
    }
    ffglqs::ShaderProgram& p = *layered;
    gl::ScopedProgramBinding boundProgram(p.Name());
    p.SetInt("fxTex", 0);
    p.SetInt("backTex", 1);
    p.SetInt("backGlowTex", 2);
    p.SetInt("frontTex", 3);
    p.SetInt("frontGlowTex", 4);
    p.SetInt("shadowTex", 5);
    p.SetInt("bandOrigin", origin);
    DrawTiles(p, true);
}

// Issues one quad per tile of the output and lets reachedWanted choose which of them count. One
// call with false and one with true together cover the output. The program must be current and the
// reached tiles bound to unit 6.
void DebrisLayer::DrawTiles(ffglqs::ShaderProgram& p, bool reached) const
{
    const gl::RenderTarget& tiles = layers_.ReachedTiles();
    p.SetInt("reachedTex", 6);
    p.SetVec2("outputSize", static_cast<float>(layers_.Width()), static_cast<float>(layers_.OutputHeight()));
    p.SetFloat("tileSize", static_cast<float>(PieceLayers::kTileSize));
    p.SetInt("reachedWanted", reached ? 1 : 0);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, tiles.width * tiles.height);
}

// Frees the GL objects, so their context must be current. Clearing buildFailed_ lets the next
// Prepare compile again. The frame count and clock are kept, while the pieces start dead once the
// textures are remade.
void DebrisLayer::Release()
{
    ReleasePrograms();
    ReleaseTextures();
    layers_.Release();
    gl::SharedTargets::Release(capture_);
    captureWidth_ = 0;
    captureHeight_ = 0;
    buildFailed_ = false;
}

} // namespace debris
