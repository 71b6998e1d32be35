#include "platform/AbandonedGlNames.h"

#include <atomic>
#include <thread>

namespace platform {
namespace {

// The threads inside a scope, one slot each. No thread_local: the plugin is
// a library hosts load and unload, where thread-local storage either takes
// the process's scarce static block or leaves blocks behind at unload.
constexpr int kSlots = 8;
std::atomic<std::thread::id> gAbandoning[kSlots] = {};
// Threads inside a scope: 0 makes the question one load.
std::atomic<int> gScopes{0};

} // namespace

AbandonGlNames::AbandonGlNames()
{
    ++gScopes;
    const std::thread::id self = std::this_thread::get_id();
    // Deletions away from their context are rare, and more than eight at
    // once rarer still: a ninth waits for a slot.
    for (;;) {
        for (int k = 0; k < kSlots; ++k) {
            std::thread::id none;
            if (gAbandoning[k].compare_exchange_strong(none, self)) {
                slot_ = k;
                return;
            }
        }
        std::this_thread::yield();
    }
}

AbandonGlNames::~AbandonGlNames()
{
    gAbandoning[slot_].store(std::thread::id());
    --gScopes;
}

bool MayDeleteGlNames()
{
    if (gScopes.load() == 0) {
        return true;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& slot : gAbandoning) {
        if (slot.load() == self) {
            return false;
        }
    }
    return true;
}

} // namespace platform
