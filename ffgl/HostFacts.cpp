#include "ffgl/HostFacts.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace ffgl {

namespace {

// Far above any audio rate, far below the bit pattern of any float rate.
constexpr FFUInt32 kHighestIntegerRate = 10000000u;

struct Facts {
    BeatCell beat;
    std::atomic<FFUInt32> sampleRate{0};
    std::mutex identityMutex;
    HostIdentity identity;
};

// Static storage that is never destroyed: a host may still call during
// process exit, after static destructors have run. It owns no heap memory.
Facts& ProcessFacts()
{
    alignas(Facts) static unsigned char storage[sizeof(Facts)];
    static Facts* const facts = new (storage) Facts();
    return *facts;
}

void CopyCut(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (text != nullptr) {
        std::strncpy(field, text, size - 1);
    }
}

} // namespace

void KeepHostBeat(Beat beat) { ProcessFacts().beat.Store(beat); }
Beat HostBeat() { return ProcessFacts().beat.Load(); }

void KeepHostIdentity(const char* name, const char* version)
{
    Facts& facts = ProcessFacts();
    std::lock_guard<std::mutex> lock(facts.identityMutex);
    CopyCut(facts.identity.name, sizeof facts.identity.name, name);
    CopyCut(facts.identity.version, sizeof facts.identity.version, version);
}

HostIdentity LastHostIdentity()
{
    Facts& facts = ProcessFacts();
    std::lock_guard<std::mutex> lock(facts.identityMutex);
    return facts.identity;
}

void KeepSampleRate(FFUInt32 rate) { ProcessFacts().sampleRate.store(rate, std::memory_order_relaxed); }
FFUInt32 HostSampleRate() { return ProcessFacts().sampleRate.load(std::memory_order_relaxed); }

FFUInt32 SampleRateFromWire(FFUInt32 value)
{
    if (value <= kHighestIntegerRate) {
        return value;
    }
    const float asFloat = FloatFromBits(value);
    if (std::isfinite(asFloat) && asFloat >= 1.0f && asFloat <= static_cast<float>(kHighestIntegerRate)) {
        return static_cast<FFUInt32>(std::lround(asFloat));
    }
    return value;
}

} // namespace ffgl
