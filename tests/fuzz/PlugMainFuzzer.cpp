// libFuzzer entry points of qg-fuzz-plugmain. The GL context, the host's
// input texture and framebuffer are made once; each input is then played as a
// sequence of plugMain calls (CallSequence).
#include "CallSequence.h"
#include "FuzzFinding.h"
#include "FuzzGlHost.h"

#include "ffgl/InstanceRegistry.h"
#include "ffgl/PlugMain.h"

#include <cstdlib>
#include <string>

namespace {

qgfuzz::FuzzGlHost* gHost = nullptr;

// An instance of the fuzzer's own, never addressed by an input: it holds the
// shared shader programs, so instances made by inputs find them compiled.
void* gKeeper = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Frames follow host time alone, so an input replays the same way.
    setenv("FX_DEMO_CLOCK", "1", 0);
    static qgfuzz::FuzzGlHost host;
    std::string error;
    if (!host.Create(&error)) {
        std::fprintf(stderr, "qg-fuzz-plugmain: no headless GL context: %s\n", error.c_str());
        std::exit(2);
    }
    gHost = &host;
    FFGLViewportStruct viewport{0, 0, qgfuzz::FuzzGlHost::kFramebufferSize, qgfuzz::FuzzGlHost::kFramebufferSize};
    const FFMixed answer = plugMain(ffgl::kInstantiateGL, ffgl::MixedFromPointer(&viewport), nullptr);
    if (ffgl::FindInstance(answer.PointerValue) == nullptr) {
        std::fprintf(stderr, "qg-fuzz-plugmain: the plugin cannot make an instance on this context\n");
        std::exit(2);
    }
    gKeeper = answer.PointerValue;
    plugMain(ffgl::kDeinitialise, ffgl::MixedFromUInt(0), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qgfuzz::CallSequence(*gHost, data, size).Run();
    if (ffgl::LiveInstanceCount() != 1 || ffgl::FindInstance(gKeeper) == nullptr) {
        qgfuzz::Finding("instances outlived the input that made them, or the fuzzer's own was deleted");
    }
    return 0;
}
