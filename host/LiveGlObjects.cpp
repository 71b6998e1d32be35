/*
 * Counts live GL objects by testing names one after another, and puts the change between two
 * counts into words. Count takes its upper limit from NameCeiling unless the caller gives one;
 * Change works on the numbers alone. The current context decides what is counted, so both counts
 * of a comparison need the same one.
 */
#include "host/LiveGlObjects.h"

#include "host/HostGl.h"

namespace ffglhost {

unsigned LiveGlObjects::NameCeiling()
{
    // Names from glGen are not objects until bound, so this leaves no trace in a count. If they
    // come out as 7, 3, 2, 2, 1 and the program as 9, the answer is 9.
    GLuint names[5] = {};
    glGenTextures(1, &names[0]);
    glGenBuffers(1, &names[1]);
    glGenFramebuffers(1, &names[2]);
    glGenVertexArrays(1, &names[3]);
    glGenQueries(1, &names[4]);
    glDeleteTextures(1, &names[0]);
    glDeleteBuffers(1, &names[1]);
    glDeleteFramebuffers(1, &names[2]);
    glDeleteVertexArrays(1, &names[3]);
    glDeleteQueries(1, &names[4]);
    // Programs and shaders share one namespace.
    const GLuint program = glCreateProgram();
    glDeleteProgram(program);
    unsigned ceiling = program;
    for (GLuint name : names)
        ceiling = name > ceiling ? name : ceiling;
    return ceiling;
}

LiveGlObjects LiveGlObjects::Count(unsigned maxName)
{
    if (maxName == 0)
        maxName = NameCeiling() + 64;
    LiveGlObjects live;
    // Starts at 1 because 0 names no object here. A texture name generated but never bound is not
    // counted.
    for (GLuint name = 1; name <= maxName; ++name) {
        live.programs += glIsProgram(name) ? 1 : 0;
        live.shaders += glIsShader(name) ? 1 : 0;
        live.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        live.buffers += glIsBuffer(name) ? 1 : 0;
        live.textures += glIsTexture(name) ? 1 : 0;
        live.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        live.queries += glIsQuery(name) ? 1 : 0;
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
        // to_string brings its own minus: 5 to 3 gives " -2", 1 to 2 gives " +1".
        text += (to > from ? " +" : " ") + std::to_string(to - from);
    };
    add("programs", before.programs, after.programs);
    add("shaders", before.shaders, after.shaders);
    add("vertex arrays", before.vertexArrays, after.vertexArrays);
    add("buffers", before.buffers, after.buffers);
    add("textures", before.textures, after.textures);
    add("framebuffers", before.framebuffers, after.framebuffers);
    add("queries", before.queries, after.queries);
    return text;
}

} // namespace ffglhost
