// Drives the debris layer directly on small fixtures: fields, physics and
// motion made by the test, a captured picture of its choosing, a float host
// target; piece states and atlas tiles read back or written exactly.
#pragma once

#include "debris/DebrisLayer.h"
#include "fx/FXBase.h"
#include "plugin/ScreenQuad.h"
#include "support/PassHarness.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qgtest {

// One piece as the four stage texels hold it.
struct Piece {
    std::array<float, 16> v{};

    float& x() { return v[0]; }
    float& y() { return v[1]; }
    float& vx() { return v[2]; }
    float& vy() { return v[3]; }
    float& life() { return v[4]; }
    float& gravity() { return v[5]; }
    float& angle() { return v[6]; }
    float& spin() { return v[7]; }
    float& size() { return v[8]; }
    float& phase() { return v[9]; }
    float& spawned() { return v[10]; }
    float& lifeScale() { return v[11]; }
    float& z() { return v[12]; }
    float& zSpeed() { return v[13]; }
    float& tilt() { return v[14]; }
    float& tiltSpeed() { return v[15]; }
    bool Alive() const { return v[4] > 0.0f; }
};

// A living piece at rest at (x, y): no gravity, no spin, a long life.
Piece RestingPiece(float x, float y, float size);

struct DebrisStep {
    float material = 2.0f; // "Fragment"
    float amount = 1.0f;
    float dt = 1.0f / 60.0f;
    float inertia = 1.0f;
    float collide = 1.0f;
    float ground = 1.0f;
    bool useMotion = true;
    int defaultRow = 6;
};

// Channel values of the analysis fields at a uv position.
using FieldFunction = std::function<std::array<float, 4>(float u, float v)>;

class DebrisHarness {
public:
    // Capture buffer cw x ch, fields fw x fh, host target ow x oh.
    bool Create(int cw, int ch, int fw, int fh, int ow, int oh);
    void Release();

    // mask: r mask, g small blur, b large blur; physics: rg velocity in uv
    // per second; motion: r history.
    void SetFields(const FieldFunction& mask, const FieldFunction& physics, const FieldFunction& motion);
    // The captured picture as premultiplied 8-bit values of a function.
    void SetCapture(const std::function<std::array<std::uint8_t, 4>(float u, float v)>& colour);

    // One debris frame: simulation, atlas and render into the host target.
    void Step(const DebrisStep& step);
    // The last frame drawn again from the same state, atlas and capture by
    // the per-pixel program that loops over all pieces; same size as Output.
    std::vector<float> PerPixelOutput(const DebrisStep& step);

    // The current set, all 96 pieces.
    std::vector<Piece> Pieces() const;
    void WritePieces(const std::vector<Piece>& pieces);
    // RGBA8 texels of the current atlas, rows bottom to top.
    std::vector<std::uint8_t> Atlas() const;
    // Fills tile i of the current atlas with one premultiplied colour.
    void FillTile(int i, const std::array<std::uint8_t, 4>& colour);

    // The last frame's output, floats, rows bottom to top.
    std::vector<float> Output() const { return host_.Read(); }
    int OutputWidth() const { return host_.width; }
    int OutputHeight() const { return host_.height; }

    // Outline and motion everywhere with the body rising fast, so every free
    // slot that tries is born, over opaque stripes across a translucent
    // ground, so pieces behind the picture show too.
    void SetSwarmFixture();

    debris::DebrisLayer& Layer() { return layer_; }
    const PassImage& Host() const { return host_; }

private:
    debris::DebrisLayer layer_;
    ffglqs::ScreenQuad quad_;
    PassImage mask_;
    PassImage physics_;
    PassImage motion_;
    PassImage host_;
    PassImage perPixel_;
    ffglqs::ShaderProgram perPixelProgram_;
    int fieldWidth_ = 0;
    int fieldHeight_ = 0;
};

// The debris layer an effect of ours was given (every one that has one
// gives a debris::DebrisLayer).
inline const debris::DebrisLayer& DebrisLayerOf(const fx::FXBase& effect)
{
    return static_cast<const debris::DebrisLayer&>(*effect.Debris());
}

// A test of several debris layers side by side, each fed the swarm fixture
// and released at the end.
class DebrisLayersTest : public PassTest {
protected:
    void TearDown() override;
    // A layer with a capture of cw x ch and fields of 48 x 27 drawing into an
    // output of ow x oh; configure(layer) runs before anything is made.
    DebrisHarness& MakeHarness(int cw, int ch, int ow, int oh,
                               const std::function<void(debris::DebrisLayer&)>& configure);

private:
    std::vector<std::unique_ptr<DebrisHarness>> harnesses_;
};

// The pieces of the layer's current state with life left, read back.
int AlivePieces(const debris::DebrisLayer& layer);

// Texel (x, y) of an RGBA float image of the given width.
inline const float* TexelOf(const std::vector<float>& image, int width, int x, int y)
{
    return &image[(static_cast<std::size_t>(y) * width + x) * 4];
}

} // namespace qgtest
