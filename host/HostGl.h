// The one way host code reaches OpenGL: GLEW, without its GLU part.
#pragma once

#ifndef GLEW_NO_GLU
#define GLEW_NO_GLU
#endif
#include <GL/glew.h>
