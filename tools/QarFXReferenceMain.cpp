// qarfx-reference OUTPUT: writes the QarFX shader reference (Markdown) made
// from the shader texts the build compiles effects with.
#include "fx/ShaderReference.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qarfx-reference OUTPUT.md\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << fx::ShaderReferenceMarkdown(fx::EffectShaderReference());
    out.close();
    if (!out) {
        std::fprintf(stderr, "qarfx-reference: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
