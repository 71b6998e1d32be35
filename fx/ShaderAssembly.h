#pragma once

// Text assembly of an effect's programs: the effect program's fragment body
// and the optional pre-pass and state texts. Pure text work, done once in the
// effect's constructor; nothing here touches GL.

#include "plugin/ShaderErrorReport.h"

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

// The parts of an assembled program. The prelude, the effect's text and the
// wrapper each start with a "#line" directive that numbers their lines from
// part x kPartLineStep + 1 on, so that a line number in the driver's compile
// and link reports tells the part and the line within it: 200002 is line 2
// of the effect's own text. (The directive's source string number, the
// part's number too, is left out of the reports by some drivers, Mesa among
// them; the line number is kept by all.) What stands ahead of the prelude
// (the program header with the parameter uniforms, the switches, the
// wrapper declarations and the math guards) is the framework's part, its
// lines counted as the driver counts them.
enum class SourcePart : int { Framework = 0, Prelude = 1, Effect = 2, Wrapper = 3 };
inline constexpr int kPartLineStep = 100000;

// The part a reported line stands in and its line there ("effect", 2 for
// line 200002), for the compile reports of assembled programs.
ffglqs::PartLine NamePartLine(int sourceNumber, int lineNumber);

// "#define FX_GENERIC_INERTIA g" etc., three lines, no final line feed.
std::string SwitchBlock(const AssemblySwitches& switches);

// False when the effect reads the body velocity or inertia itself: an
// identifier in its code contains "bodyVel" or "inertia" (bodyVel, bodyVelP,
// inertiaD, inertiaP). Comments do not count, so the wrapper's displacement
// cannot be switched off by a remark.
bool NeedsGenericInertia(std::string_view effectText);

// True when the effect may light by volume: an identifier in its code
// contains "vol3D" (vol3D, vol3DPM). Comments do not count.
bool UsesVolumeLighting(std::string_view effectText);

// True when the effect's code may discard a fragment, which leaves the pixel
// of its target as it was: the word discard stands in it, or "##" pastes
// tokens that could spell it. Comments do not count.
bool MayDiscard(std::string_view effectText);

// Renames the function main to newName in every form GLSL allows: the name
// "main" in code followed by "(" after any spaces, line breaks and comments
// ("void main(void)", "void main ()", "void\nmain /* entry */ ()"). The
// rest of each declaration stays as written, so the text keeps its lines.
std::string RenameMain(std::string_view text, std::string_view newName);

// The effect program's copy of the effect text: main becomes fxMainQar and
// the identifier "i_uv" becomes "fxUV" wherever it stands in code.
std::string RewriteEffectText(std::string_view effectText);

// Rewrites calls of pow, sqrt, log, log2, atan, normalize and smoothstep to
// their guarded fx forms. Only real calls change: the name must not continue
// an identifier or member access, and '(' must follow after spaces or tabs.
std::string GuardRewrite(std::string_view text);

// Switch block, wrapper declarations, guard library, then the guard rewriting
// of prelude + rewritten effect text + main wrapper; each part after its
// "#line" directive.
std::string AssembleEffectBody(const AssemblyInputs& inputs);

// Body of the reduced-size pre-pass program: the effect's fxPre(uv), clamped
// to -65000..65000, is the whole output.
std::string AssemblePrePassText(std::string_view prelude, std::string_view effectText);

// Body of the state program: the effect's fxState(uv), clamped to 0..65000.
std::string AssembleStateText(std::string_view prelude, std::string_view effectText);

}  // namespace fx
