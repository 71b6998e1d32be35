/*
 * Makes the context current before loading entry points, because WGL resolves them through the
 * current context; the first failing step leaves its reason in error_.
 */
#include "WglTestContext.h"

#include "platform/GlLoader.h"

namespace qgtest {

WglTestContext::WglTestContext()
{
    context_ = ffglhost::HeadlessGlContext::Create(&error_);
    if (!context_)
        return;
    if (!context_->MakeCurrent()) {
        error_ = "cannot make the WGL context current";
        return;
    }
    if (!platform::LoadGlEntryPoints()) {
        error_ = "the plugin's GLEW load failed under WGL";
        return;
    }
    ready_ = true;
}

WglTestContext::~WglTestContext()
{
    // Runs before context_ is destroyed, since members go after this body.
    ffglhost::HeadlessGlContext::ReleaseCurrent();
}

} // namespace qgtest
