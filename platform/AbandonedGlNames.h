// An instance torn down away from the GL context it was made in (another
// context current, or none) must not delete its objects: there their names
// are other objects' names, or nothing. While an AbandonGlNames scope lives
// on a thread, every owner of GL objects lets go of its names without a GL
// call, and the objects die with their own context.
#pragma once

namespace platform {

class AbandonGlNames {
public:
    AbandonGlNames();
    ~AbandonGlNames();
    AbandonGlNames(const AbandonGlNames&) = delete;
    AbandonGlNames& operator=(const AbandonGlNames&) = delete;

private:
    int slot_ = 0;
};

// What every owner's release asks before it calls GL: false inside an
// AbandonGlNames scope on this thread.
bool MayDeleteGlNames();

} // namespace platform
