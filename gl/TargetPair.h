// Two targets read and written alternately: a pass reads Current(), draws
// into Next(), then flips, so the member just written becomes current.
#pragma once

#include "gl/RenderTarget.h"

namespace gl {

struct TargetPair {
    RenderTarget member[2];
    int index = 0;

    RenderTarget& Current() { return member[index]; }
    const RenderTarget& Current() const { return member[index]; }
    RenderTarget& Next() { return member[index ^ 1]; }
    const RenderTarget& Next() const { return member[index ^ 1]; }
    void Flip() { index ^= 1; }

    // Keeps the index: teardown leaves the alternation where it was.
    void Release()
    {
        member[0].Release();
        member[1].Release();
    }
};

} // namespace gl
