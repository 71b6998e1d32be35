// The one way the plugin reaches OpenGL: GLEW's entry points, loaded once per
// process by platform::LoadGlEntryPoints().
#pragma once

#include <GL/glew.h>
