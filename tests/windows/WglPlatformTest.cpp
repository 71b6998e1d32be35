// The Windows side of platform/ on a real WGL context (Wine's, on Mesa).
#include "WglTestContext.h"

#include "platform/Gl.h"
#include "platform/GlContextKey.h"
#include "platform/GlLoader.h"
#include "plugin/ShaderProgram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const kVertex =
    "#version 410 core\nlayout(location = 0) in vec2 p;\nvoid main() { gl_Position = vec4(p, 0.0, 1.0); }\n";
const char* const kFragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(0.25, 0.5, 0.75, 1.0); }\n";
const char* const kOtherFragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

TEST(WglPlatform, ContextIsOpenGl41Core)
{
    qgtest::WglTestContext context;
    ASSERT_TRUE(context.Ready()) << context.Error();
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(major * 10 + minor, 41);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(std::strstr(renderer, "llvmpipe"), nullptr) << "renderer: " << renderer;
    // The plugin's load must leave no error for the host to find.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(WglPlatform, ContextKeyFollowsTheCurrentWglContext)
{
    std::string error;
    auto first = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(first) << error;
    auto second = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(second) << error;
    ASSERT_NE(first->NativeHandle(), second->NativeHandle());

    ffglhost::HeadlessGlContext::ReleaseCurrent();
    EXPECT_EQ(platform::CurrentGlContextKey(), nullptr);
    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_EQ(platform::CurrentGlContextKey(), first->NativeHandle());
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_EQ(platform::CurrentGlContextKey(), second->NativeHandle());
    ffglhost::HeadlessGlContext::ReleaseCurrent();
    EXPECT_EQ(platform::CurrentGlContextKey(), nullptr);
}

// Two unshared WGL contexts: a program cached in one must not be handed to the
// other, where its name means nothing.
TEST(WglPlatform, CachedProgramsStayInTheirOwnContext)
{
    std::string error;
    auto first = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(first) << error;
    auto second = ffglhost::HeadlessGlContext::Create(&error);
    ASSERT_TRUE(second) << error;

    ASSERT_TRUE(first->MakeCurrent());
    ASSERT_TRUE(platform::LoadGlEntryPoints());
    ffglqs::ShaderProgram inFirst;
    ASSERT_TRUE(inFirst.Compile(kVertex, "", kFragment));

    ASSERT_TRUE(second->MakeCurrent());
    // Another program first, so that the first context's program name is
    // alive in the second context too and only the context key tells them apart.
    ffglqs::ShaderProgram other;
    ASSERT_TRUE(other.Compile(kVertex, "", kOtherFragment));
    ffglqs::ShaderProgram inSecond;
    ASSERT_TRUE(inSecond.Compile(kVertex, "", kFragment));
    EXPECT_TRUE(glIsProgram(inSecond.Name()));
    EXPECT_NE(inSecond.Name(), other.Name()) << "the second context got the first context's program";
    other.Release();
    GLint linked = GL_FALSE;
    glGetProgramiv(inSecond.Name(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    inSecond.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_TRUE(glIsProgram(inFirst.Name())) << "releasing the second context's copy deleted the first's";
    inFirst.Release();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ffglhost::HeadlessGlContext::ReleaseCurrent();
}

} // namespace
