#include "ffgl/InstanceRegistry.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace ffgl {

namespace {

struct Entry {
    CFFGLPlugin* instance;
    platform::GlContextIdentity context;
    int calls;        // calls in progress
    bool withdrawing; // found by no new call
};

// In static storage that is never destroyed: a host may delete instances
// during process exit, after static destructors have run. The list's storage
// is freed with its last entry, so an unloaded library holds no heap memory.
struct Registry {
    std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<Entry>* entries = nullptr;

    // Under the lock; nullptr when absent.
    Entry* Find(const void* id, bool includeWithdrawing)
    {
        if (entries == nullptr) {
            return nullptr;
        }
        for (Entry& entry : *entries) {
            if (static_cast<const void*>(entry.instance) == id && (includeWithdrawing || !entry.withdrawing)) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Under the lock.
    void Erase(const Entry* entry)
    {
        entries->erase(entries->begin() + (entry - entries->data()));
        if (entries->empty()) {
            delete entries;
            entries = nullptr;
        }
    }
};

Registry& LiveInstances()
{
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* const registry = new (storage) Registry();
    return *registry;
}

} // namespace

void RegisterInstance(CFFGLPlugin* instance, const platform::GlContextIdentity& context)
{
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (instance == nullptr || registry.Find(instance, true) != nullptr) {
        return;
    }
    if (registry.entries == nullptr) {
        registry.entries = new std::vector<Entry>();
    }
    registry.entries->push_back(Entry{instance, context, 0, false});
}

void ForgetInstance(CFFGLPlugin* instance)
{
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const Entry* entry = registry.Find(instance, true)) {
        registry.Erase(entry);
    }
}

CFFGLPlugin* FindInstance(void* id)
{
    if (id == nullptr) {
        return nullptr;
    }
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.Find(id, false) != nullptr ? static_cast<CFFGLPlugin*>(id) : nullptr;
}

std::size_t LiveInstanceCount()
{
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::size_t count = 0;
    if (registry.entries != nullptr) {
        for (const Entry& entry : *registry.entries) {
            count += entry.withdrawing ? 0 : 1;
        }
    }
    return count;
}

void VisitLiveInstances(void (*visit)(CFFGLPlugin* instance, void* context), void* context)
{
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.entries == nullptr) {
        return;
    }
    for (const Entry& entry : *registry.entries) {
        if (!entry.withdrawing) {
            visit(entry.instance, context);
        }
    }
}

InstanceCall::InstanceCall(void* id)
{
    if (id == nullptr) {
        return;
    }
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (Entry* entry = registry.Find(id, false)) {
        ++entry->calls;
        instance_ = entry->instance;
        context_ = entry->context;
    }
}

InstanceCall::~InstanceCall()
{
    if (instance_ == nullptr) {
        return;
    }
    Registry& registry = LiveInstances();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (Entry* entry = registry.Find(instance_, true)) {
        --entry->calls;
        registry.callEnded.notify_all();
    }
}

void InstanceCall::Withdraw()
{
    if (instance_ == nullptr) {
        return;
    }
    Registry& registry = LiveInstances();
    std::unique_lock<std::mutex> lock(registry.mutex);
    Entry* entry = registry.Find(instance_, true);
    if (entry == nullptr) {
        instance_ = nullptr;
        return;
    }
    entry->withdrawing = true;
    // This call is the one left; the list may move while the lock is let go.
    registry.callEnded.wait(lock, [&] { return registry.Find(instance_, true)->calls <= 1; });
    registry.Erase(registry.Find(instance_, true));
    // Nothing left to release at the end of this call.
    instance_ = nullptr;
}

} // namespace ffgl
