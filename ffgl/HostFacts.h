// What the host tells every instance alike: tempo and bar phase (code 38), its
// name and version (39) and the audio sample rate (40). A host may send these
// with no instance, before any exists, and from its audio thread while the
// render thread draws: the process keeps the latest of each, instances made
// later start from it, and a tempo is read and written whole, without a lock.
#pragma once

#include "ffgl/FFGLTypes.h"

#include <atomic>
#include <cstdint>

namespace ffgl {

struct Beat {
    float bpm = 120.0f;
    float barPhase = 0.0f;
};

// One tempo and bar phase, stored and loaded as one 64-bit word so that a
// reader never sees the tempo of one call with the phase of another.
class BeatCell {
public:
    BeatCell() : bits_(Pack(Beat{})) {}
    explicit BeatCell(Beat beat) : bits_(Pack(beat)) {}

    void Store(Beat beat) { bits_.store(Pack(beat), std::memory_order_relaxed); }
    Beat Load() const { return Unpack(bits_.load(std::memory_order_relaxed)); }

private:
    static std::uint64_t Pack(Beat beat)
    {
        return static_cast<std::uint64_t>(FloatBits(beat.bpm)) |
               static_cast<std::uint64_t>(FloatBits(beat.barPhase)) << 32;
    }
    static Beat Unpack(std::uint64_t bits)
    {
        return Beat{FloatFromBits(static_cast<FFUInt32>(bits)), FloatFromBits(static_cast<FFUInt32>(bits >> 32))};
    }

    std::atomic<std::uint64_t> bits_;
};

// The host's name and version, cut to these sizes with a terminating zero.
struct HostIdentity {
    char name[64] = {};
    char version[32] = {};
};

void KeepHostBeat(Beat beat);
Beat HostBeat();

// nullptr keeps an empty text.
void KeepHostIdentity(const char* name, const char* version);
HostIdentity LastHostIdentity();

void KeepSampleRate(FFUInt32 rate);
FFUInt32 HostSampleRate();

// The rate as code 40 carries it: an integer, or from some hosts the bits of
// a float (44100.0 arrives as 0x472C4400). A value too large to be a rate
// whose float reading is one is taken as the float.
FFUInt32 SampleRateFromWire(FFUInt32 value);

} // namespace ffgl
