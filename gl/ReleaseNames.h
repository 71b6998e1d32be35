// How an owner of GL objects lets go of its names: deleted while it may
// delete, and forgotten inside an AbandonGlNames scope, where the current
// context is not the one they were made in. Either way they are 0 afterwards.
#pragma once

#include "platform/AbandonedGlNames.h"
#include "platform/Gl.h"

#include <algorithm>

namespace gl {

// For the glDelete* calls that take a count and a list of names.
template <typename DeleteList>
void ReleaseNames(DeleteList deleteList, GLuint* names, GLsizei count)
{
    const bool held = std::any_of(names, names + count, [](GLuint name) { return name != 0; });
    if (held && platform::MayDeleteGlNames())
        deleteList(count, names);
    std::fill(names, names + count, 0u);
}

template <typename DeleteList>
void ReleaseName(DeleteList deleteList, GLuint& name)
{
    ReleaseNames(deleteList, &name, 1);
}

// For glDeleteProgram and glDeleteShader, which take one name.
template <typename DeleteOne>
void ReleaseObject(DeleteOne deleteOne, GLuint& name)
{
    if (name != 0 && platform::MayDeleteGlNames())
        deleteOne(name);
    name = 0;
}

} // namespace gl
