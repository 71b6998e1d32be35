/*
 * Walks the GL texture names from 1 up to a ceiling, measures each live texture through driver
 * queries and keeps the results as a list that can be compared with an earlier one or summed in
 * bytes. Take() builds the list through ReadTexture(), which fills one record and sizes its levels
 * with LevelBits(). Taking a census needs a current GL context and discards pending GL errors,
 * because ReadTexture() judges a name by the error flag.
 */
#include "host/TextureCensus.h"

#include "host/HostGl.h"
#include "host/LiveGlObjects.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {

namespace {

// Texel bits of a level as the driver stores them.
long long LevelBits(GLuint name, GLint level)
{
    static const GLenum kSizes[] = {GL_TEXTURE_RED_SIZE,   GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                                    GL_TEXTURE_ALPHA_SIZE, GL_TEXTURE_DEPTH_SIZE, GL_TEXTURE_STENCIL_SIZE};
    long long bits = 0;
    for (GLenum size : kSizes) {
        GLint b = 0;
        glGetTextureLevelParameteriv(name, level, size, &b);
        // Components the format lacks add 0, so a texture stored as RGBA16F gives 4 x 16 = 64
        // bits.
        bits += b;
    }
    return bits;
}

// Expects a fresh record, since bytes is added to rather than set; a false return leaves the
// record untouched.
bool ReadTexture(GLuint name, LiveTexture* t)
{
    GLint width = 0, height = 0, depth = 0, format = 0;
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_WIDTH, &width);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_DEPTH, &depth);
    glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // A name that was generated but never given storage, or one whose kind
    // has no levels to ask about (a buffer texture), holds nothing here.
    if (glGetError() != GL_NO_ERROR || width <= 0)
        return false;
    t->name = name;
    t->width = width;
    t->height = height;
    t->depth = std::max(depth, 1);
    t->internalFormat = static_cast<unsigned>(format);
    t->levels = 0;
    for (GLint level = 0; level < 16; ++level) {
        GLint w = 0, h = 0, d = 0;
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_WIDTH, &w);
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_HEIGHT, &h);
        glGetTextureLevelParameteriv(name, level, GL_TEXTURE_DEPTH, &d);
        // Width 0 marks the first level that does not exist: a 4x4 RGBA8 texture with full mipmaps
        // stops at level 3, after 16 + 4 + 1 texels or 84 bytes.
        if (w <= 0)
            break;
        // The cast comes first so that the whole product is 64-bit: 16384 x 16384 texels times 128
        // bits would overflow an int.
        t->bytes += static_cast<long long>(w) * std::max(h, 1) * std::max(d, 1) * LevelBits(name, level) / 8;
        ++t->levels;
    }
    // An error left by a level query would make the check for the next texture fail.
    while (glGetError() != GL_NO_ERROR) {
    }
    return true;
}

} // namespace

TextureCensus TextureCensus::Take()
{
    TextureCensus census;
    const unsigned highest = LiveGlObjects::NameCeiling() + 64;
    while (glGetError() != GL_NO_ERROR) {
    }
    for (GLuint name = 1; name <= highest; ++name) {
        LiveTexture t;
        if (glIsTexture(name) && ReadTexture(name, &t))
            census.textures_.push_back(t);
    }
    return census;
}

TextureCensus TextureCensus::MadeSince(const TextureCensus& before) const
{
    TextureCensus made;
    for (const LiveTexture& t : textures_) {
        // Size and format must match as well as the name, so name 5 going from 64x64 to 128x128
        // counts as made.
        const bool held = std::any_of(before.textures_.begin(), before.textures_.end(), [&t](const LiveTexture& b) {
            return b.name == t.name && b.width == t.width && b.height == t.height &&
                   b.internalFormat == t.internalFormat;
        });
        if (!held)
            made.textures_.push_back(t);
    }
    return made;
}

long long TextureCensus::Bytes() const
{
    long long total = 0;
    for (const LiveTexture& t : textures_)
        total += t.bytes;
    return total;
}

std::string TextureCensus::FormatName(unsigned internalFormat)
{
    struct Named {
        GLenum format;
        const char* name;
    };
    static const Named kNames[] = {
        {GL_RGBA8, "RGBA8"},     {GL_RGBA16F, "RGBA16F"},         {GL_RGBA32F, "RGBA32F"},
        {GL_RG16F, "RG16F"},     {GL_RG32F, "RG32F"},             {GL_R16F, "R16F"},
        {GL_R32F, "R32F"},       {GL_R8, "R8"},                   {GL_RG8, "RG8"},
        {GL_RGB8, "RGB8"},       {GL_RGB16F, "RGB16F"},           {GL_RGB32F, "RGB32F"},
        {GL_RGB10_A2, "RGB10_A2"}, {GL_R11F_G11F_B10F, "R11F_G11F_B10F"}, {GL_SRGB8_ALPHA8, "SRGB8_ALPHA8"},
        {GL_DEPTH_COMPONENT16, "DEPTH16"},
    };
    for (const Named& n : kNames)
        if (n.format == internalFormat)
            return n.name;
    // Room for "0x", up to eight digits and the terminator; short values are padded, 0x12 to
    // "0x0012".
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", internalFormat);
    return text;
}

} // namespace ffglhost
