/*
 * Feeds a debris layer with textures computed from functions, runs its frames into a float target
 * and reads the state back from the GPU. Create comes first: it stores the field size that
 * SetFields samples at and prepares the layer whose capture SetCapture fills. Step then advances
 * and renders the layer, and PerPixelOutput draws the same state again with a second program for
 * comparison. Pieces, WritePieces, Atlas and FillTile go through the layer's current set, so they
 * act on whichever set is current at the call.
 */
#include "support/DebrisHarness.h"

#include <gtest/gtest.h>

#include "debris/MaterialTable.h"
#include "gl/GlScopes.h"
#include "shaders/PassVertexShader.h"
#include "support/DebrisPerPixelRender.h"

#include <optional>

namespace qgtest {
namespace {

std::vector<float> Sampled(int w, int h, const FieldFunction& f)
{
    std::vector<float> out(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto c = f((x + 0.5f) / w, (y + 0.5f) / h);
            for (int k = 0; k < 4; ++k) {
                out[(static_cast<std::size_t>(y) * w + x) * 4 + k] = c[k];
            }
        }
    }
    return out;
}

// Overwrites part of existing storage, so the rectangle must lie inside the texture. The data is
// tightly packed with four channels per texel, and type must match the element type behind the
// pointer.
void SubImage(GLuint texture, int x, int y, int w, int h, GLenum type, const void* data)
{
    gl::ScopedTextureBinding bound(0, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, type, data);
}

// T and type must agree (float with GL_FLOAT, uint8_t with GL_UNSIGNED_BYTE): T sizes the buffer,
// while type decides how many bytes glReadPixels writes into it.
template <class T>
std::vector<T> ReadTarget(const gl::RenderTarget& target, GLenum type)
{
    std::vector<T> out(static_cast<std::size_t>(target.width) * target.height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, type, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

} // namespace

// Whatever is not set here stays zero from the array's initialiser, including velocity, gravity,
// spin and z. Life must be above 0, or the piece counts as dead.
Piece RestingPiece(float x, float y, float size)
{
    Piece p;
    p.x() = x;
    p.y() = y;
    p.life() = 1.0f;
    p.size() = size;
    p.lifeScale() = 1000.0f;
    return p;
}

// The chain stops at the first part that fails, leaving the later ones unmade. The layer is
// prepared with the material and row that a default DebrisStep also carries.
bool DebrisHarness::Create(int cw, int ch, int fw, int fh, int ow, int oh)
{
    fieldWidth_ = fw;
    fieldHeight_ = fh;
    return quad_.Create() && layer_.Prepare(cw, ch, ow, oh, DebrisStep().material, DebrisStep().defaultRow) && mask_.Create(fw, fh) && physics_.Create(fw, fh) &&
           motion_.Create(fw, fh) && host_.Create(ow, oh);
}

void DebrisHarness::Release()
{
    layer_.Release();
    quad_.Release();
    mask_.Release();
    physics_.Release();
    motion_.Release();
    host_.Release();
    perPixel_.Release();
    perPixelProgram_.Release();
}

void DebrisHarness::SetFields(const FieldFunction& mask, const FieldFunction& physics, const FieldFunction& motion)
{
    mask_.Upload(Sampled(fieldWidth_, fieldHeight_, mask));
    physics_.Upload(Sampled(fieldWidth_, fieldHeight_, physics));
    motion_.Upload(Sampled(fieldWidth_, fieldHeight_, motion));
}

// The size comes from the layer's capture target, so the layer must have been prepared. The bytes
// are stored unchanged, so the function itself has to return premultiplied colour.
void DebrisHarness::SetCapture(const std::function<std::array<std::uint8_t, 4>(float u, float v)>& colour)
{
    const gl::RenderTarget& capture = *layer_.Capture();
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(capture.width) * capture.height * 4);
    for (int y = 0; y < capture.height; ++y) {
        for (int x = 0; x < capture.width; ++x) {
            const auto c = colour((x + 0.5f) / capture.width, (y + 0.5f) / capture.height);
            for (int k = 0; k < 4; ++k) {
                texels[(static_cast<std::size_t>(y) * capture.width + x) * 4 + k] = c[k];
            }
        }
    }
    SubImage(capture.colourTexture, 0, 0, capture.width, capture.height, GL_UNSIGNED_BYTE, texels.data());
}

void DebrisHarness::Step(const DebrisStep& step)
{
    fx::DebrisFrame frame;
    frame.physicsField = physics_.texture;
    frame.maskField = mask_.texture;
    frame.useMotion = step.useMotion;
    // With motion off, the mask texture fills the slot, so motionField names an existing texture
    // either way.
    frame.motionField = step.useMotion ? motion_.texture : mask_.texture;
    frame.dt = step.dt;
    frame.amount = step.amount;
    frame.material = step.material;
    frame.defaultRow = step.defaultRow;
    frame.inertia = step.inertia;
    frame.collide = step.collide;
    frame.ground = step.ground;
    frame.host = gl::FramebufferBindings{host_.framebuffer, host_.framebuffer};
    frame.viewport[2] = host_.width;
    frame.viewport[3] = host_.height;

    // Draw and read bindings are saved separately because binding GL_FRAMEBUFFER replaces both,
    // and the caller may have had two different ones.
    GLint draw = 0, read = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer);
    layer_.Run(frame, quad_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

std::vector<float> DebrisHarness::PerPixelOutput(const DebrisStep& step)
{
    // The program and its target are made on the first call and kept for later ones. If either
    // fails the result is empty, so check the size before indexing.
    if ((perPixelProgram_.Name() == 0 && !perPixelProgram_.Compile(shaders::kPassVS, "", kDebrisPerPixelRenderFS.text)) ||
        (perPixel_.texture == 0 && !perPixel_.Create(host_.width, host_.height))) {
        return {};
    }
    // The material row and lastDt come from the step passed in, not from the layer, so the picture
    // matches the last frame only if this is the same step that Step was given.
    const debris::MaterialRow& row = debris::kMaterials[debris::MaterialRowIndex(step.material, step.defaultRow)];
    const int set = layer_.CurrentSet();
    GLint draw = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, perPixel_.framebuffer);
    glViewport(0, 0, perPixel_.width, perPixel_.height);
    {
        ffglqs::ShaderProgram& p = perPixelProgram_;
        gl::ScopedProgramBinding boundProgram(p.Name());
        gl::ScopedTextureBinding boundCapture(0, layer_.Capture()->colourTexture);
        gl::ScopedTextureBinding boundAtlas(1, layer_.Atlas(set).colourTexture);
        // The bindings sit in an array outside the loop so that they last until the quad is drawn;
        // a scoped binding local to the loop body would be undone after each pass. Stages 0 to 3
        // take units 2 to 5, after the capture and the atlas.
        std::optional<gl::ScopedTextureBinding> boundStages[debris::kStageCount];
        const char* const samplers[debris::kStageCount] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};
        p.SetInt("fxTex", 0);
        p.SetInt("atlasTex", 1);
        for (int stage = 0; stage < debris::kStageCount; ++stage) {
            boundStages[stage].emplace(2 + stage, layer_.Stage(set, stage).colourTexture);
            p.SetInt(samplers[stage], 2 + stage);
        }
        p.SetFloat("aspect", static_cast<float>(layer_.CaptureWidth()) / static_cast<float>(layer_.CaptureHeight()));
        p.SetFloat("ptime", layer_.PTime());
        p.SetInt("blinkStep", layer_.BlinkStep());
        p.SetFloat("mLife", row.mLife);
        p.SetFloat("lastDt", step.dt);
        p.SetFloat("mStretch", row.mStretch);
        p.SetFloat("mExpand", row.mExpand);
        p.SetFloat("mTwinkle", row.mTwinkle);
        p.SetFloat("mAdditive", row.mAdditive);
        p.SetFloat("mQuant", row.mQuant);
        p.SetFloat("mFlutA", row.mFlutA);
        p.SetFloat("mFlutW", row.mFlutW);
        p.SetInt("mShape", row.mShape);
        quad_.Draw();
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return perPixel_.Read();
}

// Each stage texture is one row with a texel per piece, and stage s, channel k lands in v[s * 4 +
// k]. Red of stage 2, for instance, becomes v[8], the size.
std::vector<Piece> DebrisHarness::Pieces() const
{
    std::vector<Piece> pieces(debris::kPieceCount);
    for (int stage = 0; stage < debris::kStageCount; ++stage) {
        const std::vector<float> texels = ReadTarget<float>(layer_.Stage(layer_.CurrentSet(), stage), GL_FLOAT);
        for (int i = 0; i < debris::kPieceCount; ++i) {
            for (int k = 0; k < 4; ++k) {
                pieces[i].v[stage * 4 + k] = texels[i * 4 + k];
            }
        }
    }
    return pieces;
}

// Replaces the whole current state: slots beyond the end of a shorter vector are written as zeros
// and so are dead, and surplus pieces are ignored.
void DebrisHarness::WritePieces(const std::vector<Piece>& pieces)
{
    for (int stage = 0; stage < debris::kStageCount; ++stage) {
        std::vector<float> texels(debris::kPieceCount * 4, 0.0f);
        for (int i = 0; i < debris::kPieceCount && i < static_cast<int>(pieces.size()); ++i) {
            for (int k = 0; k < 4; ++k) {
                texels[i * 4 + k] = pieces[i].v[stage * 4 + k];
            }
        }
        SubImage(layer_.Stage(layer_.CurrentSet(), stage).colourTexture, 0, 0, debris::kPieceCount, 1, GL_FLOAT,
                 texels.data());
    }
}

std::vector<std::uint8_t> DebrisHarness::Atlas() const
{
    return ReadTarget<std::uint8_t>(layer_.Atlas(layer_.CurrentSet()), GL_UNSIGNED_BYTE);
}

void DebrisHarness::FillTile(int i, const std::array<std::uint8_t, 4>& colour)
{
    std::vector<std::uint8_t> texels(32 * 32 * 4);
    for (std::size_t t = 0; t < texels.size(); ++t) {
        texels[t] = colour[t % 4];
    }
    // Tiles are 32 texels square, twelve to a row, counted from the bottom left: tile 13 is column
    // 1, row 1 and starts at (32, 32).
    SubImage(layer_.Atlas(layer_.CurrentSet()).colourTexture, (i % 12) * 32, (i / 12) * 32, 32, 32,
             GL_UNSIGNED_BYTE, texels.data());
}

void DebrisHarness::SetSwarmFixture()
{
    using Channels = std::array<float, 4>;
    // The upward speed is 0.6 everywhere, while the sideways speed runs from about -0.2 at the
    // left to 0.2 at the right, so pieces spread outwards.
    SetFields([](float, float) { return Channels{0.0f, 0.0f, 0.5f, 0.0f}; },
              [](float u, float) { return Channels{0.4f * (u - 0.5f), 0.6f, 0.0f, 0.0f}; },
              [](float, float) { return Channels{1.0f, 0.0f, 0.0f, 0.0f}; });
    // Twelve vertical stripes alternate between alpha 255 and 90; u = 0.1 falls in stripe 1 and
    // gets 90. Each colour is a fraction of a, which keeps it premultiplied.
    SetCapture([](float u, float v) {
        const bool stripe = static_cast<int>(u * 12.0f) % 2 == 0;
        const std::uint8_t a = stripe ? 255 : 90;
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(a * u), static_cast<std::uint8_t>(a * v),
                                           static_cast<std::uint8_t>(a / 2), a};
    });
}

