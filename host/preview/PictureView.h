// Draws a premultiplied picture (a texture of the plugin's output or of its
// input) into a rectangle of the window, composited over the checkerboard
// ffgl-render uses for --background checker, or over black. At scale 1 the
// window pixels are the picture's pixels composited exactly as ffgl-render
// flattens them.
#pragma once

#include "host/HostGl.h"
#include "host/render/AlphaConversion.h"

#include <string>

namespace ffglpreview {

// A rectangle in window pixels, origin bottom-left as GL has it.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the picture's aspect that fits the area, centred
// on whole pixels.
PixelRect FitPicture(int pictureWidth, int pictureHeight, const PixelRect& area);

struct PictureView {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint sampler = 0;
    GLint pictureSizeLocation = -1;
    GLint checkerLocation = -1;

    bool Create(std::string* error);
    void Release();

    // Draws texture (pictureWidth x pictureHeight at its bottom-left) into
    // rect of the bound draw framebuffer; the viewport is left at rect.
    void Draw(GLuint texture, int pictureWidth, int pictureHeight, const PixelRect& rect,
              ffglrender::Background background) const;
};

} // namespace ffglpreview
