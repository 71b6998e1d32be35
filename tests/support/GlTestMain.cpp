// Entry of the GL test binary. Mesa is pinned to exactly GL 4.1 / GLSL 4.10
// unless the caller chose otherwise, so a run by hand behaves like ctest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
