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

int main(int argc, char** argv)
{
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    setenv("FX_DEMO_CLOCK", "1", 0);
    setenv("FX_CHECK_NAMES", "1", 0);
    qgtest::InstallFailureLog();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new qgtest::SharedGlContextEnvironment);
    return RUN_ALL_TESTS();
}
