/*
 * Keeps one shader program per combination of switched-off features and per role, compiled when
 * first asked for. OffFeatures turns the frame's parameter values into bits, VariantDefines turns
 * the bits into define lines, and Begin sets those lines between the fragment head and the body.
 * SetTexts must therefore run before the first compile. Build finishes its compile within the
 * call, while ForFrame spreads it over frames; both go through pending_, which points into the
 * program arrays.
 */
#include "fx/EffectVariants.h"

#include "fx/ParamLookup.h"
#include "fx/ShaderAssembly.h"

#include <utility>

namespace fx {
namespace {

struct FeatureDefine {
    unsigned bit;
    const char* line;
};

// The table's order is the order of the lines in the shader text. A new feature bit needs a row
// here and a larger kVariantCount, or two bit sets would share a slot.
constexpr FeatureDefine kFeatureDefines[] = {
    {kOffInertia, "#define FX_OFF_INERTIA 1\n"},
    {kOffRelief, "#define FX_OFF_RELIEF 1\n"},
    {kOffReveal, "#define FX_OFF_REVEAL 1\n"},
    {kOffVolume, "#define FX_OFF_VOLUME 1\n"},
    {kOffMixInput, "#define FX_OFF_MIX_INPUT 1\n"},
    {kAtInputSize, "#define FX_AT_INPUT_SIZE 1\n"},
};

} // namespace

// The tests are negated "greater than" comparisons, so a NaN that reached one would count as off.
// The switches come first: a feature the effect was not assembled with never sets its bit.
unsigned OffFeatures(const ffglqs::Plugin& params, const VariantSwitches& switches)
{
    unsigned off = 0;
    if (switches.genericInertia && !(ParamInRange(params, kInertiaParam) > 0.0f)) {
        off |= kOffInertia;
    }
    if (switches.make3D && !(ParamInRange(params, kStudio3DParam) > 0.001f)) {
        off |= kOffRelief;
    }
    if (switches.motionReveal && !(ParamValue(params, kMotionModeParam) > 0.5f &&
                                   ParamInRange(params, kMotionParam) > 0.001f)) {
        off |= kOffReveal;
    }
    // The two effect settings only where the effect has them.
    if (params.FindParam(kVolume3DParam.name) && !(ParamInRange(params, kVolume3DParam) > 0.001f)) {
        off |= kOffVolume;
    }
    // Not negated like the others: here the bit needs a definite 1, so at 0.99 the input is still
    // mixed in.
    if (params.FindParam(kMixParam.name) && ParamInRange(params, kMixParam) >= 1.0f) {
        off |= kOffMixInput;
    }
    return off;
}

// With kOffRelief and kAtInputSize set, off is 2 + 32 = 34 and the text is the low-pass line, the
// relief line and the input-size line. The role picks at most one more line; Picture adds none.
std::string VariantDefines(unsigned off, EffectRole role)
{
    std::string defines = "#define FX_OFF_INLINE_LOWPASS 1\n";
    for (const FeatureDefine& feature : kFeatureDefines) {
        if ((off & feature.bit) != 0) {
            defines += feature.line;
        }
    }
    if (role == EffectRole::MarkMoving) {
        defines += "#define FX_MARK_MOVING 1\n";
    } else if (role == EffectRole::StillComposite) {
        defines += "#define FX_STILL_COMPOSITE 1\n";
    }
    return defines;
}

void EffectVariants::SetTexts(std::string vertex, std::string fragmentHead, std::string body)
{
    vertex_ = std::move(vertex);
    fragmentHead_ = std::move(fragmentHead);
    body_ = std::move(body);
}

const ffglqs::ShaderProgram& EffectVariants::Variant(unsigned off, EffectRole role) const
{
    return SlotOf(*this, off, role);
}

ffglqs::ShaderProgram& EffectVariants::Slot(unsigned off, EffectRole role)
{
    return SlotOf(*this, off, role);
}

bool EffectVariants::Begin(unsigned off, EffectRole role)
{
    ffglqs::ShaderProgram& program = Slot(off, role);
    // The passes read only where the reveal reads.
    const unsigned defines = role == EffectRole::Picture ? off % kVariantCount : off & kAtInputSize;
    // Indexed by the value of the role, so the order must stay that of EffectRole.
    const char* const labels[] = {"effect program variant", "effect moving-pixel mark", "effect still composite"};
    program.SetLabel(labels[static_cast<int>(role)]);
    program.SetVariant(static_cast<int>(defines));
    program.SetSourceNamer(&NamePartLine);
    return program.BeginCompile(vertex_, std::string(), fragmentHead_ + VariantDefines(defines, role) + body_);
}

bool EffectVariants::Build(unsigned off, EffectRole role)
{
    ffglqs::ShaderProgram& program = Slot(off, role);
    // ForFrame may already have begun this very program; its compile is then finished instead of
    // begun again. A different program in flight stays pending.
    if (pending_ == &program) {
        pending_ = nullptr;
        return program.FinishCompile(true) == ffglqs::ShaderProgram::CompileStatus::Ready;
    }
    return program.Status() == ffglqs::ShaderProgram::CompileStatus::Ready ||
           (Begin(off, role) && program.FinishCompile(true) == ffglqs::ShaderProgram::CompileStatus::Ready);
}

ffglqs::ShaderProgram* EffectVariants::ForFrame(unsigned off, EffectRole role)
{
    using Status = ffglqs::ShaderProgram::CompileStatus;
    ffglqs::ShaderProgram& wanted = Slot(off, role);
    if (wanted.Status() == Status::Ready) {
        return &wanted;
    }
    // The compile in flight is advanced even when the settings have since changed and another
    // variant is wanted, since nothing new may start before it ends.
    if (pending_ != nullptr) {
        ffglqs::ShaderProgram* pending = pending_;
        if (pending->FinishCompile(false) == Status::Pending) {
            return nullptr;
        }
        pending_ = nullptr;
        // Finished this frame: on a driver without parallel compilation that
        // was this frame's compile, so the next one starts next frame.
        if (pending == &wanted) {
            return wanted.Status() == Status::Ready ? &wanted : nullptr;
        }
        if (!ffglqs::DriverCompilesInParallel()) {
            return nullptr;
        }
    }
    // Only a program never begun qualifies, which keeps a failed one from being retried each
    // frame. Even after a successful start this frame gets null; a later call hands the program
    // out.
    if (wanted.Status() == Status::None && Begin(off, role)) {
        pending_ = &wanted;
    }
    return nullptr;
}

void EffectVariants::Release()
{
    for (ffglqs::ShaderProgram& program : programs_) {
        program.Release();
    }
    for (int k = 0; k < 2; ++k) {
        markMoving_[k].Release();
        stillComposite_[k].Release();
    }
    // The pointer refers to one of the programs just released; left set, the next ForFrame would
    // try to finish a compile that is gone.
    pending_ = nullptr;
}

} // namespace fx
