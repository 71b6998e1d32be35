/*
 * Keeps one lazily made headless context for the test binary and gives the fixtures their common
 * checks. The environment makes it first, compares its renderer with the requested driver and lets
 * go of it; GlTest::SetUp then makes it current again for each test. The environment's TearDown
 * destroys it after the last test.
 */
#include "support/SharedGlContext.h"

#include "platform/GlLoader.h"

#include "host/HostGl.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace qgtest {

namespace {

struct SharedContextState {
    std::unique_ptr<ffglhost::HeadlessGlContext> context;
    // Set at the first attempt and not cleared afterwards, so a failure is reported once and a
    // released context is not made again.
    bool tried = false;
};

SharedContextState& State()
{
    static SharedContextState state;
    return state;
}

} // namespace

ffglhost::HeadlessGlContext* SharedGlContext()
{
    SharedContextState& state = State();
    if (!state.tried) {
        state.tried = true;
        std::string error;
        state.context = ffglhost::HeadlessGlContext::Create(&error);
        if (!state.context)
            std::fprintf(stderr, "the shared GL test context cannot be made: %s\n", error.c_str());
    }
    return state.context.get();
}

bool MakeSharedGlContextCurrent()
{
    ffglhost::HeadlessGlContext* context = SharedGlContext();
    return context && context->MakeCurrent();
}

// The new context takes the shared one's place as current, until the next GlTest::SetUp or
// MakeSharedGlContextCurrent.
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

void ReleaseSharedGlContext()
{
    SharedContextState& state = State();
    if (!state.context)
        return;
    // glFinish acts on the current context, so it runs only when that is the shared one.
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() == state.context->NativeHandle())
        glFinish();
    // Unbound first, so that the context is not current when it is destroyed.
    ffglhost::HeadlessGlContext::ReleaseCurrent();
    state.context.reset();
}

std::string RequestedGlDriver()
{
    const char* driver = std::getenv("GALLIUM_DRIVER");
    return driver && *driver ? driver : "llvmpipe";
}

void SharedGlContextEnvironment::SetUp()
{
    // A binary that cannot make a context says so in every GL test.
    if (!MakeSharedGlContextCurrent())
        return;
    const GLubyte* text = glGetString(GL_RENDERER);
    // A null string becomes an empty one, which then fails the prefix test below.
    const std::string renderer = text ? reinterpret_cast<const char*>(text) : "";
    const std::string wanted = RequestedGlDriver();
    std::fprintf(stderr, "GL driver: %s\n", ffglhost::HeadlessGlContext::DescribeCurrent().c_str());
    // Mesa's renderer strings begin with the driver's name: "llvmpipe (LLVM
    // ...)", "zink (Vulkan ...)", "softpipe".
    ASSERT_EQ(renderer.compare(0, wanted.size(), wanted), 0)
        << "the run asked for the GL driver '" << wanted << "' but GL_RENDERER is '" << renderer << "'";
    ffglhost::HeadlessGlContext::ReleaseCurrent();
}

void SharedGlContextEnvironment::TearDown()
{
    ReleaseSharedGlContext();
}

void GlTest::SetUp()
{
    // Comes first because the steps below need a current context; a failed ASSERT leaves SetUp at
    // once.
    ASSERT_TRUE(MakeSharedGlContextCurrent()) << "no headless GL 4.1 core context (EGL, Mesa " << RequestedGlDriver()
                                              << ")";
    // Tests drive the plugin's own code too, which calls GL through its loader.
    ASSERT_TRUE(platform::LoadGlEntryPoints()) << "the plugin's GL entry points did not load";
    // A test starts from a clean error flag whatever the previous one left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown()
{
    // A test may end with no context current, for instance after destroying one of its own, and
    // glGetError needs one.
    if (ffglhost::HeadlessGlContext::CurrentNativeHandle() == nullptr)
        return;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error was left pending by the test";
}

} // namespace qgtest
