// The instances the host holds. An instance call is served only for an id in
// this set, so a stale or foreign pointer is never dereferenced.
#pragma once

#include "ffgl/CFFGLPlugin.h"

#include <cstddef>

namespace ffgl {

void RegisterInstance(CFFGLPlugin* instance);
void ForgetInstance(CFFGLPlugin* instance);
// The live instance with this id, or nullptr.
CFFGLPlugin* FindInstance(void* id);
std::size_t LiveInstanceCount();

} // namespace ffgl
