// The one rule of the process-wide shared registries (the shared render
// targets, the shared programs): entries live on the heap, the
// registry counts each entry's holders, and one mutex per registry guards the
// list and the counts.
//
// A registry sits in static storage and is never destroyed: a host may tear
// instances down during process exit, after static destructors have run,
// and still finds it whole. Its list's storage is freed with its last entry,
// so a library unloaded with no instance left holds no heap memory.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace ffgl {

template <class Entry>
class ProcessRegistry {
public:
    static ProcessRegistry& Get()
    {
        alignas(ProcessRegistry) static unsigned char storage[sizeof(ProcessRegistry)];
        static ProcessRegistry* const registry = new (storage) ProcessRegistry();
        return *registry;
    }

    // The first entry that `match(const Entry&)` accepts, with one holder
    // more; nullptr when there is none. `match` runs under the lock.
    template <class Match>
    Entry* Share(Match&& match)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entries_ != nullptr) {
            for (Held& held : *entries_) {
                if (match(static_cast<const Entry&>(*held.entry))) {
                    ++held.holders;
                    return held.entry;
                }
            }
        }
        return nullptr;
    }

    // Enters a new entry with one holder.
    void Enter(Entry* entry)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (entries_ == nullptr)
            entries_ = new std::vector<Held>();
        entries_->push_back(Held{entry, 1});
    }

    // One holder fewer. True when that was the last: the entry has left the
    // registry and the caller frees it. An entry the registry does not hold
    // is left alone (false).
    bool Leave(Entry* entry)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = Find(entry);
        if (found == nullptr || --found->holders > 0)
            return false;
        entries_->erase(entries_->begin() + (found - entries_->data()));
        if (entries_->empty()) {
            delete entries_;
            entries_ = nullptr;
        }
        return true;
    }

    // Compares addresses only: `entry` may be any pointer a caller was given.
    bool Contains(const void* entry) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return Find(entry) != nullptr;
    }

    // 0 for an entry the registry does not hold.
    int Holders(const void* entry) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Held* held = Find(entry);
        return held != nullptr ? held->holders : 0;
    }

    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_ != nullptr ? entries_->size() : 0;
    }

private:
    struct Held {
        Entry* entry;
        int holders;
    };

    ProcessRegistry() = default;

    // Under the lock.
    Held* Find(const void* entry) const
    {
        if (entries_ == nullptr)
            return nullptr;
        for (Held& held : *entries_) {
            if (static_cast<const void*>(held.entry) == entry)
                return &held;
        }
        return nullptr;
    }

    mutable std::mutex mutex_;
    std::vector<Held>* entries_ = nullptr;
};

} // namespace ffgl
