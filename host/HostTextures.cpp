/*
 * Moves pixels between host memory and GL: pictures go up into input textures, and a framebuffer
 * is made, cleared and read back. Uploads, the clear and the read-back run inside small scope
 * objects that save a piece of context state and put it back in their destructors, on an early
 * return too. Both resource types begin Create with Release, so one object can be made anew, and a
 * failed Create leaves it empty with zero names. Their GL objects are freed by Release, not by a
 * destructor, and that needs their context current.
 */
#include "host/HostTextures.h"

#include <algorithm>

namespace ffglhost {

namespace {

// Keeps the 2D texture of the active unit and the unpack alignment as the
// caller had them.
class TextureUploadScope {
public:
    // An alignment of 4 suits RGBA8, whose rows are always a multiple of 4 bytes. With a caller's
    // 8, GL would take each row of 3 pixels as 16 bytes apart instead of 12 and read a packed
    // vector wrongly.
    TextureUploadScope()
    {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    ~TextureUploadScope()
    {
        // This binds on whichever unit is active now, so the active unit must not change while the
        // scope lives.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
    }

private:
    GLint texture_ = 0;
    GLint alignment_ = 0;
};

// Binds a framebuffer for reading or for drawing and gives the previous
// binding back at the end.
class FramebufferScope {
public:
    // target must be GL_READ_FRAMEBUFFER or GL_DRAW_FRAMEBUFFER. GL_FRAMEBUFFER would bind both,
    // while a single previous name is kept.
    FramebufferScope(GLenum target, GLuint framebuffer) : target_(target)
    {
        glGetIntegerv(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING,
                      &previous_);
        glBindFramebuffer(target, framebuffer);
    }
    ~FramebufferScope() { glBindFramebuffer(target_, static_cast<GLuint>(previous_)); }

private:
    GLenum target_;
    GLint previous_ = 0;
};

// The counterpart of TextureUploadScope for reading back: glReadPixels then writes its rows
// without gaps into a packed buffer.
class PackAlignmentScope {
public:
    PackAlignmentScope()
    {
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    ~PackAlignmentScope() { glPixelStorei(GL_PACK_ALIGNMENT, alignment_); }

private:
    GLint alignment_ = 0;
};

// Keeps GL from reading beyond the vector: a 4 x 2 picture must have exactly 32 bytes. The cast
// comes first so that the product is worked out in size_t and not in int.
bool ValidPicture(const RgbaImage& picture)
{
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() == static_cast<size_t>(picture.width) * picture.height * 4;
}

} // namespace

// The arguments are checked before a new GL object is made but after Release, so a refused picture
// also costs the old texture. error may be null.
bool InputTexture::Create(const RgbaImage& picture, int hardwareWidth, int hardwareHeight,
                          const std::uint8_t paddingRgba[4], std::string* error)
{
    // Comes before the scope below: deleting a bound texture resets the binding to 0, and a name
    // saved earlier would no longer exist when the scope binds it again.
    Release();
    if (!ValidPicture(picture)) {
        if (error)
            *error = "InputTexture::Create: the picture is empty or its pixel count does not match its size";
        return false;
    }
    // Each side is filled in by itself: a 640 x 360 picture with the sizes 1024 and 0 gets a
    // texture of 1024 x 360.
    if (hardwareWidth == 0)
        hardwareWidth = picture.width;
    if (hardwareHeight == 0)
        hardwareHeight = picture.height;
    // Also turns down negative sizes, as the picture's sides are known to be positive here.
    if (hardwareWidth < picture.width || hardwareHeight < picture.height) {
        if (error)
            *error = "InputTexture::Create: the hardware size is smaller than the picture";
        return false;
    }

    TextureUploadScope scope;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minification filter uses mipmaps; with level 0 alone the texture would then be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (hardwareWidth == picture.width && hardwareHeight == picture.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.pixels.data());
    } else {
        // The whole texture gets the padding colour first and the picture is then written over its
        // corner at 0, 0. A 2 x 2 picture in a 4 x 2 texture overwrites 4 of 8 padding pixels. A
        // null paddingRgba means transparent black.
        const std::uint8_t none[4] = {0, 0, 0, 0};
        const std::uint8_t* pad = paddingRgba ? paddingRgba : none;
        std::vector<std::uint8_t> fill(static_cast<size_t>(hardwareWidth) * hardwareHeight * 4);
        for (size_t i = 0; i < fill.size(); i += 4)
            std::copy(pad, pad + 4, fill.begin() + static_cast<std::ptrdiff_t>(i));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     fill.data());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture.pixels.data());
    }
    const GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        if (error)
            *error = "InputTexture::Create: GL error " + std::to_string(glError) + " while uploading";
        // The scope is still open, so its destructor binds the caller's texture again after this
        // deletion.
        Release();
        return false;
    }
    // Filled in last, so the record names a texture only once the upload has succeeded; until then
    // it holds the zeros from Release.
    record.Width = static_cast<FFUInt32>(picture.width);
    record.Height = static_cast<FFUInt32>(picture.height);
    record.HardwareWidth = static_cast<FFUInt32>(hardwareWidth);
    record.HardwareHeight = static_cast<FFUInt32>(hardwareHeight);
    record.Handle = name;
    return true;
}

