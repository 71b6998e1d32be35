/*
 * Wraps the plugin's own change test text in a small fragment program and draws its result texel
 * by texel, so Compile has to succeed before Draw is used.
 */
#include "support/ChangeDecision.h"

#include "shaders/InputSmoothingPass.h"

#include <string>

namespace qgtest {

bool ChangeDecision::Compile()
{
    // GLSL wants the version line first, and changed() has to be defined before main calls it,
    // which fixes the order of the three parts.
    const std::string text = std::string("#version 410 core\n") + shaders::kChangeTestText + R"GLSL(
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;
void main()
{
    ivec2 q = ivec2(gl_FragCoord.xy);
    fragColor = vec4(changed(texelFetch(curTex, q, 0), texelFetch(prevTex, q, 0), thr), 0.0, 0.0, 1.0);
}
)GLSL";
    return program_.Compile(text.c_str());
}

void ChangeDecision::Release() { program_.Release(); }

void ChangeDecision::Draw(const PassImage& target, const PassImage& current, const PassImage& previous, float thr)
{
    program_.Draw(target, {{"curTex", &current}, {"prevTex", &previous}}, {{"thr", thr}});
}

// Only the texture and its size are filled in; the framebuffer keeps its default, so the result is
// not a draw target.
PassImage Borrowed(GLuint texture, int width, int height)
{
    PassImage image;
    image.texture = texture;
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace qgtest
