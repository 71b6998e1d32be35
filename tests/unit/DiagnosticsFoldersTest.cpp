// Where the diagnostics look: the documents folder, the candidate folders
// from the environment, and the switch that FX_PERF and "perf_on" entries
// turn on, checked at most every three seconds.
#include "fx/PerformanceLog.h"
#include "platform/DocumentsFolder.h"
#include "platform/FileAccess.h"
#include "platform/LocalTime.h"

#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using qgtest::ScopedEnvironment;
using qgtest::TempFolder;

// Cleared before the folder tests, so that the settings of the machine running them cannot add a
// folder or turn the log on.
const char* const kFolderVariables[] = {"XDG_DOCUMENTS_DIR", "HOME", "OneDrive", "USERPROFILE", "PUBLIC", "FX_PERF"};

TEST(DocumentsFolder, XdgThenHome)
{
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home; // nullptr: unset
        const char* expected;
    };
    // The two variables treat an empty value differently. An empty XDG_DOCUMENTS_DIR falls through
    // to HOME, while an empty HOME counts as set and gives "/Documents".
    const Case cases[] = {
        {"/x/docs", "/h", "/x/docs"},
        {"", "/h", "/h/Documents"}, // empty counts as not set
        {nullptr, "/h", "/h/Documents"},
        {nullptr, "", "/Documents"},
        {nullptr, nullptr, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("xdg ") + (c.xdg ? c.xdg : "(unset)") + ", home " + (c.home ? c.home : "(unset)"));
        ScopedEnvironment env;
        c.xdg ? env.Set("XDG_DOCUMENTS_DIR", c.xdg) : env.Unset("XDG_DOCUMENTS_DIR");
        c.home ? env.Set("HOME", c.home) : env.Unset("HOME");
        EXPECT_EQ(platform::DocumentsFolder(), c.expected);
    }
}

TEST(PerfLogSwitch, CandidateFoldersInOrderEachWhenItsSourceExists)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        std::vector<std::string> expected;
    };
    // The order is that of the search, not of setting: the second case sets PUBLIC first and still
    // expects the OneDrive folder ahead of it. Only the XDG folder is used as it stands; the
    // others get "/Documents" added.
    const Case cases[] = {
        {{{"XDG_DOCUMENTS_DIR", "/d"}, {"OneDrive", "/o"}, {"USERPROFILE", "/u"}, {"PUBLIC", "/p"}},
         {"/d/QarFX/", "/o/Documents/QarFX/", "/u/Documents/QarFX/", "/p/Documents/QarFX/"}},
        {{{"PUBLIC", "/p"}, {"OneDrive", "/o"}}, {"/o/Documents/QarFX/", "/p/Documents/QarFX/"}},
        {{{"HOME", "/h"}, {"USERPROFILE", "/h"}}, {"/h/Documents/QarFX/", "/h/Documents/QarFX/"}}, // kept twice
        {{{"OneDrive", ""}}, {"/Documents/QarFX/"}}, // a set but empty value still counts
        {{}, {}},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env;
        for (const char* name : kFolderVariables)
            env.Unset(name);
        std::string trace;
        for (const auto& [name, value] : c.set) {
            env.Set(name, value);
            trace += std::string(name) + "=" + value + " ";
        }
        SCOPED_TRACE(trace);
        // Made after the variables are set, because a switch asks for the documents folder only
        // once.
        fx::PerfLogSwitch logSwitch;
        EXPECT_EQ(logSwitch.CandidateFolders(), c.expected);
    }
}

TEST(PerfLogSwitch, DocumentsLookedUpOnceListRebuiltWhileEmpty)
{
    ScopedEnvironment env;
    for (const char* name : kFolderVariables)
        env.Unset(name);
    fx::PerfLogSwitch logSwitch;
    // This call uses up the single documents lookup, which is why "/d" is absent from the next
    // list.
    EXPECT_TRUE(logSwitch.CandidateFolders().empty());

    // The documents folder was asked for once and found missing; the
    // environment folders are still picked up while the list is empty.
    env.Set("XDG_DOCUMENTS_DIR", "/d");
    env.Set("PUBLIC", "/p");
    EXPECT_EQ(logSwitch.CandidateFolders(), std::vector<std::string>{"/p/Documents/QarFX/"});

    // Once filled, the list stays.
    env.Set("OneDrive", "/o");
    // A rebuilt list would have "/o/Documents/QarFX/" in front.
    EXPECT_EQ(logSwitch.CandidateFolders(), std::vector<std::string>{"/p/Documents/QarFX/"});
}

// Gives each test two real candidate folders: first_ comes from the documents folder and second_
// from OneDrive. The other sources are cleared and no "perf_on" exists, so the log stays off until
// a test adds FX_PERF or an entry.
class PerfLogSwitchCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.Made());
        for (const char* name : kFolderVariables)
            env_.Unset(name);
        env_.Set("XDG_DOCUMENTS_DIR", temp_ / "docs");
        env_.Set("OneDrive", temp_ / "one");
        // The trailing slash matches the form of the candidate folders and lets tests append an
        // entry name directly.
        first_ = temp_ / "docs/QarFX/";
        second_ = temp_ / "one/Documents/QarFX/";
        std::filesystem::create_directories(first_);
        std::filesystem::create_directories(second_);
    }

    TempFolder temp_;
    ScopedEnvironment env_;
    std::string first_, second_;
};

