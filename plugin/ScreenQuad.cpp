/*
 * Keeps a fixed six-vertex rectangle in a GL buffer and draws it with whatever program is bound.
 * Create uploads the vertices and records their layout in the vertex array, so Draw needs only
 * that array. Create, Draw and Release need the same GL context current.
 */
#include "plugin/ScreenQuad.h"

#include "ffgl/FailureReport.h"
#include "gl/GlScopes.h"
#include "gl/ReleaseNames.h"

#include <cstdint>

namespace ffglqs {

namespace {

// u, v, x, y, z per vertex.
constexpr GLfloat kVertices[6][5] = {
    {0.0f, 1.0f, -1.0f, 1.0f, 0.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},   {0.0f, 0.0f, -1.0f, -1.0f, 0.0f},
    {0.0f, 0.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f},   {1.0f, 0.0f, 1.0f, -1.0f, 0.0f},
};
constexpr GLsizei kStride = 5 * sizeof(GLfloat);
// Position follows the two texture floats, so it starts at byte 8 of each 20-byte vertex.
constexpr std::uintptr_t kPositionOffset = 2 * sizeof(GLfloat);
constexpr std::uintptr_t kUvOffset = 0;

} // namespace

bool ScreenQuad::Create()
{
    // A repeated Create would otherwise lose the names it already holds.
    Release();
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    if (vertexArray == 0 || buffer == 0) {
        ffgl::ReportFailure("screen quad: GL gave no vertex array or buffer name");
        Release();
        return false;
    }
    {
        // glVertexAttribPointer stores the bound GL_ARRAY_BUFFER in the bound vertex array, so
        // both bindings must stand before the attribute calls.
        gl::ScopedVertexArrayBinding boundArray(vertexArray);
        gl::ScopedBufferBinding boundBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(kPositionOffset));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(kUvOffset));
        glEnableVertexAttribArray(1);
    }
    return true;
}

void ScreenQuad::Draw() const
{
    gl::ScopedVertexArrayBinding boundArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void ScreenQuad::Release()
{
    gl::ReleaseName(glDeleteBuffers, buffer);
    gl::ReleaseName(glDeleteVertexArrays, vertexArray);
}

} // namespace ffglqs
