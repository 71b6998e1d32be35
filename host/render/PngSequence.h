// Numbered PNG sequences: "shot_%04d.png", "shot_%d.png", "shot_####.png",
// or a folder of PNG files. The files present are listed and ordered by
// their number, so a sequence may start at any number.
#pragma once

#include <string>
#include <vector>

namespace ffglrender {

struct SequencePattern {
    std::string folder; // "." when the pattern has none
    std::string prefix;
    std::string suffix;
    int digits = 0; // exact digit count, 0 = any
};

// True when the text is a sequence pattern (printf-style %d / %0Nd, or a run
// of '#'); fills the parts. A '%' that is not a number field is not a pattern.
bool ParseSequencePattern(const std::string& text, SequencePattern* pattern);

// The file name of one member: "shot_%04d.png" and 7 give "shot_0007.png".
std::string SequenceFileName(const SequencePattern& pattern, int number);

// The member files present, in number order. Fails when there is none or
// the folder cannot be read.
bool ListSequence(const SequencePattern& pattern, std::vector<std::string>* files, std::string* error);

// Every PNG file of a folder, ordered by the last number in the name (then
// by name). Fails when there is none.
bool ListPngFolder(const std::string& folder, std::vector<std::string>* files, std::string* error);

} // namespace ffglrender
