/*
 * Takes a GL state snapshot before a plugin call and another after it, and records the call's code
 * with the text of any difference. AfterCall relies on the BeforeCall just ahead of it.
 */
#include "host/StateCheck.h"

#include "host/GlContext.h"

namespace ffglhost {

void StateCheck::BeforeCall(FFUInt32, void*)
{
    haveBefore_ = HeadlessGlContext::CurrentNativeHandle() != nullptr;
    if (haveBefore_)
        before_ = GlStateSnapshot::Capture();
}

void StateCheck::AfterCall(FFUInt32 code, void*, FFMixed)
{
    if (!haveBefore_)
        return;
    // Each snapshot serves one comparison, so an AfterCall without a new BeforeCall returns above.
    haveBefore_ = false;
    ++checkedCalls_;
    std::string differences = GlStateSnapshot::Differences(before_, GlStateSnapshot::Capture());
    if (!differences.empty())
        violations_.push_back({code, std::move(differences)});
}

std::string StateCheck::Report() const
{
    std::string report;
    for (const Violation& v : violations_) {
        report += "code " + std::to_string(v.code) + " changed the host's GL state:\n";
        report += v.differences;
    }
    return report;
}

void StateCheck::Clear()
{
    violations_.clear();
    checkedCalls_ = 0;
    haveBefore_ = false;
}

} // namespace ffglhost
