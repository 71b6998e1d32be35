/*
 * Runs one samples-passed query through idle, running and pending: Begin leaves only idle, End
 * leaves only running, and TakeCount returns it to idle once the result has been read.
 */
#include "gl/SamplesQuery.h"

#include "gl/ReleaseNames.h"

namespace gl {

void SamplesQuery::Release()
{
    ReleaseName(glDeleteQueries, name_);
    running_ = false;
    pending_ = false;
}

bool SamplesQuery::Begin()
{
    if (running_ || pending_) {
        return false;
    }
    // Both occlusion targets share one slot.
    GLint hostSamples = 0, hostAny = 0;
    glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &hostSamples);
    glGetQueryiv(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &hostAny);
    if (hostSamples != 0 || hostAny != 0) {
        return false;
    }
    // The name is made on first use and kept for later rounds.
    if (name_ == 0) {
        glGenQueries(1, &name_);
    }
    glBeginQuery(GL_SAMPLES_PASSED, name_);
    running_ = true;
    return true;
}

void SamplesQuery::End()
{
    if (!running_) {
        return;
    }
    glEndQuery(GL_SAMPLES_PASSED);
    running_ = false;
    pending_ = true;
}

// On false, samples keeps the value the caller gave it.
bool SamplesQuery::TakeCount(GLuint& samples)
{
    if (!pending_) {
        return false;
    }
    GLuint ready = GL_FALSE;
    glGetQueryObjectuiv(name_, GL_QUERY_RESULT_AVAILABLE, &ready);
    if (ready == GL_FALSE) {
        return false;
    }
    glGetQueryObjectuiv(name_, GL_QUERY_RESULT, &samples);
    pending_ = false;
    return true;
}

} // namespace gl
