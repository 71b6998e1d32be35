#include "ffgl/InstanceRegistry.h"

#include "ffgl/ProcessRegistry.h"

namespace ffgl {

namespace {

ProcessRegistry<CFFGLPlugin>& LiveInstances()
{
    return ProcessRegistry<CFFGLPlugin>::Get();
}

} // namespace

void RegisterInstance(CFFGLPlugin* instance)
{
    if (instance != nullptr && !LiveInstances().Contains(instance)) {
        LiveInstances().Enter(instance);
    }
}

void ForgetInstance(CFFGLPlugin* instance)
{
    LiveInstances().Leave(instance);
}

CFFGLPlugin* FindInstance(void* id)
{
    if (id == nullptr) {
        return nullptr;
    }
    return LiveInstances().Contains(id) ? static_cast<CFFGLPlugin*>(id) : nullptr;
}

std::size_t LiveInstanceCount()
{
    return LiveInstances().Count();
}

} // namespace ffgl
