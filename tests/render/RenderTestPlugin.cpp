// A small FFGL plugin for the renderer's tests. It copies its input to the
// host framebuffer unchanged and stamps two opaque 4 x 4 blocks into the
// top-left corner that tell what it was sent: the first has red = Level / 2,
// green = fraction of the host time, blue = (Mode + 1) / 4; the second has
// red = bar phase, green = Flag. The environment
// variable RENDER_TEST_PLUGIN_FAIL makes one call fail: "initialise",
// "instantiate" or "process:N" (the draw of frame N, counted from 0).
#include "ffgl/FFGLTypes.h"

// Must precede the GL header, which declares the function prototypes only when this is defined.
// The calls below are then linked directly instead of being looked up at run time.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// State of one plugin instance, created by kInstantiateGL and deleted by kDeinstantiateGL. Every
// parameter is kept as a float, the text one included, so that Slot can serve them all. The
// initial values must agree with what kGetParameterDefault reports.
struct Instance {
    FFGLViewportStruct viewport{};
    float level = 1.0f;
    float mode = 0.0f;
    float note = 0.0f;
    float flag = 0.0f;
    double time = 0.0;
    float phase = 0.0f;
    // Number of draws asked for so far, failed ones included.
    int frame = 0;
    // 0 until the first draw that has an input texture; kept for later draws.
    GLuint readFramebuffer = 0;
};

// The position in this table is the parameter number. kTypes, kParameterCount and the cases in
// Slot have to keep the same order and count.
const char* const kNames[] = {"Level", "Mode", "Note", "Flag"};
const FFUInt32 kTypes[] = {ffgl::kTypeStandard, ffgl::kTypeOption, ffgl::kTypeText, ffgl::kTypeBoolean};
const char* const kModeNames[] = {"Alpha", "Beta", "Gamma Ray"};
constexpr FFUInt32 kParameterCount = 4;

// Has static lifetime because kGetInfo hands out its address, which must outlive the call.
PluginInfoStruct gInfo = {2, 1, {'R', 'T', 'S', 'T'}, {'R', 'e', 'n', 'd', 'e', 'r', ' ', 'T', 'e', 's', 't'}, 0};
// Shared by all instances and overwritten by each kGetParameterDisplay, so the text holds only
// until the next such call. snprintf cuts it to 15 characters.
char gDisplay[16];

// Without a frame number the variable must equal the word itself; with one it must equal word,
// colon and number, such as "process:3". The environment is read at each call, and an unset
// variable means no failure.
bool FailureAsked(const char* what, int frame = -1)
{
    const char* fail = std::getenv("RENDER_TEST_PLUGIN_FAIL");
    if (!fail) {
        return false;
    }
    if (frame < 0) {
        return std::strcmp(fail, what) == 0;
    }
    const std::string asked = std::string(what) + ":" + std::to_string(frame);
    return asked == fail;
}

FFMixed Value(FFUInt32 v)
{
    return ffgl::MixedFromUInt(v);
}

FFMixed Pointer(const void* p)
{
    return ffgl::MixedFromPointer(const_cast<void*>(p));
}

// Storage of a parameter inside the instance, or null for an unknown number, which the callers
// turn into kFailure.
float* Slot(Instance* instance, FFUInt32 index)
{
    switch (index) {
    case 0: return &instance->level;
    case 1: return &instance->mode;
    case 2: return &instance->note;
    case 3: return &instance->flag;
    default: return nullptr;
    }
}

