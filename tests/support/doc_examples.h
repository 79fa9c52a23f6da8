#pragma once
// The input examples of the documentation pages: every block fenced
// "```velm-input NAME" is a file of that name. A page with a master file of
// its own holds a worked network: the master file and the files it names.
#include "support/text.h"

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velm::support {

struct Example {
    std::string page, name, text;
    int         line = 0; // line of the fence on its page
};

// The example blocks of one page, in page order.
inline std::vector<Example> page_examples(const std::filesystem::path& page) {
    const std::regex     fence(R"(^```velm-input\s+(\S+)\s*$)");
    std::vector<Example> out;
    std::istringstream   in(slurp(page));
    std::string          line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_match(line, m, fence)) continue;
        Example e{page.filename().string(), m[1].str(), "", n};
        for (++n; std::getline(in, line) && line != "```"; ++n) e.text += line + "\n";
        out.push_back(e);
    }
    return out;
}

// The first example of each file name.
inline std::map<std::string, std::string> first_examples(const std::vector<Example>& all) {
    std::map<std::string, std::string> first;
    for (const auto& e : all) first.emplace(e.name, e.text);
    return first;
}

// The name a master file gives in slot n (after its route-choice lines and
// its two folders), "" for none.
inline std::string slot_name(const std::string& master, int n) {
    const auto         lines = lines_of(master);
    std::istringstream second(lines.at(1));
    float              horizon = 0, rate1 = 0, rate2 = 0;
    int                format = 0;
    second >> horizon >> rate1 >> rate2 >> format;
    const int         routing = format == 2 ? 2 : format == 3 ? 8 : 0;
    const std::size_t at = static_cast<std::size_t>(2 + routing + 2 + n - 1);
    if (at >= lines.size()) return "";
    std::istringstream words(lines[at]);
    std::string        name;
    words >> name;
    return name == "none" || name == "NONE" ? "" : name;
}

// The files master file `master` names (slots with a file), plus the master
// itself, from `first` (file name to text).
inline std::map<std::string, std::string>
network_files(const std::map<std::string, std::string>& first, const std::string& master) {
    std::map<std::string, std::string> base;
    base[master] = first.at(master);
    std::istringstream in(first.at(master));
    std::string        line;
    for (int k = 1; std::getline(in, line); ++k) {
        const auto        b = line.find_first_not_of(" \t");
        const auto        e = line.find_last_not_of(" \t\r");
        const std::string name = b == std::string::npos ? "" : line.substr(b, e - b + 1);
        if (k >= 6 && first.count(name) != 0) base[name] = first.at(name);
    }
    return base;
}

} // namespace velm::support
