#include "support/SharedGlContext.h"

#include "platform/GlLoader.h"

#include "host/HostGl.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qgtest {

ffglhost::HeadlessGlContext* SharedGlContext()
{
    static std::unique_ptr<ffglhost::HeadlessGlContext> context;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string error;
        context = ffglhost::HeadlessGlContext::Create(&error);
        if (!context)
            std::fprintf(stderr, "the shared GL test context cannot be made: %s\n", error.c_str());
    }
    return context.get();
}

bool MakeSharedGlContextCurrent()
{
    ffglhost::HeadlessGlContext* context = SharedGlContext();
    return context && context->MakeCurrent();
}

std::unique_ptr<ffglhost::HeadlessGlContext> MakeCurrentContext()
{
    std::string error;
    auto context = ffglhost::HeadlessGlContext::Create(&error);
    EXPECT_TRUE(context) << error;
    if (context && !context->MakeCurrent()) {
        ADD_FAILURE() << "the new context cannot be made current";
        context.reset();
    }
    return context;
}

void GlTest::SetUp()
{
    ASSERT_TRUE(MakeSharedGlContextCurrent()) << "no headless GL 4.1 core context (EGL, Mesa llvmpipe)";
    // Tests drive the plugin's own code too, which calls GL through its loader.
    ASSERT_TRUE(platform::LoadGlEntryPoints()) << "the plugin's GL entry points did not load";
    // A test starts from a clean error flag whatever the previous one left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown()
{
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() == nullptr)
        return;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left pending by the test";
}

} // namespace qgtest
