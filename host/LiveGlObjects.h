// Counts of the GL objects alive in the current context, found by asking
// glIs* about every name up to a limit: enough to see what a call made or
// left behind.
#pragma once

#include <string>

namespace ffglhost {

struct LiveGlObjects {
    int programs = 0;
    int shaders = 0;
    int vertexArrays = 0;
    int buffers = 0;
    int textures = 0;
    int framebuffers = 0;
    int queries = 0;

    // Asks about every name up to maxName; 0 = up to the highest name the
    // context would hand out now, so long runs that never reuse names are
    // still seen whole.
    static LiveGlObjects Count(unsigned maxName = 0);

    // A name no object of any kind alive now can have, whether or not the
    // driver reuses freed names: the next name of every kind, given back.
    static unsigned NameCeiling();

    // "programs +1, buffers -2"; "" when equal.
    static std::string Change(const LiveGlObjects& before, const LiveGlObjects& after);
};

} // namespace ffglhost
