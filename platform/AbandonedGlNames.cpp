#include "platform/AbandonedGlNames.h"

namespace platform {
namespace {

thread_local bool tAbandoning = false;

} // namespace

AbandonGlNames::AbandonGlNames() : outer_(tAbandoning)
{
    tAbandoning = true;
}

AbandonGlNames::~AbandonGlNames()
{
    tAbandoning = outer_;
}

bool MayDeleteGlNames()
{
    return !tAbandoning;
}

} // namespace platform