// Copies the input with a framebuffer blit and paints the two blocks with scissored clears, so it
// needs no shader or geometry. The GL state it changes is read first and put back at the end,
// because the context is shared with the host.
FFUInt32 Draw(Instance* instance, const ProcessOpenGLStruct* frame)
{
    // The increment comes before any return, so a failed draw still counts: "process:2" fails the
    // third draw and the fourth works again. Nothing in GL has been touched at this point.
    if (FailureAsked("process", instance->frame++)) {
        return ffgl::kFailure;
    }
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint scissorBox[4];
    GLfloat clearColour[4];
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    const GLint w = static_cast<GLint>(instance->viewport.width);
    const GLint h = static_cast<GLint>(instance->viewport.height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame->HostFBO);
    // Without an input the copy is skipped, but the blocks are still stamped.
    if (frame->numInputTextures > 0 && frame->inputTextures && frame->inputTextures[0]) {
        const FFGLTextureStruct& input = *frame->inputTextures[0];
        if (!instance->readFramebuffer) {
            glGenFramebuffers(1, &instance->readFramebuffer);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, instance->readFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.Handle, 0);
        // Copies one to one when the input has the viewport's size, and otherwise scales by
        // nearest sample.
        glBlitFramebuffer(0, 0, static_cast<GLint>(input.Width), static_cast<GLint>(input.Height), 0, 0, w, h,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Detaches the host's texture, so the kept framebuffer does not refer to it between draws.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so the top block starts at h - 4: rows 176 to 179 for a
    // height of 180.
    glScissor(0, h - 4, 4, 4);
    const double fraction = instance->time - std::floor(instance->time);
    // Brings each value into 0..1 for the colour. Level runs to 2 and is halved, modes 0, 1 and 2
    // become 0.25, 0.5 and 0.75, and a time of 12.25 s gives 0.25.
    glClearColor(instance->level / 2.0f, static_cast<float>(fraction), (instance->mode + 1.0f) / 4.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(4, h - 4, 4, 4);
    glClearColor(instance->phase, instance->flag, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    if (!scissor) {
        glDisable(GL_SCISSOR_TEST);
    }
    // This is the local variable with the host's binding, not the instance's framebuffer of the
    // same name.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    return ffgl::kSuccess;
}

} // namespace

// Accepts the host's log callback and drops it.
extern "C" __attribute__((visibility("default"))) void SetLogCallback(LogCallbackFunction) {}

// Single entry point for all host calls. The first switch answers what needs no instance; its
// default falls out to the null check, and the second switch may then use the instance freely. A
// new code that touches the instance belongs in the second one.
extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 code, FFMixed input, void* id)
{
    auto* instance = static_cast<Instance*>(id);
    // Meaningful only for codes whose input is a number; where the input is a pointer, the cases
    // read PointerValue instead.
    const FFUInt32 index = input.UIntValue;
    switch (code) {
    case ffgl::kGetInfo: return Pointer(&gInfo);
    case ffgl::kInitialiseV2: return Value(FailureAsked("initialise") ? ffgl::kFailure : ffgl::kSuccess);
    case ffgl::kDeinitialise: return Value(ffgl::kSuccess);
    case ffgl::kGetNumParameters: return Value(kParameterCount);
    case ffgl::kGetParameterName: return index < kParameterCount ? Pointer(kNames[index]) : Value(ffgl::kFailure);
    case ffgl::kGetParameterType: return Value(index < kParameterCount ? kTypes[index] : ffgl::kFailure);
    case ffgl::kGetParameterDefault:
        // Floats travel as their bit pattern in the integer field, so 1.0 is sent as 0x3F800000
        // and not as 1.
        return Value(index == 0 ? ffgl::FloatBits(1.0f) : index < kParameterCount ? ffgl::FloatBits(0.0f) : ffgl::kFailure);
    case ffgl::kGetRange: {
        auto* record = static_cast<GetRangeStruct*>(input.PointerValue);
        if (!record || record->parameterNumber >= kParameterCount) {
            return Value(ffgl::kFailure);
        }
        record->range = record->parameterNumber == 0 ? RangeStruct{0.0f, 2.0f} : RangeStruct{0.0f, 1.0f};
        return Value(ffgl::kSuccess);
    }
    // Only Mode, parameter 1, has elements. The other valid parameters report 0, which is distinct
    // from the failure for an unknown number.
    case ffgl::kGetNumParameterElements: return Value(index == 1 ? 3u : index < kParameterCount ? 0u : ffgl::kFailure);
    case ffgl::kGetParameterElementName:
    case ffgl::kGetParameterElementValue: {
        auto* record = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
        if (!record || record->ParameterNumber != 1 || record->ElementNumber >= 3) {
            return Value(ffgl::kFailure);
        }
        // The value of an element is its own index, which is what the blue formula in Draw expects
        // of mode.
        return code == ffgl::kGetParameterElementName ? Pointer(kModeNames[record->ElementNumber])
                                                      : Value(ffgl::FloatBits(static_cast<float>(record->ElementNumber)));
    }
    // For the time capability the 1 means yes; for the two input limits it is a count, so exactly
    // one input is asked for.
    case ffgl::kGetPluginCaps: return Value(index == ffgl::kCapSetTime || index == ffgl::kCapMinimumInputFrames ||
                                                    index == ffgl::kCapMaximumInputFrames ? 1u : 0u);
    case ffgl::kInstantiateGL: {
        const auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
        if (!viewport || FailureAsked("instantiate")) {
            return Value(ffgl::kFailure);
        }
        // The host gets the address as its instance id and owns it until kDeinstantiateGL. The
        // viewport is copied, so the host's struct need not outlive the call.
        auto* created = new Instance();
        created->viewport = *viewport;
        return Pointer(created);
    }
    default: break;
    }
    if (!instance) {
        return Value(ffgl::kFailure);
    }
    switch (code) {
    case ffgl::kDeinstantiateGL:
        // Needs the GL context current, like the draw that created it. It is 0 if no draw had an
        // input.
        if (instance->readFramebuffer) {
            glDeleteFramebuffers(1, &instance->readFramebuffer);
        }
        delete instance;
        return Value(ffgl::kSuccess);
    case ffgl::kProcessOpenGL: {
        const auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
        return Value(frame ? Draw(instance, frame) : ffgl::kFailure);
    }
    case ffgl::kSetParameter: {
        const auto* record = static_cast<const SetParameterStruct*>(input.PointerValue);
        float* slot = record ? Slot(instance, record->ParameterNumber) : nullptr;
        if (!slot) {
            return Value(ffgl::kFailure);
        }
        *slot = ffgl::FloatFromBits(record->NewParameterValue.UIntValue);
        return Value(ffgl::kSuccess);
    }
    case ffgl::kGetParameter: {
        float* slot = Slot(instance, index);
        return Value(slot ? ffgl::FloatBits(*slot) : ffgl::kFailure);
    }
    case ffgl::kGetParameterDisplay: {
        float* slot = Slot(instance, index);
        if (!slot) {
            return Value(ffgl::kFailure);
        }
        std::snprintf(gDisplay, sizeof gDisplay, "%f", static_cast<double>(*slot));
        return Pointer(gDisplay);
    }
    case ffgl::kSetTime:
        if (!input.PointerValue) {
            return Value(ffgl::kFailure);
        }
        instance->time = *static_cast<const double*>(input.PointerValue);
        return Value(ffgl::kSuccess);
    case ffgl::kSetBeatInfo:
        if (!input.PointerValue) {
            return Value(ffgl::kFailure);
        }
        instance->phase = static_cast<const SetBeatInfoStruct*>(input.PointerValue)->barPhase;
        return Value(ffgl::kSuccess);
    // Accepted without storing anything; Draw goes on using the viewport given at kInstantiateGL.
    case ffgl::kResize:
    case ffgl::kSetHostInfo:
    case ffgl::kSetSampleRate:
        return Value(ffgl::kSuccess);
    case ffgl::kGetInputStatus: return Value(index == 0 ? 1u : ffgl::kFailure);
    default: return Value(ffgl::kFailure);
    }
}
