/*
 * Puts pointers to the shader texts of the included pass headers into one constexpr table, so a
 * loop over its rows can compile each text without knowing which header declares it. A row pairs a
 * text with its stage, because GLSL source does not say which stage it is written for. The rows
 * own nothing: they point at the constants of the pass headers, and no text is assembled or copied
 * here. The table is filled by hand, so a text without a row is passed over silently.
 */
#pragma once

// Every complete shader text of the project with its stage, so one test can
// run each through a strict GLSL 4.10 front end. A new program adds its line.
#include "shaders/DebrisAtlasPass.h"
#include "shaders/DebrisCompositePass.h"
#include "shaders/DebrisFloorShadowPass.h"
#include "shaders/DebrisPiecePass.h"
#include "shaders/DebrisReachedTilesPass.h"
#include "shaders/DebrisSimulationPass.h"
#include "shaders/FieldBlurPass.h"
#include "shaders/InertiaLowPass.h"
#include "shaders/InputCopyPass.h"
#include "shaders/InputSmoothingPass.h"
#include "shaders/MaskFieldPass.h"
#include "shaders/MaskSmoothingPass.h"
#include "shaders/MotionPass.h"
#include "shaders/PassVertexShader.h"
#include "shaders/PhysicsPass.h"
#include "shaders/PlainCopyPass.h"
#include "shaders/ReliefFieldPass.h"
#include "shaders/RevealHistoryPass.h"
#include "shaders/ValidationPrograms.h"
#include "shaders/WrappedEffectValidationProgram.h"

namespace shaders {

// A compiler front end has to be told the stage before it parses, since built-ins such as
// gl_Position or gl_FragCoord exist only in some stages.
enum class ShaderStage { Vertex, Geometry, Fragment };

// An aggregate filled by position in the rows below. name and text have the same type, so swapping
// those two members would still compile and would hand the names to the compiler as shader source.
struct NamedShaderText {
    // Tells a failing row from the others. The names are distinct, but nothing enforces that when
    // a row is added.
    const char* name;
    // Nothing derives this from the text; the row has to state it correctly.
    ShaderStage stage;
    // Null-terminated source with static storage, which a constexpr table of pointers requires; it
    // is never freed.
    const char* text;
};

// The array's length follows from its rows, so a range-based for picks up a new one without a
// count to adjust. Rows ending in .text take the character array inside a joined text object,
// while the others name a constant that already converts to const char*; the two forms can differ
// within one program, as with kDebrisReachedTilesVS.text and kDebrisReachedTilesFS. A text put
// together at run time cannot be listed, because each row must be a constant expression.
inline constexpr NamedShaderText kAllShaderTexts[] = {
    {"PassVertexShader", ShaderStage::Vertex, kPassVS},
    {"InputSmoothingPass", ShaderStage::Fragment, kInputSmoothingFS},
    {"InputSmoothingAtInputSizePass", ShaderStage::Fragment, kInputSmoothingAtInputSizeFS},
    {"InputSmoothingWithChangeMapPass", ShaderStage::Fragment, kInputSmoothingWithChangeMapFS},
    {"InputSmoothingAtInputSizeWithChangeMapPass", ShaderStage::Fragment, kInputSmoothingAtInputSizeWithChangeMapFS},
    {"MaskFieldPass", ShaderStage::Fragment, kMaskFieldFS},
    {"FieldBlurPass", ShaderStage::Fragment, kFieldBlurFS},
    {"MaskSmoothingPass", ShaderStage::Fragment, kMaskSmoothingFS},
    {"InputCopyPass", ShaderStage::Fragment, kInputCopyFS},
    {"PlainCopyPass", ShaderStage::Fragment, kPlainCopyFS},
    {"MotionPass", ShaderStage::Fragment, kMotionFS},
    {"RevealHistoryPass", ShaderStage::Fragment, kRevealHistoryFS},
    {"RevealHistoryWithMovingMapPass", ShaderStage::Fragment, kRevealHistoryWithMovingMapFS},
    {"FlowTermsPass", ShaderStage::Fragment, kFlowTermsFS},
    {"PhysicsPass", ShaderStage::Fragment, kPhysicsFS},
    {"InertiaLowPass", ShaderStage::Fragment, kInertiaFS},
    {"ReliefFieldPass", ShaderStage::Fragment, kReliefFieldFS},
    {"DebrisSimulationPass", ShaderStage::Fragment, kDebrisSimulationFS},
    {"DebrisAtlasPass", ShaderStage::Fragment, kDebrisAtlasFS},
    {"DebrisPiecePassVertex", ShaderStage::Vertex, kDebrisPieceVS.text},
    {"DebrisPiecePass", ShaderStage::Fragment, kDebrisPieceFS.text},
    {"DebrisFloorShadowPassVertex", ShaderStage::Vertex, kDebrisFloorShadowVS.text},
    {"DebrisFloorShadowPass", ShaderStage::Fragment, kDebrisFloorShadowFS.text},
    {"DebrisReachedTilesPassVertex", ShaderStage::Vertex, kDebrisReachedTilesVS.text},
    {"DebrisReachedTilesPass", ShaderStage::Fragment, kDebrisReachedTilesFS},
    {"DebrisTileVertex", ShaderStage::Vertex, kDebrisTileVS},
    {"DebrisCompositePass", ShaderStage::Fragment, kDebrisCompositeFS},
    {"DebrisPictureTilePass", ShaderStage::Fragment, kDebrisPictureTileFS.text},
    {"MathGuardLibrary", ShaderStage::Fragment, validation::kGuardLibraryProgram.text},
    {"KaloGlimmetWithPrelude", ShaderStage::Fragment, validation::kKaloGlimmetProgram.text},
    {"MainWrapperWithPrelude", ShaderStage::Fragment, validation::kWrappedEffectProgram.text},
};

}  // namespace shaders
