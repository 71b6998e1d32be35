#include "fx/ShaderAssembly.h"

#include "fx/GlslCode.h"
#include "shaders/MainWrapper.h"
#include "shaders/MathGuards.h"

#include <iterator>

namespace fx {
namespace {

// These passes draw undisplaced: i_uv is the fragment's own coordinate, and
// so is fxScreenUV.
constexpr char kPrePassBlock[] =
    "#define FX_PRE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "#define fxScreenUV i_uv\n"
    "uniform sampler2D revealField;\n";

constexpr char kStateBlock[] =
    "#define FX_STATE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "#define fxScreenUV i_uv\n"
    "uniform sampler2D revealField;\n";

// The float targets these passes write must receive finite values. clamp()
// leaves NaN undefined, and the state target feeds back into itself, so a NaN
// would stay for good: it becomes 0 first.
constexpr char kPrePassMain[] =
    "\n"
    "void main() {\n"
    "    vec4 fxValue = fxPre(i_uv / maxUV);\n"
    "    fragColor = clamp(mix(fxValue, vec4(0.0), isnan(fxValue)), vec4(-65000.0), vec4(65000.0));\n"
    "}\n";

constexpr char kStateMain[] =
    "\n"
    "void main() {\n"
    "    vec4 fxValue = fxState(i_uv / maxUV);\n"
    "    fragColor = clamp(mix(fxValue, vec4(0.0), isnan(fxValue)), vec4(0.0), vec4(65000.0));\n"
    "}\n";

struct GuardRule {
    std::string_view name;
    std::string_view replacement;
};

// Applied in this order, each over the whole text. No replacement contains a
// rule's name in lower case, so a rewritten call is never rewritten again.
// "inversesqrt" maps to itself; the "sqrt" rule skips it because a letter
// precedes.
constexpr GuardRule kGuardRules[] = {
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"inversesqrt", "inversesqrt"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
};

// A call name after "." is a member or swizzle, not the built-in.
bool ContinuesIdentifier(char c)
{
    return IsIdentifierChar(c) || c == '.';
}

bool IsCallAt(const std::string& text, size_t pos, size_t nameLength)
{
    if (pos > 0 && ContinuesIdentifier(text[pos - 1])) return false;
    size_t next = pos + nameLength;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    return next < text.size() && text[next] == '(';
}

void ApplyGuardRule(std::string& text, const GuardRule& rule)
{
    size_t pos = text.find(rule.name);
    while (pos != std::string::npos) {
        size_t resume = pos + 1;
        if (IsCallAt(text, pos, rule.name.size())) {
            text.replace(pos, rule.name.size(), rule.replacement);
            resume = pos + rule.replacement.size();
        }
        pos = text.find(rule.name, resume);
    }
}

// Every identifier `from` in code becomes `to`; "vi_uv" and "i_uv2" are
// other names, and comments keep their words. A member written after "." is
// renamed as well, so that a struct's declaration and its uses keep agreeing.
std::string ReplaceIdentifier(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (const TextSpan& word : CodeIdentifiers(text)) {
        if (text.substr(word.pos, word.length) != from) continue;
        out.append(text, start, word.pos - start);
        out.append(to);
        start = word.pos + word.length;
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

// The part's "#line" directive on a line of its own: the lines after it
// count from part x kPartLineStep + 1.
void AppendPartStart(std::string& text, SourcePart part)
{
    if (!text.empty() && text.back() != '\n') text += '\n';
    const int number = static_cast<int>(part);
    text += "#line ";
    text += std::to_string(number * kPartLineStep + 1);
    text += ' ';
    text += std::to_string(number);
    text += '\n';
}

// Pre-pass and state programs share one recipe; only block and main differ.
// The effect's own main is kept but renamed so it is never the entry point.
std::string AssembleSideProgram(std::string_view block, std::string_view prelude,
                                std::string_view effectText, std::string_view passMain) {
    std::string guarded;
    AppendPartStart(guarded, SourcePart::Prelude);
    guarded += prelude;
    AppendPartStart(guarded, SourcePart::Effect);
    guarded += RenameMain(effectText, "fxUnusedMainQar");
    AppendPartStart(guarded, SourcePart::Wrapper);
    guarded += passMain;

    std::string text(block);
    text += shaders::kMathGuardLibrary;
    if (text.back() != '\n') text += '\n';
    text += GuardRewrite(guarded);
    return text;
}

}  // namespace

std::string SwitchBlock(const AssemblySwitches& switches)
{
    std::string block = "#define FX_GENERIC_INERTIA ";
    block += switches.genericInertia ? '1' : '0';
    block += "\n#define FX_MAKE_3D ";
    block += switches.make3D ? '1' : '0';
    block += "\n#define FX_MOTION_REVEAL ";
    block += switches.motionReveal ? '1' : '0';
    return block;
}

ffglqs::PartLine NamePartLine(int /*sourceNumber*/, int lineNumber)
{
    static constexpr const char* kNames[] = {"framework", "prelude", "effect", "wrapper"};
    const int part = lineNumber / kPartLineStep;
    if (lineNumber < 0 || part >= static_cast<int>(std::size(kNames))) return {};
    return {kNames[part], lineNumber % kPartLineStep};
}

bool NeedsGenericInertia(std::string_view effectText)
{
    return !CodeHasIdentifierContaining(effectText, "bodyVel") && !CodeHasIdentifierContaining(effectText, "inertia");
}

bool UsesVolumeLighting(std::string_view effectText)
{
    return CodeHasIdentifierContaining(effectText, "vol3D");
}

bool MayDiscard(std::string_view effectText)
{
    for (const TextSpan& word : CodeIdentifiers(effectText)) {
        if (effectText.substr(word.pos, word.length) == "discard") return true;
    }
    return effectText.find("##") != std::string_view::npos;
}

std::string RenameMain(std::string_view text, std::string_view newName)
{
    std::string out;
    out.reserve(text.size() + newName.size());
    size_t start = 0;
    for (const TextSpan& word : CodeIdentifiers(text)) {
        if (text.substr(word.pos, word.length) != "main") continue;
        const size_t next = SkipSpaceAndComments(text, word.pos + word.length);
        if (next >= text.size() || text[next] != '(') continue;
        out.append(text, start, word.pos - start);
        out.append(newName);
        start = word.pos + word.length;
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

std::string RewriteEffectText(std::string_view effectText)
{
    return ReplaceIdentifier(RenameMain(effectText, "fxMainQar"), "i_uv", "fxUV");
}

std::string GuardRewrite(std::string_view text)
{
    std::string out(text);
    for (const GuardRule& rule : kGuardRules) ApplyGuardRule(out, rule);
    return out;
}

std::string AssembleEffectBody(const AssemblyInputs& inputs)
{
    std::string guarded;
    AppendPartStart(guarded, SourcePart::Prelude);
    guarded += inputs.prelude;
    AppendPartStart(guarded, SourcePart::Effect);
    guarded += RewriteEffectText(inputs.effectText);
    AppendPartStart(guarded, SourcePart::Wrapper);
    guarded += inputs.mainWrapper;

    std::string body = SwitchBlock(inputs.switches);
    // Starts with a line feed: the switch block ends without one.
    body += shaders::kWrapperDeclarations;
    body += shaders::kMathGuardLibrary;
    if (body.back() != '\n') body += '\n';
    body += GuardRewrite(guarded);
    return body;
}

std::string AssemblePrePassText(std::string_view prelude, std::string_view effectText)
{
    return AssembleSideProgram(kPrePassBlock, prelude, effectText, kPrePassMain);
}

std::string AssembleStateText(std::string_view prelude, std::string_view effectText)
{
    return AssembleSideProgram(kStateBlock, prelude, effectText, kStateMain);
}

}  // namespace fx
