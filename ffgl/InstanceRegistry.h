// The instances the host holds. An instance call is served only for an id in
// this set, so a stale or foreign pointer is never dereferenced. Hosts call
// from more than one thread (tempo from an audio thread while the render
// thread draws or deletes): every call holds its instance for as long as it
// runs, and a deletion waits until the other calls on it have ended. Each
// instance is kept with the GL context it was made in.
#pragma once

#include "ffgl/CFFGLPlugin.h"
#include "platform/GlContextIdentity.h"

#include <cstddef>

namespace ffgl {

// context: the GL context the instance was made in, held by its mark.
void RegisterInstance(CFFGLPlugin* instance, const platform::GlContextIdentity& context = {});
// Takes the instance out at once, without waiting for calls on it.
void ForgetInstance(CFFGLPlugin* instance);
// The live instance with this id, or nullptr.
CFFGLPlugin* FindInstance(void* id);
std::size_t LiveInstanceCount();

// Calls visit(instance) for every live instance, under the registry's lock:
// visit must be short and must not call back into the registry.
void VisitLiveInstances(void (*visit)(CFFGLPlugin* instance, void* context), void* context);

// One call in progress on a live instance: while it lives, the instance is
// neither deleted nor freed.
class InstanceCall {
public:
    explicit InstanceCall(void* id);
    ~InstanceCall();
    InstanceCall(const InstanceCall&) = delete;
    InstanceCall& operator=(const InstanceCall&) = delete;

    // nullptr when the id is not a live instance.
    CFFGLPlugin* Instance() const { return instance_; }
    // The GL context the instance was made in.
    const platform::GlContextIdentity& Context() const { return context_; }

    // Takes the instance out of the registry, so that no later call finds
    // it, and waits until every other call on it has ended; the caller then
    // owns it and deletes it.
    void Withdraw();

private:
    CFFGLPlugin* instance_ = nullptr;
    platform::GlContextIdentity context_;
};

} // namespace ffgl
