// The control table is written once, beside the parameters in code: the
// README shows what qg-controls prints, and what it prints agrees with what
// the plugin tells a host.
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The begin marker carries its line feed and the end marker has none, so the text between them
// starts at the first table line and keeps the line feed of the last one, just as the program
// prints it.
const char* kBegin = "<!-- BEGIN qg-controls markdown -->\n";
const char* kEnd = "<!-- END qg-controls markdown -->";

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line endings as they are on disk, since callers compare the text byte for
    // byte. A file that can't be opened gives an empty string, which then fails in the caller's
    // checks.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Generated()
{
    const rendertest::ProgramRun run = rendertest::RunProgram(QG_CONTROLS_PATH, {"markdown"});
    // A fatal ASSERT needs a function returning void, so a bad exit code is recorded here and the
    // caller goes on with whatever was printed.
    EXPECT_EQ(run.exitCode, 0) << rendertest::Describe(run);
    return run.out;
}

// The table's rows, each cut into its cells.
std::vector<std::vector<std::string>> Rows(const std::string& table)
{
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines opening with a bar and a space count, the header among them; a rule line such
        // as |---| is passed over.
        if (line.rfind("| ", 0) != 0) {
            continue;
        }
        std::vector<std::string> cells;
        std::size_t start = 2;
        for (std::size_t bar = line.find(" | ", start); bar != std::string::npos; bar = line.find(" | ", start)) {
            cells.push_back(line.substr(start, bar - start));
            start = bar + 3;
        }
        // What is left after the last inner bar, less the closing space and bar. In "| A | B |" (9
        // characters) the loop takes A and sets start to 6, and 9 - 6 - 2 = 1 character gives B.
        // Each row must therefore end in exactly " |".
        cells.push_back(line.substr(start, line.size() - start - 2));
        rows.push_back(cells);
    }
    return rows;
}

TEST(DocsControlTable, ReadmeShowsTheTableTheCodeMakes)
{
    const std::string readme = ReadFile(std::string(QG_SOURCE_DIR) + "/README.md");
    const std::size_t begin = readme.find(kBegin);
    const std::size_t end = readme.find(kEnd);
    ASSERT_NE(begin, std::string::npos) << "README.md has no line " << kBegin;
    ASSERT_NE(end, std::string::npos) << "README.md has no line " << kEnd;
    const std::size_t first = begin + std::string(kBegin).size();
    EXPECT_EQ(readme.substr(first, end - first), Generated())
        << "the README's control table differs from build/qg-controls markdown: run scripts/refresh-docs.sh";
}

TEST(DocsControlTable, AgreesWithWhatTheHostSeesAndSaysWhatEachControlDoes)
{
    const rendertest::ProgramRun host = rendertest::RunRenderer({"--plugin", QG_PLUGIN_PATH, "--list-markdown"});
    ASSERT_EQ(host.exitCode, 0) << rendertest::Describe(host);
    const auto hostRows = Rows(host.out);
    const auto rows = Rows(Generated());
    // Equal row counts are asserted first because the loop indexes both tables with the same i.
    ASSERT_EQ(rows.size(), hostRows.size());
    ASSERT_EQ(rows.size(), 23u) << "the header and 22 controls";
    // Row 0 is the header, whose wording is not compared. The host's rows have three cells; the
    // fourth, the description, exists only in the generated table and is checked for length alone.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 4u) << rows[i][0];
        ASSERT_EQ(hostRows[i].size(), 3u);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(rows[i][c], hostRows[i][c]) << "row " << i << ", column " << c;
        }
        EXPECT_GT(rows[i][3].size(), 10u) << rows[i][0] << " says nothing of what it does";
    }
}

TEST(DocsControlTable, TheTooltipsBesideThePluginNameEveryControl)
{
    const std::string tooltips = ReadFile(std::string(QG_BUILD_DIR) + "/QariGlimmet.controls");
    const rendertest::ProgramRun run = rendertest::RunProgram(QG_CONTROLS_PATH, {"tooltips"});
    ASSERT_EQ(run.exitCode, 0) << rendertest::Describe(run);
    EXPECT_EQ(tooltips, run.out) << "the build writes qg-controls tooltips beside the plugin";
    EXPECT_EQ(rendertest::CountLinesContaining(tooltips, "\t"), 22);
}

} // namespace
