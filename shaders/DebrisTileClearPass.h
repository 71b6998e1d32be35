#pragma once

// Transparent black on the tiles a piece reached, drawn on the composite's
// tile quads (kDebrisTileVS): the piece layers of a band before its pieces,
// the floor shadow strip before the shadows. The composite reads those
// targets only on the reached tiles, under the pixel it draws, so their
// other texels may hold anything and a frame clears only what it reads.
// Without blending; a target with fewer attachments drops the other outputs.
namespace shaders {

inline constexpr const char* kDebrisTileClearFS = R"GLSL(#version 410 core
layout(location = 0) out vec4 clear0;
layout(location = 1) out vec4 clear1;
layout(location = 2) out vec4 clear2;
layout(location = 3) out vec4 clear3;

void main()
{
    clear0 = vec4(0.0);
    clear1 = vec4(0.0);
    clear2 = vec4(0.0);
    clear3 = vec4(0.0);
}
)GLSL";

} // namespace shaders
