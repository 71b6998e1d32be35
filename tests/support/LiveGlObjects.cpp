/*
 * Counts GL objects by asking the glIs functions about names 1 to maxName, and words the
 * difference between two counts for a test message. Names above maxName go unseen, so both counts
 * need a bound that covers the names in use.
 */
#include "support/LiveGlObjects.h"

#include "host/HostGl.h"

namespace qgtest {

LiveGlObjects LiveGlObjects::Count(unsigned maxName)
{
    LiveGlObjects live;
    for (GLuint name = 1; name <= maxName; ++name) {
        live.programs += glIsProgram(name) ? 1 : 0;
        live.shaders += glIsShader(name) ? 1 : 0;
        // A name that was generated but not yet bound is no vertex array, buffer, texture or
        // framebuffer to GL and is not counted.
        live.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        live.buffers += glIsBuffer(name) ? 1 : 0;
        live.textures += glIsTexture(name) ? 1 : 0;
        live.framebuffers += glIsFramebuffer(name) ? 1 : 0;
    }
    return live;
}

std::string LiveGlObjects::Change(const LiveGlObjects& before, const LiveGlObjects& after)
{
    std::string text;
    auto add = [&text](const char* what, int from, int to) {
        if (from == to)
            return;
        if (!text.empty())
            text += ", ";
        text += what;
        // std::to_string supplies the minus sign: 3 to 5 gives " +2", 5 to 3 gives " -2".
        text += (to > from ? " +" : " ") + std::to_string(to - from);
    };
    add("programs", before.programs, after.programs);
    add("shaders", before.shaders, after.shaders);
    add("vertex arrays", before.vertexArrays, after.vertexArrays);
    add("buffers", before.buffers, after.buffers);
    add("textures", before.textures, after.textures);
    add("framebuffers", before.framebuffers, after.framebuffers);
    return text;
}

} // namespace qgtest
