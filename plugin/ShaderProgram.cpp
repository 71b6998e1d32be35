#include "plugin/ShaderProgram.h"

#include "platform/GlContextKey.h"
#include "plugin/ShaderErrorReport.h"

#include <atomic>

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

void DeleteShader(GLuint& shader)
{
    if (shader != 0) {
        glDeleteShader(shader);
        shader = 0;
    }
}

} // namespace

std::int64_t ShaderProgram::UniformLookupCount()
{
    return gUniformLookups.load();
}

bool ShaderProgram::Compile(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    if (vertex.empty() || (fragment.empty() && varyings_.empty())) {
        return false;
    }
    Release();

    void* const context = platform::CurrentGlContextKey();
    std::string key = ProgramCache::MakeKey(vertex, geometry, fragment, varyings_);
    if (auto shared = ProgramCache::Acquire(context, key)) {
        cacheEntry_ = std::move(shared);
        program_ = cacheEntry_->program;
        locations_.clear();
        return true;
    }

    bool ok = CompileStage(GL_VERTEX_SHADER, vertex, vertexShader_);
    if (ok && !geometry.empty()) {
        ok = CompileStage(GL_GEOMETRY_SHADER, geometry, geometryShader_);
    }
    if (ok && !fragment.empty()) {
        ok = CompileStage(GL_FRAGMENT_SHADER, fragment, fragmentShader_);
    }
    if (ok) {
        ok = Link();
    }
    if (!ok) {
        Release();
        return false;
    }
    DeleteStages();
    cacheEntry_ = ProgramCache::Insert(context, std::move(key), program_);
    return true;
}

bool ShaderProgram::CompileStage(GLenum stage, const std::string& text, GLuint& shader)
{
    shader = glCreateShader(stage);
    if (shader == 0) {
        ReportShaderError(StagePrefix(stage), "could not create the shader object");
        return false;
    }
    const GLchar* source = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(logLength > 0 ? static_cast<std::size_t>(logLength) : 0, '\0');
    if (logLength > 0) {
        GLsizei written = 0;
        glGetShaderInfoLog(shader, logLength, &written, log.data());
        log.resize(static_cast<std::size_t>(written));
    }
    ReportShaderError(StagePrefix(stage), log);
    return false;
}

bool ShaderProgram::Link()
{
    program_ = glCreateProgram();
    if (program_ == 0) {
        ReportShaderError(StagePrefix(GL_FRAGMENT_SHADER), "could not create the program object");
        return false;
    }
    for (GLuint shader : {vertexShader_, geometryShader_, fragmentShader_}) {
        if (shader != 0) {
            glAttachShader(program_, shader);
        }
    }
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
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        return true;
    }
    char log[kProgramLogSize] = {};
    GLsizei written = 0;
    glGetProgramInfoLog(program_, kProgramLogSize, &written, log);
    ReportShaderError(StagePrefix(GL_FRAGMENT_SHADER), std::string(log, static_cast<std::size_t>(written)));
    return false;
}

void ShaderProgram::DeleteStages()
{
    for (GLuint* shader : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
        if (*shader != 0 && program_ != 0) {
            glDetachShader(program_, *shader);
        }
        DeleteShader(*shader);
    }
}

void ShaderProgram::Release()
{
    if (cacheEntry_) {
        ProgramCache::Drop(cacheEntry_);
        cacheEntry_.reset();
        // The name belonged to the entry; the cache decided whether to delete it.
        program_ = 0;
    }
    DeleteStages();
    if (program_ != 0) {
        glDeleteProgram(program_);
        program_ = 0;
    }
    locations_.clear();
}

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

void ShaderProgram::SetInt(const char* name, int x)
{
    const GLint location = Location(name);
    if (location >= 0) {
        glUniform1i(location, x);
    }
}

} // namespace ffglqs