TEST_F(PerfLogSwitchCheck, FxPerfIsOnUnlessZeroOrEmpty)
{
    const struct {
        const char* value; // nullptr: unset
        bool on;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("FX_PERF=") + (c.value ? c.value : "(unset)"));
        if (c.value)
            env_.Set("FX_PERF", c.value);
        else
            env_.Unset("FX_PERF");
        // A new switch for each case, since one that had already checked at 100.0 would not look
        // again at the same time.
        fx::PerfLogSwitch logSwitch;
        logSwitch.CheckIfDue(100.0);
        EXPECT_EQ(logSwitch.LogOn(), c.on);
        // No "perf_on" anywhere: an active log goes to the first candidate.
        EXPECT_EQ(logSwitch.LogFolder(), c.on ? first_ : "");
    }
}

TEST_F(PerfLogSwitchCheck, PerfOnEntryOfAnyKindChoosesItsFolder)
{
    for (const bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "perf_on folder" : "perf_on file");
        // The entry goes into the second folder, because the first is also the fallback and would
        // not show that the entry made the choice. FX_PERF is unset, so the entry alone turns the
        // log on.
        const std::string entry = second_ + "perf_on";
        if (asFolder)
            std::filesystem::create_directory(entry);
        else
            std::ofstream(entry).put('\n');
        fx::PerfLogSwitch logSwitch;
        logSwitch.CheckIfDue(100.0);
        EXPECT_TRUE(logSwitch.LogOn());
        EXPECT_EQ(logSwitch.LogFolder(), second_);
        // The file must be gone before the next round makes a folder of the same name.
        std::filesystem::remove(entry);
    }
}

TEST_F(PerfLogSwitchCheck, FirstFolderWithPerfOnWins)
{
    // The temporary stream closes at the end of the statement, so the entry is on disk before the
    // check.
    std::ofstream(first_ + "perf_on").put('\n');
    std::ofstream(second_ + "perf_on").put('\n');
    fx::PerfLogSwitch logSwitch;
    logSwitch.CheckIfDue(100.0);
    EXPECT_EQ(logSwitch.LogFolder(), first_);
}

TEST_F(PerfLogSwitchCheck, LooksAgainOnlyEveryThreeSecondsOrWhenTheClockWentBack)
{
    fx::PerfLogSwitch logSwitch;
    logSwitch.CheckIfDue(100.0);
    EXPECT_FALSE(logSwitch.LogOn());
    EXPECT_TRUE(logSwitch.LogFolder().empty());

    std::ofstream(second_ + "perf_on").put('\n');
    // The check at 100.0 makes the next one due at 103.0: 102.99 is too early, and exactly 103.0
    // is enough.
    logSwitch.CheckIfDue(102.99);
    EXPECT_FALSE(logSwitch.LogOn()) << "looked before three seconds had passed";
    logSwitch.CheckIfDue(103.0);
    EXPECT_TRUE(logSwitch.LogOn());
    EXPECT_EQ(logSwitch.LogFolder(), second_);

    std::filesystem::remove(second_ + "perf_on");
    // Next check due at 106. A clock that went back by up to ten seconds
    // still waits for it; one that went back further looks at once.
    logSwitch.CheckIfDue(96.0);
    // 106 - 96 is exactly ten, so the old state stays although the entry is gone. At 95.99 the
    // distance is 10.01, and the switch looks again.
    EXPECT_TRUE(logSwitch.LogOn());
    logSwitch.CheckIfDue(95.99);
    EXPECT_FALSE(logSwitch.LogOn());
    EXPECT_TRUE(logSwitch.LogFolder().empty());
}

TEST_F(PerfLogSwitchCheck, FxPerfWithoutCandidatesLogsToTheCurrentDirectory)
{
    env_.Unset("XDG_DOCUMENTS_DIR");
    env_.Unset("OneDrive");
    env_.Set("FX_PERF", "1");
    fx::PerfLogSwitch logSwitch;
    logSwitch.CheckIfDue(100.0);
    // An empty folder does not mean the log is off: here it stands for the current directory. Code
    // that wants to know whether to log has to ask LogOn.
    EXPECT_TRUE(logSwitch.LogOn());
    EXPECT_EQ(logSwitch.LogFolder(), "");
}

TEST(DiagnosticsFileAccess, EntryStatusAndAppend)
{
    TempFolder temp;
    ASSERT_TRUE(temp.Made());
    const std::string file = temp / "perf.log";
    EXPECT_TRUE(platform::PathEntryExists(temp.Path()));
    EXPECT_FALSE(platform::PathEntryExists(file));
    EXPECT_FALSE(platform::PathEntryExists(""));

    // The file is closed and opened again between the lines, so the second opening must keep what
    // the first wrote. The first one also has to create the file.
    for (const char* text : {"one\n", "two\n"}) {
        std::FILE* out = platform::OpenForAppend(file);
        ASSERT_NE(out, nullptr);
        std::fputs(text, out);
        std::fclose(out);
    }
    EXPECT_TRUE(platform::PathEntryExists(file));
    EXPECT_EQ(qgtest::ReadTextFile(file), "one\ntwo\n");

    // A missing parent folder is not created; the opening fails instead.
    EXPECT_EQ(platform::OpenForAppend(temp / "missing/perf.log"), nullptr);
    EXPECT_EQ(platform::OpenForAppend(""), nullptr);
}

TEST(DiagnosticsLocalTime, FormatsTheLogTimestamp)
{
    char text[32];
    ASSERT_TRUE(platform::FormatLocalTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S", text, sizeof text));
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << text;

    // The timestamp needs 19 characters and a terminator, far more than 4 bytes. The buffer starts
    // as "xyz", so the empty text afterwards shows that a failure clears it.
    char small[4] = "xyz";
    EXPECT_FALSE(platform::FormatLocalTime(std::time(nullptr), "%Y-%m-%d %H:%M:%S", small, sizeof small));
    EXPECT_STREQ(small, "");
}

} // namespace
