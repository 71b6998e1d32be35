// A fault the fuzzer found that no sanitizer reports by itself (a wrong
// answer, a changed host GL state): printed, then the process aborts so that
// libFuzzer keeps the input that led to it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qgfuzz {

[[noreturn]] inline void Finding(const std::string& what)
{
    std::fprintf(stderr, "qg-fuzz-plugmain: FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace qgfuzz