bool InputTexture::Create(const RgbaImage& picture, std::string* error)
{
    return Create(picture, 0, 0, nullptr, error);
}

// Writes the picture area and leaves the padding and the record as they are. Returns false without
// a GL call when there is no texture or the size differs. ValidPicture is tested before the casts,
// so they see positive numbers.
bool InputTexture::Update(const RgbaImage& picture)
{
    if (!name || !ValidPicture(picture) || static_cast<FFUInt32>(picture.width) != record.Width ||
        static_cast<FFUInt32>(picture.height) != record.Height)
        return false;
    TextureUploadScope scope;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.pixels.data());
    return true;
}

// Zeroing the name makes a second call do nothing, and the emptied record no longer names a
// deleted texture.
void InputTexture::Release()
{
    if (name) {
        glDeleteTextures(1, &name);
        name = 0;
    }
    record = FFGLTextureStruct{};
}

bool HostFramebuffer::Create(int newWidth, int newHeight, std::string* error)
{
    Release();
    if (newWidth <= 0 || newHeight <= 0) {
        if (error)
            *error = "HostFramebuffer::Create: the size must be positive";
        return false;
    }
    {
        TextureUploadScope textureScope;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A null pointer reserves storage without contents: the pixels are undefined until Clear
        // or a draw writes them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, newWidth, newHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glGenFramebuffers(1, &framebuffer);
    GLenum status;
    {
        // The status has to be taken while the new framebuffer is bound; it is judged after the
        // block, when the caller's binding is back.
        FramebufferScope scope(GL_DRAW_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        if (error)
            *error = "HostFramebuffer::Create: framebuffer incomplete (status " + std::to_string(status) + ")";
        Release();
        return false;
    }
    width = newWidth;
    height = newHeight;
    return true;
}

void HostFramebuffer::Release()
{
    // The framebuffer goes first, so the texture is no longer attached to it when it is deleted in
    // turn.
    if (framebuffer) {
        glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    if (texture) {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    width = 0;
    height = 0;
}

// glClear obeys the scissor box and the colour mask, so both are opened for the call; otherwise
// some pixels or channels could keep their old values. Does nothing before a successful Create.
void HostFramebuffer::Clear(float r, float g, float b, float a) const
{
    if (!framebuffer)
        return;
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    {
        FramebufferScope scope(GL_DRAW_FRAMEBUFFER, framebuffer);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

namespace {

// The whole framebuffer into image (RgbaImage or FloatImage), RGBA rows from
// the bottom.
template <typename Image>
bool ReadWhole(GLuint framebuffer, int width, int height, GLenum type, Image* out)
{
    // Returns before out is touched, so a caller's image keeps its contents on failure.
    if (!framebuffer || !out)
        return false;
    out->width = width;
    out->height = height;
    // Counts elements, not bytes: a float image takes 16 bytes per pixel. type has to match the
    // element type of the image, or glReadPixels would write a different amount than was reserved.
    out->pixels.resize(static_cast<size_t>(width) * height * 4);
    FramebufferScope scope(GL_READ_FRAMEBUFFER, framebuffer);
    PackAlignmentScope alignment;
    glReadPixels(0, 0, width, height, GL_RGBA, type, out->pixels.data());
    return true;
}

} // namespace

bool HostFramebuffer::ReadRgba8(RgbaImage* out) const
{
    return ReadWhole(framebuffer, width, height, GL_UNSIGNED_BYTE, out);
}

// The attachment has 8 bits per channel, so the floats are multiples of 1/255: a stored 128 reads
// as about 0.502.
bool HostFramebuffer::ReadFloat(FloatImage* out) const
{
    return ReadWhole(framebuffer, width, height, GL_FLOAT, out);
}

// Repeats the four bytes over the image. With a width or height of 0 the pixels stay empty, and
// InputTexture::Create refuses such a picture.
RgbaImage MakeSolidImage(int width, int height, const std::uint8_t rgba[4])
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        std::copy(rgba, rgba + 4, image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    return image;
}

} // namespace ffglhost
