#include "ffgl/InstanceRegistry.h"

#include <unordered_set>

namespace ffgl {

namespace {

std::unordered_set<void*>& LiveInstances()
{
    static std::unordered_set<void*> instances;
    return instances;
}

} // namespace

void RegisterInstance(CFFGLPlugin* instance)
{
    if (instance != nullptr) {
        LiveInstances().insert(static_cast<void*>(instance));
    }
}

void ForgetInstance(CFFGLPlugin* instance)
{
    LiveInstances().erase(static_cast<void*>(instance));
}

CFFGLPlugin* FindInstance(void* id)
{
    if (id == nullptr) {
        return nullptr;
    }
    const auto& instances = LiveInstances();
    return instances.find(id) != instances.end() ? static_cast<CFFGLPlugin*>(id) : nullptr;
}

std::size_t LiveInstanceCount()
{
    return LiveInstances().size();
}

} // namespace ffgl
