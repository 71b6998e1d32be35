// A samples-passed query of our own. It begins only where no occlusion query
// of the host's is running (a second one would fail with an error the host
// would find), and its count is taken only once the GPU has it, so a frame
// never waits for it.
#pragma once

#include "platform/Gl.h"

namespace gl {

class SamplesQuery {
public:
    void Release();
    // Starts counting the samples that pass; false where the host counts.
    bool Begin();
    void End();
    // The count of the last Begin..End once it is ready.
    bool TakeCount(GLuint& samples);
    // A count is under way or waits to be taken.
    bool Pending() const { return pending_; }

private:
    GLuint name_ = 0;
    bool running_ = false;
    bool pending_ = false;
};

} // namespace gl
