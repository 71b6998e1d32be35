// One fuzzer input played as a sequence of plugMain calls: each call is a
// code, an instance choice and a record built from the bytes. After every
// call the answer is checked against the binary interface and the host's GL
// state against what it was; anything wrong is a finding and stops the
// process. At the end every instance the input made is deleted.
#pragma once

#include "ByteReader.h"
#include "ExactBuffers.h"
#include "FuzzGlHost.h"

#include "ffgl/FFGLTypes.h"

#include <cstdint>
#include <vector>

namespace qgfuzz {

class CallSequence {
public:
    // Bounds that keep a run at many inputs per second on a software driver.
    static constexpr int kMaxCalls = 64;
    static constexpr int kMaxDraws = 4;
    // Frames of instances whose viewport holds more pixels than this are
    // rare and slow; one per input.
    static constexpr double kLargeViewportPixels = 256.0 * 256.0;
    static constexpr int kMaxLargeDraws = 1;

    CallSequence(FuzzGlHost& host, const std::uint8_t* data, std::size_t size) : host_(host), in_(data, size) {}

    void Run();

private:
    struct Instance {
        void* id;
        std::uint32_t width;
        std::uint32_t height;
    };

    void PlayOneCall();
    void* PickInstance();
    FFMixed BuildInput(FFUInt32 code, bool& drawAllowed, void* instance);
    FFMixed BuildFrame(bool& drawAllowed, void* instance);
    FFGLTextureStruct* BuildTextureRecord();
    const char* BuildText();
    void CheckAnswer(FFUInt32 code, FFMixed input, void* instance, bool live, FFMixed answer);
    void Track(FFUInt32 code, FFMixed input, void* instance, bool live, FFMixed answer);
    FFMixed Call(FFUInt32 code, FFMixed input, void* instance);
    void DeleteEverything();
    Instance* FindLive(void* id);

    FuzzGlHost& host_;
    ByteReader in_;
    ExactBuffers buffers_;
    std::vector<Instance> live_;
    std::vector<void*> deleted_;
    int draws_ = 0;
    int largeDraws_ = 0;
    // What the current call was given, for the checks after it.
    bool frameMustFail_ = false;
    char* displayNameBuffer_ = nullptr;
    std::uint32_t displayNameCapacity_ = 0;
};

} // namespace qgfuzz
