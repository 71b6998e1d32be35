/*
 * Pairs a framebuffer with a same-size test picture; the input is made only after the target
 * succeeds.
 */
#include "support/HostPicture.h"

#include "support/PluginSession.h"

namespace qgtest {

bool HostPicture::Create(int width, int height, std::string* error)
{
    return target.Create(width, height, error) && input.Create(MakeTestPicture(width, height), error);
}

void HostPicture::Release()
{
    input.Release();
    target.Release();
}

} // namespace qgtest
