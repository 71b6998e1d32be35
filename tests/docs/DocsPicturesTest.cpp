// The pictures in docs/ are what scripts/make-pictures.sh makes from the
// built plugin, and on the picture guide every control's neighbouring tiles
// differ visibly (ffgl-render's --guide-report: pixels where a channel moves
// by 6/255 or more), a strip of moments counting as one tile where the
// control shows only in motion.
#include "host/render/PngIo.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A share of 1 % of a tile's pixels.
constexpr double kLeastDifferingPercent = 1.0;
// What the same run on the same driver may differ by: nothing but rounding.
constexpr int kPictureTolerance = 1;

// The script runs once for the whole suite, and the tests only read its folder and its result.
// Both are static pointers because the suite's set-up is static and runs before any fixture object
// exists.
class DocsPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the run, which is given its path as the output place.
        made_ = new rendertest::TempFolder;
        run_ = new rendertest::ProgramRun(rendertest::RunProgram(
            "/bin/bash", {std::string(QG_SOURCE_DIR) + "/scripts/make-pictures.sh", "--out", made_->Path(), "--build",
                          QG_BUILD_DIR, "--report"}));
    }
    static void TearDownTestSuite()
    {
        delete run_;
        delete made_;
    }
    // Checked before each test: a fatal failure here keeps the test body from running, so a failed
    // script shows its own output rather than a string of absent files.
    void SetUp() override { ASSERT_EQ(run_->exitCode, 0) << rendertest::Describe(*run_); }

    // Names of the made files that end in the suffix. The length test comes first because the
    // subtraction would wrap around on a shorter name; a name that is nothing but the suffix is
    // left out.
    static std::vector<std::string> Made(const std::string& suffix)
    {
        std::vector<std::string> names;
        for (const std::string& name : rendertest::FolderEntries(made_->Path())) {
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    static rendertest::TempFolder* made_;
    static rendertest::ProgramRun* run_;
};

rendertest::TempFolder* DocsPictures::made_ = nullptr;
rendertest::ProgramRun* DocsPictures::run_ = nullptr;

TEST_F(DocsPictures, TheCommittedPicturesAreWhatTheScriptMakes)
{
    const std::vector<std::string> names = Made(".png");
    // Without a fixed count, a script that made nothing would pass, as the loop below would have
    // no picture to compare.
    ASSERT_EQ(names.size(), 6u) << "two looks and four parts of the guide";
    for (const std::string& name : names) {
        ffglrender::Picture made;
        ffglrender::Picture committed;
        std::string error;
        ASSERT_TRUE(ffglrender::ReadPng(*made_ / name, &made, &error)) << error;
        ASSERT_TRUE(ffglrender::ReadPng(std::string(QG_SOURCE_DIR) + "/docs/" + name, &committed, &error))
            << error << ": run scripts/make-pictures.sh and commit docs/";
        // Equal sizes come first, so that index i below means the same channel of the same pixel
        // in both pictures.
        ASSERT_EQ(made.width, committed.width) << name;
        ASSERT_EQ(made.height, committed.height) << name;
        std::size_t off = 0;
        int largest = 0;
        for (std::size_t i = 0; i < made.pixels.size(); ++i) {
            const int d = std::abs(int(made.pixels[i]) - int(committed.pixels[i]));
            // A difference of 1 is let through and 2 is counted. The largest is kept whatever its
            // size, to tell rounding from a changed look in the message.
            off += d > kPictureTolerance ? 1 : 0;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(off, 0u) << name << ": " << off << " channels differ by more than " << kPictureTolerance
                           << " (largest " << largest << "); after a change to the look run scripts/make-pictures.sh";
    }
}

TEST_F(DocsPictures, EveryControlsTilesDifferFromTheirNeighbours)
{
    // Every control of the plugin, by the name a performer reads.
    std::set<std::string> controls;
    std::ifstream tooltips(std::string(QG_BUILD_DIR) + "/QariGlimmet.controls");
    for (std::string line; std::getline(tooltips, line);) {
        // The name is the text before the first tab. Its underscores become spaces to match the
        // reports' spelling: Edge_Smooth is looked up as "Edge Smooth".
        std::string name = line.substr(0, line.find('\t'));
        for (char& c : name) {
            c = c == '_' ? ' ' : c;
        }
        controls.insert(name);
    }
    // A set drops duplicates, so this size also proves that the 22 names are distinct.
    ASSERT_EQ(controls.size(), 22u);

    const std::vector<std::string> reports = Made(".tsv");
    ASSERT_EQ(reports.size(), 4u) << "one report per part of the guide";
    std::map<std::string, int> pairs;
    for (const std::string& report : reports) {
        std::ifstream in(*made_ / report);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::stringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');) {
                cells.push_back(cell);
            }
            // The control, the two neighbouring settings and the percentage of differing pixels.
            // Splitting this way drops an empty last field, so a line without its percentage has
            // three cells and stops the test here.
            ASSERT_EQ(cells.size(), 4u) << report << ": " << line;
            ++pairs[cells[0]];
            // Text that is not a number reads as 0 and so fails too, instead of slipping through.
            EXPECT_GE(std::atof(cells[3].c_str()), kLeastDifferingPercent)
                << report << ": " << cells[0] << " at \"" << cells[1] << "\" and \"" << cells[2] << "\" differ on "
                << cells[3] << " % of the pixels";
        }
    }
    for (const std::string& control : controls) {
        // Looking up an absent control adds it with a count of 0, which fails here and leaves each
        // of the plugin's controls a key of the map.
        EXPECT_GE(pairs[control], 1) << control << " is not on the guide";
    }
    // Must follow the loop above, which makes the controls a subset of the keys, so a larger map
    // means a foreign name. With 21 controls and one unknown name in the reports the map holds 22
    // at first, but 23 by now.
    EXPECT_EQ(pairs.size(), controls.size()) << "the guide shows a knob the plugin does not have";
}

} // namespace
