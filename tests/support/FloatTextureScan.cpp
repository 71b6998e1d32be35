/*
 * Finds live textures by probing names with glIsTexture, then reads the float ones back to the CPU
 * and reports values that are NaN or infinite. A test can pass an earlier LiveTextureNames result
 * as the ignore set, so that textures which existed then are left out. The scan changes the
 * texture binding, pack buffer and pack alignment while it works and restores them at the end.
 */
#include "support/FloatTextureScan.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace qgtest {

namespace {

bool IsFloatFormat(GLint format)
{
    // Formats outside this list are skipped; normalized ones such as RGBA8 cannot hold NaN or
    // infinity anyway.
    switch (format) {
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_RGB16F:
    case GL_RGB32F:
    case GL_RG16F:
    case GL_RG32F:
    case GL_R16F:
    case GL_R32F:
    case GL_R11F_G11F_B10F:
        return true;
    default:
        return false;
    }
}

const char* FormatName(GLint format)
{
    switch (format) {
    case GL_RGBA16F: return "RGBA16F";
    case GL_RGBA32F: return "RGBA32F";
    default: return "float";
    }
}

} // namespace

std::set<GLuint> LiveTextureNames()
{
    // Mesa hands out names above every live one, so the next name bounds them.
    GLuint next = 0;
    glGenTextures(1, &next);
    glDeleteTextures(1, &next);
    std::set<GLuint> names;
    // The 64 extra names are a margin: if next is 10, names 1 to 73 are probed. Name 0 is the
    // default texture and is left out.
    for (GLuint name = 1; name < next + 64; ++name) {
        if (glIsTexture(name))
            names.insert(name);
    }
    return names;
}

std::string NonFiniteTexels(const std::set<GLuint>& names, const std::set<GLuint>& ignore)
{
    std::string report;
    // The scan uses the error flag to skip names of other texture kinds, so a
    // pending error from the code under test is reported, not swallowed.
    if (const GLenum pending = glGetError(); pending != GL_NO_ERROR) {
        char line[64];
        std::snprintf(line, sizeof line, "GL error 0x%04x was pending\n", pending);
        report += line;
    }
    GLint previousTexture = 0, previousPackBuffer = 0, previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // With a pack buffer bound, glGetTexImage would take the pointer as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    std::vector<float> texels;
    for (GLuint name : names) {
        if (ignore.count(name))
            continue;
        glBindTexture(GL_TEXTURE_2D, name);
        // Binding a name first used with another target raises GL_INVALID_OPERATION and leaves the
        // binding as it was; reading the error also clears it for the next name.
        if (glGetError() != GL_NO_ERROR)
            continue; // not a 2D texture
        GLint format = 0, width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        if (!IsFloatFormat(format) || width <= 0 || height <= 0)
            continue;
        texels.assign(static_cast<size_t>(width) * height * 4, 0.0f);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        int bad = 0;
        size_t first = 0;
        for (size_t i = 0; i < texels.size(); ++i) {
            // bad counts channels, not texels, and first keeps the texel of the first hit: with
            // width 8, value 42 lies in texel 10, printed as (2, 1).
            if (!std::isfinite(texels[i]) && bad++ == 0)
                first = i / 4;
        }
        if (bad == 0)
            continue;
        const float* t = &texels[first * 4];
        char line[256];
        std::snprintf(line, sizeof line, "texture %u (%d x %d %s): %d values not finite, first at (%d, %d): (%g, %g, %g, %g)\n",
                      name, width, height, FormatName(format), bad, static_cast<int>(first % width),
                      static_cast<int>(first / width), t[0], t[1], t[2], t[3]);
        report += line;
    }

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPackBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    return report;
}

} // namespace qgtest
