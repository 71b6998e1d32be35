/*
 * Finds the numbered pictures of a sequence and puts their paths in frame order.
 * ParseSequencePattern splits a text into folder, prefix, digit count and suffix; ListSequence
 * matches directory entries against those parts, and SequenceFileName builds a name from them.
 * ListPngFolder needs no pattern and takes the number from the name itself. Both listings collect
 * pairs of number and path, sort them, and replace the caller's list only on success.
 */
#include "host/render/PngSequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace ffglrender {

namespace fs = std::filesystem;

namespace {

bool AllDigits(const std::string& s)
{
    // An empty text is refused, as all_of alone would accept it; the cast keeps isdigit defined
    // for negative char values.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool EndsWithPng(const std::string& name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

// The value of the last run of digits in a name, or -1.
long long LastNumber(const std::string& name)
{
    std::size_t end = name.find_last_of("0123456789");
    if (end == std::string::npos) {
        return -1;
    }
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) {
        --begin;
    }
    // Eighteen digits fit in a long long, so stoll cannot overflow; a longer run counts by its
    // first 18. In "take2_0012.png" the last run is "0012", which gives 12.
    const std::string digits = name.substr(begin, std::min<std::size_t>(end - begin + 1, 18));
    return std::stoll(digits);
}

// The paths ordered by their frame number (then by path), moved into files.
void TakeInNumberOrder(std::vector<std::pair<long long, std::string>>& found, std::vector<std::string>* files)
{
    // Pairs compare by number first, so 2 comes before 10 whatever the padding, and equal numbers
    // such as "7" and "007" fall back to the path.
    std::sort(found.begin(), found.end());
    files->clear();
    for (auto& f : found) {
        files->push_back(std::move(f.second));
    }
}

} // namespace

bool ParseSequencePattern(const std::string& text, SequencePattern* pattern)
{
    const fs::path path(text);
    const std::string name = path.filename().string();
    SequencePattern found;
    found.folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");

    // Only the file name is searched, so a '%' or '#' in the folder has no effect. A '%' is
    // decisive: if no valid field follows it, a run of '#' is not tried.
    const std::size_t percent = name.find('%');
    if (percent != std::string::npos) {
        std::size_t i = percent + 1;
        std::string width;
        while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) {
            width += name[i++];
        }
        if (i >= name.size() || name[i] != 'd') {
            return false;
        }
        found.prefix = name.substr(0, percent);
        // For "shot_%04d.png" the width text is "04", giving the prefix "shot_", the suffix ".png"
        // and four digits; "%d" leaves the width empty, which becomes 0.
        found.suffix = name.substr(i + 1);
        // "%4d" pads with spaces, which no file name uses; both mean four digits.
        found.digits = width.empty() ? 0 : std::stoi(width);
        if (found.prefix.find('%') != std::string::npos || found.suffix.find('%') != std::string::npos) {
            return false;
        }
        *pattern = found;
        return true;
    }
    const std::size_t hash = name.find('#');
    if (hash != std::string::npos) {
        std::size_t end = hash;
        while (end < name.size() && name[end] == '#') {
            ++end;
        }
        found.prefix = name.substr(0, hash);
        found.suffix = name.substr(end);
        // In "shot_####.png" the run starts at 5 and ends before 9, so this gives 4.
        found.digits = static_cast<int>(end - hash);
        if (found.suffix.find('#') != std::string::npos) {
            return false;
        }
        *pattern = found;
        return true;
    }
    return false;
}

std::string SequenceFileName(const SequencePattern& pattern, int number)
{
    char digits[32];
    // The digit count is a minimum here: with 4, the number 7 becomes "0007" and 12345 stays
    // whole.
    std::snprintf(digits, sizeof digits, "%0*d", pattern.digits, number);
    return pattern.prefix + digits + pattern.suffix;
}

bool ListSequence(const SequencePattern& pattern, std::vector<std::string>* files, std::string* error)
{
    std::error_code ec;
    std::vector<std::pair<long long, std::string>> found;
    for (fs::directory_iterator it(pattern.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than prefix and suffix together, so that the two cannot overlap
        // and a character is left between them: "shot_.png" has 9 characters against 5 + 4 and is
        // skipped.
        if (name.size() <= pattern.prefix.size() + pattern.suffix.size() || name.compare(0, pattern.prefix.size(), pattern.prefix) != 0 ||
            name.compare(name.size() - pattern.suffix.size(), pattern.suffix.size(), pattern.suffix) != 0) {
            continue;
        }
        const std::string middle = name.substr(pattern.prefix.size(), name.size() - pattern.prefix.size() - pattern.suffix.size());
        if (!AllDigits(middle) || middle.size() > 18 ||
            (pattern.digits > 0 && static_cast<int>(middle.size()) != pattern.digits)) {
            continue;
        }
        found.emplace_back(std::stoll(middle), it->path().string());
    }
    // An error also ends the loop, so a listing cut short has to fail here rather than pass as a
    // shorter sequence.
    if (ec) {
        *error = "cannot read the folder '" + pattern.folder + "' of the sequence: " + ec.message();
        return false;
    }
    if (found.empty()) {
        *error = "no file of the sequence '" + (fs::path(pattern.folder) / (pattern.prefix + (pattern.digits ? std::string(static_cast<std::size_t>(pattern.digits), '#') : std::string("#")) + pattern.suffix)).string() + "' exists";
        return false;
    }
    TakeInNumberOrder(found, files);
    return true;
}

bool ListPngFolder(const std::string& folder, std::vector<std::string>* files, std::string* error)
{
    std::error_code ec;
    std::vector<std::pair<long long, std::string>> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // EndsWithPng comes first and guarantees four characters, so name[0] exists. Names with a
        // leading dot are left out.
        if (EndsWithPng(name) && name[0] != '.') {
            found.emplace_back(LastNumber(name), it->path().string());
        }
    }
    if (ec) {
        *error = "cannot read the folder '" + folder + "': " + ec.message();
        return false;
    }
    if (found.empty()) {
        *error = "the folder '" + folder + "' holds no PNG files";
        return false;
    }
    TakeInNumberOrder(found, files);
    return true;
}

} // namespace ffglrender
