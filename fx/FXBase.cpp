/*
 * Configures an effect at construction and creates and frees its GL objects. SetupEffect inspects
 * the shader text to decide which framework features apply, appends their parameters and assembles
 * the program texts; Init then compiles the passes those decisions call for, and Clean releases
 * them. The Enable calls only store settings, and SetupEffect reads the pre-pass and memory flags,
 * so those calls must come before it.
 */
#include "fx/FXBase.h"

#include "fx/FrameworkParams.h"
#include "fx/ShaderAssembly.h"
#include "shaders/CommonPrelude.h"
#include "shaders/MainWrapper.h"

#include <algorithm>
#include <utility>

namespace fx {
namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// A framework parameter with its range, offered at the effect's default.
std::shared_ptr<ParamRange> Ranged(const FrameworkParam& param, float defaultValue)
{
    return ParamRange::Create(param.name, defaultValue, {param.lo, param.hi});
}

// Every option carries the value 0: hosts see and send the index.
ParamOption::Options Options(std::initializer_list<const char*> names)
{
    ParamOption::Options options;
    for (const char* name : names) {
        options.push_back({name, 0.0f});
    }
    // A default given with such a list is therefore an index too, as in the 0 that selects "No
    // Motion".
    return options;
}

// "Motion_Sens" is shown as "Motion Sens". Only the shown name changes: FindParam still looks up
// the name with underscores.
std::string DisplayName(std::string name)
{
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

} // namespace

// The debris layer may be null; PrepareDebris and Clean test for that before they use it.
FXBase::FXBase(std::unique_ptr<DebrisStage> debris) : debris_(std::move(debris))
{
    preProgram_.SetLabel("effect pre-pass");
    stateProgram_.SetLabel("effect memory pass");
    // Their texts come in parts; reports name the part and its own line.
    for (ffglqs::ShaderProgram* program : {&EffectProgram(), &preProgram_, &stateProgram_})
        program->SetSourceNamer(&NamePartLine);
}

FXBase::~FXBase() = default;

void FXBase::EnableState(float scale, std::int32_t iterations)
{
    stateOn_ = true;
    stateScale_ = scale;
    // At least one pass per frame, so 0 or a negative count becomes 1.
    stateIterations_ = std::max<std::int32_t>(1, iterations);
}

void FXBase::EnablePre(float scale, double pixelLimit, std::int32_t fixedWidth, std::int32_t fixedHeight)
{
    preOn_ = true;
    preScale_ = scale;
    prePixelLimit_ = pixelLimit;
    // Both sides are stored as given, including the 0 that means no fixed size.
    preFixedSize_ = Size2{fixedWidth, fixedHeight};
}

// A count above 0 is what turns the echo ring on in Init and RenderFrame, and the clamp makes
// every call do so: 0 becomes 1 and 9 becomes 4.
void FXBase::EnableHistory(std::int32_t count, float scale, float defaultDelay)
{
    // The ring has four slots.
    echoCount_ = std::min<std::int32_t>(std::max<std::int32_t>(count, 1), 4);
    echoScale_ = scale;
    echoDefaultDelay_ = defaultDelay;
}

void FXBase::SetDebrisStart(std::int32_t materialOption)
{
    // The upper end comes from the parameter's range, which must agree with the option list in
    // AppendFrameworkParams, since debrisStart_ is used there as the starting index.
    const auto last = static_cast<std::int32_t>(kMaterialParam.hi);
    debrisStart_ = std::min<std::int32_t>(std::max<std::int32_t>(materialOption, 0), last);
}

// The order of steps matters: the feature decisions come first because the parameters and the
// assembled texts depend on them, and the display names come after the last parameter is added.
void FXBase::SetupEffect(const char* shaderText, bool make3D, std::int32_t material, std::int32_t maskVariant)
{
    // Building a std::string from a null pointer is undefined, so null becomes an empty text.
    const std::string text = shaderText != nullptr ? shaderText : "";
    // The clamp also keeps the "Auto" lookup in AppendFrameworkParams, which adds 2 to this
    // number, inside its list of twelve options.
    defaultDebrisMaterial_ = std::min<std::int32_t>(std::max<std::int32_t>(material, 0), 9);

    // An effect with its own Motion_Sens does its own motion work.
    switches_.motionReveal = !FindParam("Motion_Sens");
    // The reveal works from the motion field, so it switches the field on as well. With an
    // effect's own Motion_Sens neither happens here, and the four motion parameters are not added.
    if (switches_.motionReveal) {
        AppendMotionParams();
        switches_.motionField = true;
    }
    // An effect that reads the body velocity or inertia itself does its own
    // inertia.
    switches_.genericInertia = NeedsGenericInertia(text);
    volumeLighting_ = UsesVolumeLighting(text);
    mayDiscard_ = MayDiscard(text) || MayDiscard(shaders::kCommonPrelude);
    // The relief pack serves two readers, the studio relief and an effect's own volume lighting;
    // either one is enough to need it.
    switches_.reliefPack = make3D || volumeLighting_;
    AppendFrameworkParams(make3D, maskVariant);

    // Runs over the whole list, so the effect's own parameters, added before this call, get their
    // names here too.
    for (std::size_t i = 0; i < Params().size(); ++i) {
        SetParamDisplayName(static_cast<FFUInt32>(i), DisplayName(Params()[i]->GetName()));
    }

    AssemblyInputs inputs;
    inputs.switches = AssemblySwitches{switches_.genericInertia, make3D, switches_.motionReveal};
    // The same three values as the assembly switches. OffFeatures relies on them to leave out
    // features that the assembled text does not contain.
    variantSwitches_ = VariantSwitches{switches_.genericInertia, make3D, switches_.motionReveal};
    inputs.prelude = shaders::kCommonPrelude;
    inputs.effectText = text;
    inputs.mainWrapper = shaders::kMainWrapper;
    SetFragmentBody(AssembleEffectBody(inputs));
    // Assembled only if EnablePre ran earlier; a later call would leave Init with an empty text to
    // compile.
    if (preOn_) {
        prePassText_ = AssemblePrePassText(shaders::kCommonPrelude, text);
    }
    if (stateOn_) {
        stateText_ = AssembleStateText(shaders::kCommonPrelude, text);
    }
}

void FXBase::AppendMotionParams()
{
    const char* needsMotion = "needs Motion Mode \"Motion\"";
    // Starts at "No Motion", for which OffFeatures sets kOffReveal, so the first variant is built
    // without the reveal.
    AddOptionParam(ParamOption::Create(kMotionModeParam.name, Options({"No Motion", "Motion"}), 0),
                   {"\"Motion\" shows the effect where the picture moves and the input picture where it is still", ""});
    AddParam(Ranged(kMotionParam, 1.0f),
             {"how much of the still picture shows the input: at 1 only what moves shows the effect", needsMotion});
    AddParam(Ranged(kMotionSensParam, 0.6f), {"how small a change of the picture counts as movement", needsMotion});
    AddParam(Ranged(kMotionDecayParam, 0.92f), {"how long the effect stays where something moved", needsMotion});
}

void FXBase::AppendFrameworkParams(bool make3D, std::int32_t maskVariant)
{
    // Without make3D the parameter does not exist at all, and the matching switch keeps
    // OffFeatures from asking for its value.
    if (make3D) {
        AddParam(Ranged(kStudio3DParam, 0.0f), {"3D studio relief: the person lit as a rounded shape with rim and "
                                                "shadow; with Scope \"Full Frame\" the whole picture is the shape",
                                                ""});
    }
    AddParam(Ranged(kDebrisParam, 0.35f),
             {"how often pieces break off where the body moves fast",
              "needs a Material; Scope \"Person\" gives them the person's outline"});
    AddParam(Ranged(kCollideParam, 1.0f),
             {"how strongly pieces bounce off the body; at 0 they pass through the body, the floor and the sides",
              "needs a Material other than \"Light\""});
    AddParam(Ranged(kGroundParam, 1.0f), {"above 0.5 a floor at the bottom that falling pieces land on",
                                          "needs Collide above 0 and a falling Material: not \"Light\" or \"Gas Fire\""});
    // The first two entries are not materials, so material n stands at index n + 2: 3 is "Water"
    // at index 5, and the highest, 9, is "Digital" at index 11. Reordering the list changes what
    // "Auto" names and what SetDebrisStart selects.
    const ParamOption::Options materials = Options({"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                                    "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"});
    // "Auto" is the effect's own material, named in the note.
    const std::string autoMaterial = materials[static_cast<std::size_t>(defaultDebrisMaterial_) + 2].name;
    AddOptionParam(ParamOption::Create(kMaterialParam.name, materials, static_cast<std::size_t>(debrisStart_)),
                   {"what the pieces are made of; \"None\" switches debris off, \"Auto\" is \"" + autoMaterial + "\"", ""});
    AddParam(Ranged(kEdgeSmoothParam, 0.8f), {"steadies the person mask over time, and the input picture too with "
                                              "Scope \"Person\" or Motion Mode \"Motion\"",
                                              ""});
    AddParam(Ranged(kInertiaParam, 1.0f), {"how far the picture lags and overshoots the body's movement", ""});
    // maskVariant 2 starts at index 0, "Full Frame"; 0 and 1 both start at "Person" and differ
    // only in the Mask Source below.
    AddOptionParam(ParamOption::Create(kScopeParam.name, Options({"Full Frame", "Person"}), maskVariant == 2 ? 0 : 1),
                   {"\"Person\" takes the person from the Mask Source; \"Full Frame\" counts the whole picture as the "
                    "person",
                    ""});
    AddOptionParam(ParamOption::Create(kMaskSourceParam.name, Options({"Alpha (QarAlpha)", "Luma Key"}),
                                       maskVariant == 1 ? 1 : 0),
                   {"where the person comes from: the input's alpha, or a key on its brightness", "needs Scope \"Person\""});
    AddParam(Ranged(kLumaKeyParam, 0.12f), {"brightness above which a pixel counts as the person",
                                            "needs Scope \"Person\" and Mask Source \"Luma Key\""});
    // Index 0 is "Auto", whose size RenderFrame works out from the viewport on each frame.
    AddOptionParam(ParamOption::Create(kRenderScaleParam.name, Options({"Auto", "Full", "75%", "50%"}), 0),
                   {"size the effect is drawn at before it is scaled to the output; \"Auto\" is full size up to "
                    "about 9.8 million pixels",
                    ""});
}

// A pass the effect does without counts as a success, through the "not needed or compiled" pairs,
// and && stops at the first failure. The plain copy is not in the chain: ChooseOutputPath compiles
// it when a frame first needs scaling.
FFResult FXBase::Init()
{
    // In this order; the first failure fails the instance creation, and the
    // driver's teardown then releases whatever was compiled.
    const bool ok = passes_.Compile(Pass::MaskField) && passes_.Compile(Pass::FieldBlur) &&
                    (!switches_.motionField || passes_.Compile(Pass::Motion)) &&
                    (!stateOn_ || stateProgram_.Compile(VertexText(), std::string(), BuildFragmentText(stateText_))) &&
                    (!preOn_ || preProgram_.Compile(VertexText(), std::string(), BuildFragmentText(prePassText_))) &&
                    (echoCount_ <= 0 || passes_.Compile(Pass::InputCopy)) && passes_.Compile(Pass::FlowTerms) && passes_.Compile(Pass::Physics) &&
                    passes_.Compile(Pass::InputSmoothing) && passes_.Compile(Pass::MaskSmoothing) &&
                    (!switches_.genericInertia || passes_.Compile(Pass::InertiaLowPass)) &&
                    (!switches_.reliefPack || passes_.Compile(Pass::ReliefField));
    // The compiler drops a sampler the program never reads.
    motionReadByEffect_ = ok && (EffectProgram().Location("motionField") >= 0 || stateOn_ || preOn_);
    // The variant for the settings the instance starts with is made now, so
    // no frame waits for it; should it fail, the full program draws. Hosts
    // feed an input of the output's size nearly always.
    if (ok) {
        // An empty body yields the fragment head alone, so that a variant's defines can be put
        // between it and the effect's body.
        variants_.SetTexts(VertexText(), BuildFragmentText(std::string()), FragmentBody());
        // The result is dropped on purpose, as a missing variant does not fail the instance. If
        // the guess about the input's size is wrong, ForFrame compiles the other variant while the
        // full program draws.
        variants_.Build(OffFeatures(*this, variantSwitches_) | kAtInputSize);
    }
    return ok ? ffgl::kSuccess : ffgl::kFailure;
}

// Needs the context to be current, since the destructor makes no GL call. Settings and assembled
// texts stay; only what was made for drawing goes.
void FXBase::Clean()
{
    variants_.Release();
    passes_.Release();
    stateProgram_.Release();
    preProgram_.Release();
    echo_.Release();
    pre_.Release();
    state_.Release();
    fields_.Release();
    gl::SharedTargets::Release(scaledTarget_);
    // The size describes the target just given back, so it returns to empty together with it.
    scaledSize_ = Size2{};
    gl::SharedTargets::Release(movingTarget_);
    movingShare_.Release();
    if (debris_ != nullptr)
        debris_->Release();
    perfLog_.Release();
}

// The first two run inside DrawEffectProgram with the program and its textures still bound, so an
// override can set uniforms there. OnFieldsReady runs before the echo, pre-pass and memory stages
// of the same frame.
void FXBase::OnBeforeDraw() {}
void FXBase::OnAfterDraw() {}
void FXBase::OnFieldsReady() {}

} // namespace fx
