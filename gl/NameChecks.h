// Checks of the names C++ and GLSL share (uniforms, texture units), on in test
// runs and while developing (FX_CHECK_NAMES set): a uniform set that its
// program's text does not declare, or two inputs of one pass on one texture
// unit, is reported once. Off, they cost one flag test.
#pragma once

namespace gl {

// Read once per process.
bool CheckingNames();

} // namespace gl
