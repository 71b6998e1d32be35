// How FX_PASS_TIMES and FX_PERF read their value: "0" and an empty value are
// off, unset is off, anything else is on.
#include "platform/DiagnosticSwitch.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DiagnosticSwitch, ZeroAndEmptyAreOffAnythingElseOn)
{
    constexpr const char* kVariable = "QG_TEST_DIAGNOSTIC_SWITCH";
    const struct {
        const char* value; // nullptr: unset
        bool on;
    } cases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true},
        // Only the exact text "0" is off.
        {"00", true}, {" 0", true}, {"0 ", true},
    };
    qgtest::ScopedEnvironment env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? "value \"" + std::string(c.value) + "\"" : std::string("unset"));
        if (c.value)
            env.Set(kVariable, c.value);
        else
            env.Unset(kVariable);
        EXPECT_EQ(platform::DiagnosticSwitchOn(kVariable), c.on);
        EXPECT_EQ(platform::DiagnosticSwitchValueOn(c.value), c.on);
    }
}

} // namespace
