#pragma once

// The helper reference for effect authors, made from the shader texts
// themselves: every function of the prelude an effect may call (its
// signature and the first sentence of the comment above it), every uniform
// it may read and every constant, so the reference says what the texts hold.
// Pure text work.

#include <string>
#include <string_view>
#include <vector>

namespace fx {

struct ReferenceEntry {
    std::string name;
    std::string declaration; // "vec4 srcPM(vec2 p)", "uniform vec2 maxUV", "#define PI 3.14159265359"
    std::string summary;     // the first sentence of its comment; empty when it has none
};

struct ShaderReference {
    std::vector<ReferenceEntry> functions;
    std::vector<ReferenceEntry> uniforms;
    std::vector<ReferenceEntry> constants;
};

// What a GLSL text declares at its top level, in text order. Names that start
// with "_" are the text's own and left out.
ShaderReference ReadShaderReference(std::string_view text);

// The reference an effect sees: the program header's uniforms, the effect
// inputs and the common prelude.
ShaderReference EffectShaderReference();

// The reference as a Markdown document.
std::string ShaderReferenceMarkdown(const ShaderReference& reference);

}  // namespace fx
