// ffgl-preview: shows an FFGL 2.x plugin live in a window with a control for
// each of its parameters, on any OpenGL 4.1 core driver (Mesa's llvmpipe
// under Xvfb too).
#include "host/preview/PreviewOptions.h"
#include "host/preview/PreviewRun.h"
#include "host/render/RenderJob.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    ffglpreview::PreviewOptions options;
    std::string error;
    if (!ffglpreview::ParsePreviewCommandLine(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ffgl-preview: error: %s\n", error.c_str());
        return ffglrender::kExitUsage;
    }
    return ffglpreview::RunPreview(options, stdout, stderr);
}
