// ffgl-render: renders a clip through an FFGL 2.x plugin without a GPU or a
// host application (headless OpenGL through EGL on Mesa's llvmpipe).
#include "host/render/CommandLine.h"
#include "host/render/RenderJob.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    ffglrender::RenderOptions options;
    std::string error;
    if (!ffglrender::ParseCommandLine(argc, argv, &options, &error)) {
        std::fprintf(stderr, "ffgl-render: error: %s\n", error.c_str());
        return ffglrender::kExitUsage;
    }
    return ffglrender::RunRenderJob(options, stdout, stderr);
}
