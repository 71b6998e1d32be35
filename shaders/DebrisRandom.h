#pragma once

// Random numbers of the debris layer, made of whole numbers: a piece's slot,
// which draw it is and the frame (or step) it belongs to. Integer arithmetic
// is exact on every driver, so a frame count of any size keeps every bit of
// randomness, and fused multiply-add cannot change a decision.
namespace shaders {

inline constexpr const char* kDebrisRandom = R"GLSL(
// One round of a 32-bit integer mixer: every input bit reaches every output bit.
uint mixBits(uint x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Uniform in [0, 1) in steps of 2^-24, each value exactly representable.
float rnd(int slot, int draw, int frame)
{
    uint h = mixBits(uint(frame) + mixBits(uint(slot) + mixBits(uint(draw))));
    return float(h >> 8) * (1.0 / 16777216.0);
}
)GLSL";

} // namespace shaders
