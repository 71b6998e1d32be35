// The host's GL state that a plugin call must leave as it found it, captured
// and compared with a readable list of differences.
#pragma once

#include "host/HostGl.h"

#include <string>

namespace ffglhost {

struct GlStateSnapshot {
    static constexpr int kTextureUnits = 16;

    GLint program = 0;
    GLint vertexArray = 0;
    GLint arrayBuffer = 0;
    GLint elementArrayBuffer = 0; // of the bound vertex array
    GLint activeTexture = 0;      // GL_TEXTURE0 + unit
    GLint texture2d[kTextureUnits] = {};
    GLint sampler[kTextureUnits] = {};
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint renderbuffer = 0;
    GLint transformFeedback = 0;
    GLint viewport[4] = {};
    GLint scissorBox[4] = {};
    GLboolean blend = GL_FALSE;
    GLboolean depthTest = GL_FALSE;
    GLboolean scissorTest = GL_FALSE;
    GLboolean cullFace = GL_FALSE;
    GLboolean rasterizerDiscard = GL_FALSE;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLint blendEquationRgb = 0, blendEquationAlpha = 0;
    GLboolean colorMask[4] = {};
    GLboolean depthMask = GL_FALSE;
    GLint depthFunc = 0;
    GLint unpackAlignment = 0;
    GLint packAlignment = 0;
    GLfloat clearColor[4] = {};
    GLint drawBuffer0 = 0; // of the bound draw framebuffer
    GLint readBuffer = 0;  // of the bound read framebuffer
    GLint polygonMode[2] = {};
    // Generic buffer bindings a pass may use for readback, uniforms or capture.
    GLint pixelPackBuffer = 0;
    GLint pixelUnpackBuffer = 0;
    GLint uniformBuffer = 0;
    GLint transformFeedbackBuffer = 0;

    // Switches beyond the five above that a plugin might turn on for a pass.
    static constexpr int kOtherCapabilities = 10;
    GLboolean otherCapabilities[kOtherCapabilities] = {};
    // The query active on each target (elapsed time, samples, primitives):
    // one left running makes the host's own query fail.
    static constexpr int kQueryTargets = 5;
    GLint activeQuery[kQueryTargets] = {};

    GLenum error = GL_NO_ERROR; // the error flag at capture (capture clears it)

    // Reads the state of the current context; the active texture unit it
    // walks through is restored.
    static GlStateSnapshot Capture();

    // "" when equal; otherwise one line per difference ("program: 5 -> 0").
    // A GL error recorded in either snapshot is a difference.
    static std::string Differences(const GlStateSnapshot& before, const GlStateSnapshot& after);
};

} // namespace ffglhost
