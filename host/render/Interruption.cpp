#include "host/render/Interruption.h"

#include <csignal>

namespace ffglrender {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int signal)
{
    gInterrupted = 1;
    std::signal(signal, SIG_DFL);
}

} // namespace

void CatchInterruption()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // A helper program that dies must surface as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted()
{
    return gInterrupted != 0;
}

} // namespace ffglrender
