// The shader reference is read from the texts effects are compiled with; the
// tree's copy (docs/SHADER-REFERENCE.md) is what the build makes, and every
// helper it lists is one the prelude defines.
#include "fx/ShaderReference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

// Binary mode keeps line endings as they are on disk, so the comparison is byte for byte. A file
// that cannot be opened gives an empty string and no error, which is why callers check for it or
// compare against real content.
std::string TreeCopy()
{
    std::ifstream in(QG_SHADER_REFERENCE_FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of one section's table rows: "| `name` | ...".
std::set<std::string> ListedNames(const std::string& markdown, const std::string& section)
{
    // A set, so a name listed twice counts once in the size check below.
    std::set<std::string> names;
    // The line feeds on both sides make the whole heading match, so "Functions" does not find a
    // longer title that begins with the same word.
    size_t pos = markdown.find("\n## " + section + "\n");
    if (pos == std::string::npos) return names;
    // For the last section this is npos, the largest size_t, so the bound in the loop still holds
    // for every row.
    const size_t end = markdown.find("\n## ", pos + 1);
    // The search pattern is four characters long, so the name starts at pos + 4. For a row naming
    // bare, the closing backtick is at pos + 8 and the length is 8 - 4 = 4.
    for (pos = markdown.find("\n| `", pos); pos != std::string::npos && pos < end; pos = markdown.find("\n| `", pos + 1)) {
        const size_t close = markdown.find('`', pos + 4);
        names.insert(markdown.substr(pos + 4, close - pos - 4));
    }
    return names;
}

TEST(ShaderReference, ReadsTopLevelDeclarationsWithTheirFirstSentence)
{
    // Besides the entries expected below, the sample holds things to be left out: a banner, a name
    // with a leading underscore, a declaration inside a body and an FX_ define.
    const char* const text =
        "// ===== banner =====\n"
        "uniform vec2 size; // the size. In pixels.\n"
        "// Internal, not listed.\n"
        "float _helper(float x) { return x; }\n"
        "// A colour from a hue. Full saturation.\n"
        "// More words.\n"
        "vec3 colourOf(float hue,\n"
        "              float value) {\n"
        "    float inner(float y);\n"
        "    return vec3(hue);\n"
        "}\n"
        "\n"
        "float bare(vec2 p) { return p.x; }\n"
        "#define HALF 0.5 // a half\n"
        "#define FX_SWITCH 1\n";
    const fx::ShaderReference r = fx::ReadShaderReference(text);
    ASSERT_EQ(r.functions.size(), 2u);
    EXPECT_EQ(r.functions[0].name, "colourOf");
    // The line break and the padding between the two parameters collapse to one space, and the
    // opening brace is dropped.
    EXPECT_EQ(r.functions[0].declaration, "vec3 colourOf(float hue, float value)");
    EXPECT_EQ(r.functions[0].summary, "A colour from a hue.");
    EXPECT_EQ(r.functions[1].name, "bare");
    // The remark above colourOf must not carry over to the next function, which has none.
    EXPECT_EQ(r.functions[1].summary, "");
    ASSERT_EQ(r.uniforms.size(), 1u);
    EXPECT_EQ(r.uniforms[0].declaration, "uniform vec2 size");
    EXPECT_EQ(r.uniforms[0].summary, "the size.");
    ASSERT_EQ(r.constants.size(), 1u);
    EXPECT_EQ(r.constants[0].declaration, "#define HALF 0.5");
}

TEST(ShaderReference, EveryListedHelperIsInThePrelude)
{
    const std::string copy = TreeCopy();
    ASSERT_FALSE(copy.empty()) << "cannot read " << QG_SHADER_REFERENCE_FILE;
    const fx::ShaderReference reference = fx::EffectShaderReference();
    std::set<std::string> defined;
    for (const auto& f : reference.functions) defined.insert(f.name);
    const std::set<std::string> listed = ListedNames(copy, "Functions");
    // Guards against an empty pass: if the heading or row format changed, ListedNames would return
    // nothing and the loop below would check no name at all.
    EXPECT_GT(listed.size(), 30u);
    for (const std::string& name : listed)
        EXPECT_EQ(defined.count(name), 1u) << name << " is listed in docs/SHADER-REFERENCE.md but the prelude lost it";
    // Every entry says what it is.
    for (const auto* entries : {&reference.functions, &reference.uniforms})
        for (const auto& e : *entries) EXPECT_NE(e.summary, "") << e.name << " has no comment above it";
}

// Any change to a listed declaration or its first sentence alters the generated text, so the
// tree's copy must be updated along with the prelude.
TEST(ShaderReference, TheTreesCopyIsWhatTheBuildMakes)
{
    EXPECT_EQ(TreeCopy(), fx::ShaderReferenceMarkdown(fx::EffectShaderReference()))
        << "docs/SHADER-REFERENCE.md is stale: copy build/QarFX-shader-reference.md over it";
}

} // namespace
