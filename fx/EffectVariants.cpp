/*
 * Chooses, compiles and keeps effect programs by a bit mask. OffFeatures turns parameter values
 * into bits, VariantDefines turns bits into define lines, and the mask itself is the index into
 * programs_. Build finishes a compile before it returns, while ForFrame polls and returns null
 * until the variant is ready. SetTexts has to come before either, since Begin joins the stored
 * texts.
 */
#include "fx/EffectVariants.h"

#include "fx/ParamLookup.h"

#include <utility>

namespace fx {
namespace {

struct FeatureDefine {
    unsigned bit;
    const char* line;
};

constexpr FeatureDefine kFeatureDefines[] = {
    {kOffInertia, "#define FX_OFF_INERTIA 1\n"},
    {kOffRelief, "#define FX_OFF_RELIEF 1\n"},
    {kOffReveal, "#define FX_OFF_REVEAL 1\n"},
    {kOffVolume, "#define FX_OFF_VOLUME 1\n"},
    {kOffMixInput, "#define FX_OFF_MIX_INPUT 1\n"},
    {kAtInputSize, "#define FX_AT_INPUT_SIZE 1\n"},
};

} // namespace

// The negated comparisons let a NaN count as off. kAtInputSize is not set here, as it does not
// follow from a parameter; the caller adds it.
unsigned OffFeatures(const ffglqs::Plugin& params, const VariantSwitches& switches)
{
    unsigned off = 0;
    if (switches.genericInertia && !(ParamInRange(params, kInertiaParam) > 0.0f)) {
        off |= kOffInertia;
    }
    if (switches.make3D && !(ParamInRange(params, kStudio3DParam) > 0.001f)) {
        off |= kOffRelief;
    }
    // Mode and amount can each switch the reveal off: mode 1 with an amount of 0 sets the bit.
    if (switches.motionReveal && !(ParamValue(params, kMotionModeParam) > 0.5f &&
                                   ParamInRange(params, kMotionParam) > 0.001f)) {
        off |= kOffReveal;
    }
    // The two effect settings only where the effect has them.
    if (params.FindParam(kVolume3DParam.name) && !(ParamInRange(params, kVolume3DParam) > 0.001f)) {
        off |= kOffVolume;
    }
    if (params.FindParam(kMixParam.name) && ParamInRange(params, kMixParam) >= 1.0f) {
        off |= kOffMixInput;
    }
    return off;
}

// For off = 18, which is kOffRelief (2) plus kOffMixInput (16), the result is the low-pass line,
// the relief line and the mix line, in table order.
std::string VariantDefines(unsigned off)
{
    std::string defines = "#define FX_OFF_INLINE_LOWPASS 1\n";
    for (const FeatureDefine& feature : kFeatureDefines) {
        if ((off & feature.bit) != 0) {
            defines += feature.line;
        }
    }
    return defines;
}

void EffectVariants::SetTexts(std::string vertex, std::string fragmentHead, std::string body)
{
    vertex_ = std::move(vertex);
    fragmentHead_ = std::move(fragmentHead);
    body_ = std::move(body);
}

bool EffectVariants::Begin(unsigned off)
{
    programs_[off].SetLabel("effect program variant");
    return programs_[off].BeginCompile(vertex_, std::string(), fragmentHead_ + VariantDefines(off) + body_);
}

bool EffectVariants::Build(unsigned off)
{
    off %= kVariantCount;
    // The wanted variant is already in flight, so its compile is finished here instead of being
    // begun a second time.
    if (pending_ == off) {
        pending_ = kVariantCount;
        return programs_[off].FinishCompile(true) == ffglqs::ShaderProgram::CompileStatus::Ready;
    }
    return programs_[off].Status() == ffglqs::ShaderProgram::CompileStatus::Ready ||
           (Begin(off) && programs_[off].FinishCompile(true) == ffglqs::ShaderProgram::CompileStatus::Ready);
}

ffglqs::ShaderProgram* EffectVariants::ForFrame(unsigned off)
{
    using Status = ffglqs::ShaderProgram::CompileStatus;
    off %= kVariantCount;
    if (programs_[off].Status() == Status::Ready) {
        return &programs_[off];
    }
    if (pending_ != kVariantCount) {
        const unsigned pending = pending_;
        // A compile in flight holds back the others, even when the settings have since moved on to
        // another variant.
        if (programs_[pending].FinishCompile(false) == Status::Pending) {
            return nullptr;
        }
        pending_ = kVariantCount;
        // Finished this frame: on a driver without parallel compilation that
        // was this frame's compile, so the next one starts next frame.
        if (pending == off) {
            return programs_[off].Status() == Status::Ready ? &programs_[off] : nullptr;
        }
        if (!ffglqs::DriverCompilesInParallel()) {
            return nullptr;
        }
    }
    // Status None restricts this to variants not yet begun, so a failed one is left alone. If
    // Begin fails, pending_ stays free for another variant.
    if (programs_[off].Status() == Status::None && Begin(off)) {
        pending_ = off;
    }
    return nullptr;
}

void EffectVariants::Release()
{
    for (ffglqs::ShaderProgram& program : programs_) {
        program.Release();
    }
    pending_ = kVariantCount;
}

} // namespace fx
