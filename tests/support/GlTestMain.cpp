// Entry of the GL test binary. Mesa is pinned to exactly GL 4.1 / GLSL 4.10
// unless the caller chose otherwise, so a run by hand behaves like ctest.
// Effects driven directly run on the demo clock, like the plugin copies the
// tests load: the host time given to a frame decides its picture, so two
// instances given the same frames draw the same pictures. The names C++ and
// GLSL share are checked, and the plugin code's failure reports are kept for
// the tests to read. The binary's environment checks that the driver asked for
// is the one that came up, and releases the shared context before exit.
#include "support/FailureLog.h"
#include "support/SharedGlContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QG_LEAK_CHECK_BEFORE_EXIT 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

int main(int argc, char** argv)
{
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    setenv("FX_DEMO_CLOCK", "1", 0);
    setenv("FX_CHECK_NAMES", "1", 0);
    qgtest::InstallFailureLog();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new qgtest::SharedGlContextEnvironment);
    const int result = RUN_ALL_TESTS();
#ifdef QG_LEAK_CHECK_BEFORE_EXIT
    // The leak check runs here, while the driver's threads idle, rather than
    // from the exit handlers, where they are torn down as it scans them.
    __lsan_do_leak_check();
#endif
    return result;
}