// The harnesses release their GL objects first, while the base fixture is still set up.
void DebrisLayersTest::TearDown()
{
    for (auto& harness : harnesses_)
        harness->Release();
    PassTest::TearDown();
}

// Each harness is held by pointer, so the returned reference stays valid when later calls grow the
// vector. The configure callback has to run ahead of Create, which already prepares the layer.
DebrisHarness& DebrisLayersTest::MakeHarness(int cw, int ch, int ow, int oh,
                                             const std::function<void(debris::DebrisLayer&)>& configure)
{
    harnesses_.push_back(std::make_unique<DebrisHarness>());
    DebrisHarness& h = *harnesses_.back();
    configure(h.Layer());
    EXPECT_TRUE(h.Create(cw, ch, 48, 27, ow, oh));
    h.SetSwarmFixture();
    return h;
}

// Counts by the same rule as Piece::Alive: life strictly above 0, so a piece at exactly 0 is not
// counted.
int AlivePieces(const debris::DebrisLayer& layer)
{
    // Stage 1 holds life in r.
    const gl::RenderTarget& life = layer.Stage(layer.CurrentSet(), 1);
    std::vector<float> texels(debris::kPieceCount * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, life.framebuffer);
    glReadPixels(0, 0, debris::kPieceCount, 1, GL_RGBA, GL_FLOAT, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    int alive = 0;
    for (int i = 0; i < debris::kPieceCount; ++i)
        alive += texels[static_cast<std::size_t>(i) * 4] > 0.0f ? 1 : 0;
    return alive;
}

} // namespace qgtest
