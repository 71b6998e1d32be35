/*
 * Compiles shader texts into a GL program, shares it through ProgramCache and sets its uniforms by
 * name. BeginCompile takes a cached program or submits stages and link without asking for results;
 * FinishCompile reads the statuses, reports errors and enters the program in the cache. A
 * non-empty pendingKey_ marks the time between the two. Once cacheEntry_ is set the entry owns the
 * program and program_ is only a copy of its name. The setters write to the bound program, so this
 * one must be bound first.
 */
#include "plugin/ShaderProgram.h"

#include "ffgl/FailureReport.h"
#include "gl/NameChecks.h"
#include "gl/ReleaseNames.h"
#include "platform/AbandonedGlNames.h"
#include "platform/GlContextKey.h"
#include "platform/ShaderDump.h"
#include "plugin/ShaderErrorReport.h"

#include <atomic>
#include <cstring>

namespace ffglqs {

namespace {

std::atomic<std::int64_t> gUniformLookups{0};

// The program log is read into a fixed buffer of this size.
constexpr GLsizei kProgramLogSize = 1024;

const char* StagePrefix(GLenum stage)
{
    switch (stage) {
    case GL_VERTEX_SHADER:
        return "Vertex Shader error: ";
    case GL_GEOMETRY_SHADER:
        return "Geometry Shader error: ";
    default:
        return "Fragment Shader error: ";
    }
}

bool ContinuesIdentifier(char c)
{
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The name stands in the text as a whole word.
bool HoldsWord(const std::string& text, const char* name)
{
    const std::size_t length = std::strlen(name);
    // Searching "bpm2 bpm" for bpm, the hit at 0 is refused because 2 continues the word; the
    // search resumes at 1 and accepts the hit at 5, which ends the text.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsWord = at == 0 || !ContinuesIdentifier(text[at - 1]);
        const bool endsWord = at + length == text.size() || !ContinuesIdentifier(text[at + length]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

std::int64_t ShaderProgram::UniformLookupCount()
{
    return gUniformLookups.load();
}

bool DriverCompilesInParallel()
{
    // Worked out once and kept for the life of the process, so the first call needs a current GL
    // context.
    static const bool parallel = [] {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (name != nullptr && (std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0 ||
                                    std::strcmp(name, "GL_ARB_parallel_shader_compile") == 0)) {
                return true;
            }
        }
        return false;
    }();
    return parallel;
}

bool ShaderProgram::Compile(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    // After a cache hit nothing is pending, and FinishCompile simply returns Ready.
    return BeginCompile(vertex, geometry, fragment) && FinishCompile(true) == CompileStatus::Ready;
}

bool ShaderProgram::BeginCompile(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    // Fragment text may be missing only when varyings are captured. The test stands before
    // Release, so a refused call leaves the program already held untouched.
    if (vertex.empty() || (fragment.empty() && varyings_.empty())) {
        ffgl::ReportFailure("%s: no vertex text, or no fragment text and nothing captured", label_);
        return false;
    }
    // Has to precede the lines below, because it clears checkedTexts_, the pending state and
    // failed_.
    Release();
    if (gl::CheckingNames())
        checkedTexts_ = vertex + geometry + fragment;
    DumpTexts(vertex, geometry, fragment);

    std::string key = ProgramCache::MakeKey(vertex, geometry, fragment, varyings_);
    // A hit adds this object as a holder and creates no stage objects. pendingKey_ stays empty, so
    // Status answers Ready at once.
    if (auto shared = ProgramCache::Acquire(platform::CurrentGlContextKey(), key)) {
        cacheEntry_ = shared;
        program_ = cacheEntry_->program;
        return true;
    }
    // Nothing is asked of the driver here, so a parallel compiler is not
    // made to wait; Finish reads every status.
    bool ok = SubmitStage(GL_VERTEX_SHADER, vertex, vertexShader_);
    if (ok && !geometry.empty()) {
        ok = SubmitStage(GL_GEOMETRY_SHADER, geometry, geometryShader_);
    }
    if (ok && !fragment.empty()) {
        ok = SubmitStage(GL_FRAGMENT_SHADER, fragment, fragmentShader_);
    }
    if (ok) {
        SubmitLink();
        // SubmitLink returns nothing; a program_ still 0 is its sign of failure. A failed link
        // shows only in FinishCompile.
        ok = program_ != 0;
    }
    if (!ok) {
        Release();
        // Set after Release, which would reset it to false.
        failed_ = true;
        return false;
    }
    // MakeKey puts in separators even for empty texts, so a key is never empty and can serve as
    // the pending mark. The context is kept for Release, which must not delete these names in
    // another one.
    pendingKey_ = std::move(key);
    pendingContext_ = platform::CurrentGlContextKey();
    return true;
}

ShaderProgram::CompileStatus ShaderProgram::Status() const
{
    if (failed_) {
        return CompileStatus::Failed;
    }
    if (!pendingKey_.empty()) {
        return CompileStatus::Pending;
    }
    return program_ != 0 ? CompileStatus::Ready : CompileStatus::None;
}

ShaderProgram::CompileStatus ShaderProgram::FinishCompile(bool wait)
{
    if (pendingKey_.empty()) {
        return Status();
    }
    // Without the parallel extension there is no way to ask whether the driver is done, so even a
    // call with wait false goes on to the status reads below, which may block.
    if (!wait && DriverCompilesInParallel()) {
        GLint done = GL_FALSE;
        glGetProgramiv(program_, GL_COMPLETION_STATUS_KHR, &done);
        if (done != GL_TRUE) {
            return CompileStatus::Pending;
        }
    }
    // Evaluation stops at the first failure, so one broken stage gives one report and no link
    // error follows from it.
    const bool ok = StageCompiled(GL_VERTEX_SHADER, vertexShader_) &&
                    StageCompiled(GL_GEOMETRY_SHADER, geometryShader_) &&
                    StageCompiled(GL_FRAGMENT_SHADER, fragmentShader_) && Linked();
    if (!ok) {
        Release();
        failed_ = true;
        return CompileStatus::Failed;
    }
    // A linked program no longer needs its shader objects.
    DeleteStages();
    cacheEntry_ = ProgramCache::Insert(platform::CurrentGlContextKey(), std::move(pendingKey_), program_);
    // A moved-from string has no guaranteed content; without the clear, Status could go on
    // answering Pending.
    pendingKey_.clear();
    return CompileStatus::Ready;
}

void ShaderProgram::DumpTexts(const std::string& vertex, const std::string& geometry,
                              const std::string& fragment) const
{
    if (platform::ShaderDumpFolder() == nullptr)
        return;
    const struct {
        const char* stage;
        const std::string& text;
    } stages[] = {{"vertex", vertex}, {"geometry", geometry}, {"fragment", fragment}};
    for (const auto& s : stages) {
        // A failed dump is reported and the compile goes on. The variant keeps its place in the
        // call so that texts under one label can be told apart by it.
        if (!s.text.empty() && !platform::DumpShaderText(label_, variant_, s.stage, s.text))
            ffgl::ReportFailure("%s: cannot write its %s text into the FX_DUMP_SHADERS folder", label_, s.stage);
    }
}

bool ShaderProgram::SubmitStage(GLenum stage, const std::string& text, GLuint& shader)
{
    shader = glCreateShader(stage);
    if (shader == 0) {
        ReportShaderError(label_, StagePrefix(stage), "could not create the shader object");
        return false;
    }
    const GLchar* source = text.c_str();
    // With the length given, GL does not look for a terminating zero.
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    return true;
}

// A stage that was never made (no geometry text) counts as compiled.
bool ShaderProgram::StageCompiled(GLenum stage, GLuint shader)
{
    if (shader == 0) {
        return true;
    }
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // GL_INFO_LOG_LENGTH counts the terminating zero and written does not, so the resize below
    // trims it. With no log the report still goes out, with empty text.
    std::string log(logLength > 0 ? static_cast<std::size_t>(logLength) : 0, '\0');
    if (logLength > 0) {
        GLsizei written = 0;
        glGetShaderInfoLog(shader, logLength, &written, log.data());
        log.resize(static_cast<std::size_t>(written));
    }
    ReportShaderError(label_, StagePrefix(stage), log, sourceNamer_);
    return false;
}

void ShaderProgram::SubmitLink()
{
    program_ = glCreateProgram();
    if (program_ == 0) {
        ReportShaderError(label_, StagePrefix(GL_FRAGMENT_SHADER), "could not create the program object");
        return;
    }
    for (GLuint shader : {vertexShader_, geometryShader_, fragmentShader_}) {
        if (shader != 0) {
            glAttachShader(program_, shader);
        }
    }
    // Varyings take effect at the next link, so they must be named before glLinkProgram. The
    // pointers borrow from varyings_, which stays unchanged during the call.
    if (!varyings_.empty()) {
        std::vector<const GLchar*> names;
        names.reserve(varyings_.size());
        for (const std::string& varying : varyings_) {
            names.push_back(varying.c_str());
        }
        glTransformFeedbackVaryings(program_, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program_);
}

bool ShaderProgram::Linked()
{
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    char log[kProgramLogSize] = {};
    GLsizei written = 0;
    glGetProgramInfoLog(program_, kProgramLogSize, &written, log);
    // A link failure belongs to no single stage; it is reported under the fragment prefix.
    ReportShaderError(label_, StagePrefix(GL_FRAGMENT_SHADER), std::string(log, static_cast<std::size_t>(written)),
                      sourceNamer_);
    return false;
}

void ShaderProgram::DeleteStages()
{
    for (GLuint* shader : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
        if (*shader != 0 && program_ != 0 && platform::MayDeleteGlNames()) {
            // GL only marks an attached shader for deletion and frees it once detached, so the
            // detach comes first.
            glDetachShader(program_, *shader);
        }
        gl::ReleaseObject(glDeleteShader, *shader);
    }
}

void ShaderProgram::Release()
{
    // The entry may have other holders, so this object gives up its hold and sets program_ to 0;
    // the ReleaseObject call below then has no shared program to delete.
    if (cacheEntry_ != nullptr) {
        ProgramCache::Drop(cacheEntry_);
        cacheEntry_ = nullptr;
        // The name belonged to the entry; the cache decided whether to delete it.
        program_ = 0;
    }
    if (!pendingKey_.empty() && pendingContext_ != platform::CurrentGlContextKey()) {
        // Begun in a context that is gone or not current: deleting these
        // names here would delete nothing, or another context's objects.
        vertexShader_ = geometryShader_ = fragmentShader_ = program_ = 0;
    }
    DeleteStages();
    // A name is left here only for a program that never reached the cache: a compile still pending
    // or one that failed.
    gl::ReleaseObject(glDeleteProgram, program_);
    // Locations belong to one linked program and may differ in the next.
    locations_.clear();
    pendingKey_.clear();
    pendingContext_ = nullptr;
    checkedTexts_.clear();
    failed_ = false;
}

// Answers of -1 are remembered too, so an absent uniform costs one driver query until Release
// empties the map.
GLint ShaderProgram::Location(const char* name)
{
    const auto found = locations_.find(name);
    if (found != locations_.end()) {
        return found->second;
    }
    GLint location = -1;
    if (program_ != 0) {
        location = glGetUniformLocation(program_, name);
        ++gUniformLookups;
        // Drivers drop uniforms that are declared but unused, so -1 alone is no mistake. Only a
        // name that stands nowhere in the texts as a whole word is reported.
        if (location < 0 && gl::CheckingNames() && !HoldsWord(checkedTexts_, name))
            ffgl::ReportFailure("%s: uniform \"%s\" is set but its texts do not declare it", label_, name);
    }
    locations_.emplace(name, location);
    return location;
}

void ShaderProgram::SetFloat(const char* name, float x)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform1f(location, x);
    }
}

void ShaderProgram::SetVec2(const char* name, float x, float y)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform2f(location, x, y);
    }
}

void ShaderProgram::SetVec2Array(const char* name, int count, const float* xy)
{
    const GLint location = Location(name);
    if (location >= 0) {
        // The count is in vectors, not floats: a count of 3 reads six floats from xy.
        glUniform2fv(location, count, xy);
    }
}

void ShaderProgram::SetVec3(const char* name, float x, float y, float z)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform3f(location, x, y, z);
    }
}

void ShaderProgram::SetVec4(const char* name, float x, float y, float z, float w)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform4f(location, x, y, z, w);
    }
}

// Serves bool and sampler uniforms as well as int: for a bool 0 is false and other values are
// true, for a sampler x is the texture unit.
void ShaderProgram::SetInt(const char* name, int x)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform1i(location, x);
    }
}

} // namespace ffglqs
