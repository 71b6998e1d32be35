/*
 * Draws a texture into a window rectangle with one small shader program, a vertex array without
 * buffers and a sampler of its own. Create builds these once and sets the uniforms that stay
 * constant; Draw sets those that depend on the picture and background. FitPicture works out the
 * rectangle a caller hands to Draw. Create, Draw and Release all need the same GL context current.
 */
#include "host/preview/PictureView.h"

#include <algorithm>
#include <cmath>

namespace ffglpreview {

namespace {

// A triangle strip over the viewport made from the vertex number alone, so
// no buffer is needed; picture coordinates with the origin bottom-left.
const char* const kVertexShader = R"GLSL(#version 410 core
out vec2 uv;
void main()
{
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// The checkerboard counts its squares from the picture's top-left pixel, as
// ffgl-render's flattening does, so that it scales with the picture.
const char* const kFragmentShader = R"GLSL(#version 410 core
in vec2 uv;
out vec4 colour;
uniform sampler2D picture;
uniform vec2 pictureSize;
uniform int checker;
uniform float square;
uniform vec2 greys; // the grey of the even and of the odd squares
void main()
{
    vec4 c = texture(picture, uv * pictureSize / vec2(textureSize(picture, 0)));
    vec2 pixel = floor(vec2(uv.x, 1.0 - uv.y) * pictureSize);
    ivec2 cell = ivec2(floor(pixel / square));
    float grey = checker == 1 ? (((cell.x + cell.y) & 1) == 1 ? greys.y : greys.x) : 0.0;
    colour = vec4(c.rgb + grey * (1.0 - c.a), 1.0);
}
)GLSL";

// On failure *shader still names the shader object, so the caller has to delete it in both cases.
bool Compile(GLenum stage, const char* text, GLuint* shader, std::string* error)
{
    *shader = glCreateShader(stage);
    glShaderSource(*shader, 1, &text, nullptr);
    glCompileShader(*shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return true;
    }
    // GL cuts a longer log to fit and ends it with a null character.
    char log[1024] = {};
    glGetShaderInfoLog(*shader, sizeof log, nullptr, log);
    *error = std::string(stage == GL_VERTEX_SHADER ? "picture vertex shader: " : "picture fragment shader: ") + log;
    return false;
}

// The preview owns its context and keeps nothing bound between draws, so
// the scope puts back the empty bindings.
class DrawScope {
public:
    DrawScope() = default;
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    ~DrawScope()
    {
        glBindSampler(0, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
        glUseProgram(0);
    }
};

} // namespace

PixelRect FitPicture(int pictureWidth, int pictureHeight, const PixelRect& area)
{
    // An empty rectangle makes Draw return at once, so callers need no check of their own for a
    // window without room.
    if (pictureWidth <= 0 || pictureHeight <= 0 || area.width <= 0 || area.height <= 0) {
        return PixelRect{area.x, area.y, 0, 0};
    }
    // The smaller ratio keeps both sides inside the area. A 1920x1080 picture in 960x720 has
    // ratios 0.5 and 0.667, so it becomes 960x540 with 90 pixels free below and above.
    const double scale = std::min(static_cast<double>(area.width) / pictureWidth,
                                  static_cast<double>(area.height) / pictureHeight);
    PixelRect rect;
    // At least one pixel, so that a very flat picture does not round away: 10000x1 in 100x100
    // would get height 0.
    rect.width = std::max(1, static_cast<int>(std::lround(pictureWidth * scale)));
    rect.height = std::max(1, static_cast<int>(std::lround(pictureHeight * scale)));
    rect.x = area.x + (area.width - rect.width) / 2;
    rect.y = area.y + (area.height - rect.height) / 2;
    return rect;
}

bool PictureView::Create(std::string* error)
{
    // Lets Create be called again without leaking the objects of the earlier call.
    Release();
    error->clear();
    GLuint vertex = 0;
    GLuint fragment = 0;
    // The second compile is skipped when the first fails, which keeps the first error text and
    // leaves fragment at 0.
    const bool compiled =
        Compile(GL_VERTEX_SHADER, kVertexShader, &vertex, error) && Compile(GL_FRAGMENT_SHADER, kFragmentShader, &fragment, error);
    if (compiled) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
    }
    // Covers a failed compile too. Shaders attached to the program are merely marked here, and GL
    // frees them together with it.
    if (vertex) {
        glDeleteShader(vertex);
    }
    if (fragment) {
        glDeleteShader(fragment);
    }
    GLint linked = GL_FALSE;
    if (program) {
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE) {
        // After a failed compile the error already holds the compiler's log, which must not be
        // overwritten.
        if (compiled) {
            *error = "the picture program does not link";
        }
        Release();
        return false;
    }
    pictureSizeLocation = glGetUniformLocation(program, "pictureSize");
    checkerLocation = glGetUniformLocation(program, "checker");
    {
        // glUniform acts on the program in use, so it is bound for this block and unbound at its
        // end. The program keeps the values for later draws.
        DrawScope scope;
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "picture"), 0);
        glUniform1f(glGetUniformLocation(program, "square"), static_cast<float>(ffglrender::kCheckerSquare));
        // The two corners lie one square apart, so they give the grey of an even and of an odd
        // square, scaled from bytes to 0..1.
        glUniform2f(glGetUniformLocation(program, "greys"), ffglrender::CheckerboardGrey(0, 0) / 255.0f,
                    ffglrender::CheckerboardGrey(ffglrender::kCheckerSquare, 0) / 255.0f);
    }

    glGenVertexArrays(1, &vertexArray);
    // Linear between pixels when the picture is scaled; at scale 1 every
    // fragment sits on a texel centre and gets the texel exactly.
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void PictureView::Release()
{
    // Zeroed names make a second Release do nothing.
    if (program) {
        glDeleteProgram(program);
        program = 0;
    }
    if (vertexArray) {
        glDeleteVertexArrays(1, &vertexArray);
        vertexArray = 0;
    }
    if (sampler) {
        glDeleteSamplers(1, &sampler);
        sampler = 0;
    }
}

void PictureView::Draw(GLuint texture, int pictureWidth, int pictureHeight, const PixelRect& rect,
                       ffglrender::Background background) const
{
    // Covers a view that was not created or was already released.
    if (!program || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    DrawScope scope;
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glUseProgram(program);
    glUniform2f(pictureSizeLocation, static_cast<float>(pictureWidth), static_cast<float>(pictureHeight));
    glUniform1i(checkerLocation, background == ffglrender::Background::Checkerboard ? 1 : 0);
    // A core context refuses to draw without a vertex array, even though the shader reads no
    // attributes.
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A bound sampler overrides the texture's own filter and wrap settings, so textures from
    // different makers are drawn alike.
    glBindSampler(0, sampler);
    // Vertices 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1).
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace ffglpreview
