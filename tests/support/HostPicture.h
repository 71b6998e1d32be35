// What a host keeps in one context to drive an instance: the test picture in
// an input texture and a framebuffer of the same size to draw into.
#pragma once

#include "host/HostTextures.h"

#include <string>

namespace qgtest {

struct HostPicture {
    ffglhost::HostFramebuffer target;
    ffglhost::InputTexture input;

    // MakeTestPicture(width, height) as the input; false with a reason.
    bool Create(int width, int height, std::string* error);
    void Release();
};

} // namespace qgtest
