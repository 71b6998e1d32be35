// A GL program compiled from its stage texts and shared through the process's
// program cache. Uniform locations are asked from GL once per name.
#pragma once

#include "platform/Gl.h"
#include "plugin/ProgramCache.h"
#include "plugin/ShaderErrorReport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // Makes no GL call: Release must have run while the context was current.
    ~ShaderProgram() = default;

    // Names the program in failure reports ("mask field", "debris atlas"); a
    // text that lives as long as the program.
    void SetLabel(const char* label) { label_ = label; }
    const char* Label() const { return label_; }

    // For a program whose texts come in "#line 1 <part>" parts: compile and
    // link reports name the part of each line they point at.
    void SetSourceNamer(SourceNamer namer) { sourceNamer_ = namer; }
    // The variant number of the program among those of one label (-1: the
    // program has no variants); names the program's shader dump.
    void SetVariant(int variant) { variant_ = variant; }

    // Transform-feedback outputs, captured interleaved; set before Compile.
    void SetVaryings(std::vector<std::string> varyings) { varyings_ = std::move(varyings); }

    // An empty geometry text means no geometry stage; an empty fragment text is
    // allowed only with varyings. Reports compile and link errors.
    bool Compile(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    void Release();

    enum class CompileStatus { None, Pending, Ready, Failed };

    // Compile in two halves, so that a frame never waits for one: Begin hands
    // the texts to the driver (false at once for empty texts; a program the
    // cache holds is ready at once), Finish collects the result. Where the
    // driver compiles in parallel, Finish(false) answers Pending until the
    // driver is done; elsewhere, and with wait, it finishes the work itself.
    bool BeginCompile(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    CompileStatus FinishCompile(bool wait);
    CompileStatus Status() const;

    GLuint Name() const { return program_; }

    // -1 for a name the program does not use; remembered like any other answer.
    // While names are checked, a name its texts do not hold is reported.
    GLint Location(const char* name);

    // Act on the bound program; a name without a location is ignored.
    void SetFloat(const char* name, float x);
    void SetVec2(const char* name, float x, float y);
    void SetVec3(const char* name, float x, float y, float z);
    void SetVec4(const char* name, float x, float y, float z, float w);
    void SetInt(const char* name, int x);
    // count vec2 values, x y x y ..., into the array uniform `name`.
    void SetVec2Array(const char* name, int count, const float* xy);

    // glGetUniformLocation calls made by all programs of the process.
    static std::int64_t UniformLookupCount();

private:
    bool SubmitStage(GLenum stage, const std::string& text, GLuint& shader);
    // FX_DUMP_SHADERS: the texts into the dump folder.
    void DumpTexts(const std::string& vertex, const std::string& geometry, const std::string& fragment) const;
    bool StageCompiled(GLenum stage, GLuint shader);
    void SubmitLink();
    bool Linked();
    void DeleteStages();

    GLuint vertexShader_ = 0;
    GLuint geometryShader_ = 0;
    GLuint fragmentShader_ = 0;
    GLuint program_ = 0;
    std::vector<std::string> varyings_;
    // Transparent comparison: a lookup by const char* builds no string.
    std::map<std::string, GLint, std::less<>> locations_;
    // Held while the program is the cache's; the cache frees it.
    ProgramCacheEntry* cacheEntry_ = nullptr;
    // The cache key of a compile begun and not yet finished; empty otherwise.
    std::string pendingKey_;
    // The context that compile was begun in: its names mean nothing in another.
    void* pendingContext_ = nullptr;
    // The program's texts, kept only while names are checked.
    std::string checkedTexts_;
    const char* label_ = "shader program";
    SourceNamer sourceNamer_ = nullptr;
    int variant_ = -1;
    bool failed_ = false;
};

// The current context's driver compiles and links on threads of its own
// (GL_KHR_parallel_shader_compile or GL_ARB_parallel_shader_compile). Asked
// once per process.
bool DriverCompilesInParallel();

} // namespace ffglqs
