#pragma once

// Text assembly of an effect's programs: the effect program's fragment body
// and the optional pre-pass and state texts. Pure text work, done once in the
// effect's constructor; nothing here touches GL.

#include <string>
#include <string_view>

namespace fx {

// The three framework switches written as FX_ defines in front of the body.
struct AssemblySwitches {
    bool genericInertia = false;
    bool make3D = false;
    bool motionReveal = false;
};

// Everything the effect program's body is built from. The prelude and the
// main wrapper are passed in so callers (and tests) choose the texts.
struct AssemblyInputs {
    AssemblySwitches switches;
    std::string_view prelude;
    std::string_view effectText;
    std::string_view mainWrapper;
};

// "#define FX_GENERIC_INERTIA g" etc., three lines, no final line feed.
std::string SwitchBlock(const AssemblySwitches& switches);

// False when the effect reads the body velocity or inertia itself (any
// mention counts, comments included), so the wrapper must not displace it.
bool NeedsGenericInertia(std::string_view effectText);

// True when the effect may light by volume (any mention of vol3D or vol3DPM
// counts, comments included).
bool UsesVolumeLighting(std::string_view effectText);

// Renames the first "void main()" (exact spelling, "void" a word of its own)
// to "void <name>()".
std::string RenameFirstMain(std::string_view text, std::string_view newName);

// The effect program's copy of the effect text: main becomes fxMainQar and
// the identifier "i_uv" becomes "fxUV" wherever it stands as a whole word.
std::string RewriteEffectText(std::string_view effectText);

// Rewrites calls of pow, sqrt, log, log2, atan, normalize and smoothstep to
// their guarded fx forms. Only real calls change: the name must not continue
// an identifier or member access, and '(' must follow after spaces or tabs.
std::string GuardRewrite(std::string_view text);

// Switch block, wrapper declarations, guard library, then the guard rewriting
// of prelude + rewritten effect text + main wrapper.
std::string AssembleEffectBody(const AssemblyInputs& inputs);

// Body of the reduced-size pre-pass program: the effect's fxPre(uv), clamped
// to -65000..65000, is the whole output.
std::string AssemblePrePassText(std::string_view prelude, std::string_view effectText);

// Body of the state program: the effect's fxState(uv), clamped to 0..65000.
std::string AssembleStateText(std::string_view prelude, std::string_view effectText);

}  // namespace fx
