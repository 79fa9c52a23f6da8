// The README's list of what no step of a run calls is the content of
// core/not_run: every header there is listed, every header listed is there,
// each routine a list entry names is declared in that entry's headers, and
// a routine said to stay beside its family is not in core/not_run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

const fs::path kTop(VELM_SOURCE_DIR);

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The README's section "What the program does not do", up to the next heading.
std::string not_run_section() {
    const std::string readme = slurp(kTop / "README.md");
    const auto        from = readme.find("## What the program does not do");
    if (from == std::string::npos) return {};
    const auto to = readme.find("\n## ", from + 1);
    return readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The section's entries: each "- " item that names a header of core/not_run,
// joined across its wrapped lines.
std::vector<std::string> list_entries(const std::string& section) {
    std::vector<std::string> entries;
    std::istringstream       lines(section);
    std::string              line;
    bool                     in_item = false;
    while (std::getline(lines, line)) {
        if (line.rfind("- ", 0) == 0)
            entries.push_back(line);
        else if (in_item && line.rfind("  ", 0) == 0)
            entries.back() += " " + line.substr(2);
        in_item = line.rfind("- ", 0) == 0 || (in_item && line.rfind("  ", 0) == 0);
    }
    std::vector<std::string> listed;
    for (const auto& e : entries)
        if (e.find("`core/not_run/") != std::string::npos) listed.push_back(e);
    return listed;
}

// What a text names in backquotes: headers of core/not_run, and routine names
// (identifiers without a dot).
void names_in(const std::string& text, std::set<std::string>& headers,
              std::set<std::string>& routines) {
    static const std::regex quoted("`([^`]+)`");
    static const std::regex header("core/not_run/[a-z_]+\\.h");
    static const std::regex routine("[A-Za-z_][A-Za-z_0-9]*");
    for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m) {
        const std::string q = (*m)[1];
        if (std::regex_match(q, header))
            headers.insert(q);
        else if (std::regex_match(q, routine))
            routines.insert(q);
    }
}

bool declares(const std::string& text, const std::string& routine) {
    return std::regex_search(text, std::regex("\\b" + routine + "\\("));
}

TEST(NotRunList, TheReadmeListsEveryHeaderOfNotRunAndNothingElse) {
    const std::string section = not_run_section();
    ASSERT_FALSE(section.empty()) << "README.md has no section \"What the program does not do\"";
    std::set<std::string> listed, routines;
    for (const auto& e : list_entries(section)) names_in(e, listed, routines);
    std::set<std::string> present;
    for (const auto& f : fs::directory_iterator(kTop / "core" / "not_run"))
        if (f.path().extension() == ".h")
            present.insert("core/not_run/" + f.path().filename().string());
    EXPECT_FALSE(present.empty());
    EXPECT_EQ(listed, present) << "the README's list of code no run calls and core/not_run differ";
}

TEST(NotRunList, EachRoutineNamedIsWhereTheReadmeSaysItIs) {
    const std::string section = not_run_section();
    const auto        entries = list_entries(section);
    ASSERT_FALSE(entries.empty());
    int named = 0;
    for (const auto& e : entries) {
        std::set<std::string> headers, routines;
        names_in(e, headers, routines);
        std::string declared;
        for (const auto& h : headers) declared += slurp(kTop / h);
        for (const auto& r : routines) {
            ++named;
            EXPECT_TRUE(declares(declared, r)) << r << " is not declared in its entry's headers";
        }
    }
    // After the list: the routines that stay beside their family.
    const auto            rest = section.substr(section.find("A few more stay beside"));
    std::set<std::string> none, beside;
    names_in(rest, none, beside);
    std::string not_run;
    for (const auto& f : fs::directory_iterator(kTop / "core" / "not_run"))
        if (f.path().extension() == ".h") not_run += slurp(f.path());
    for (const auto& r : beside) {
        ++named;
        EXPECT_FALSE(declares(not_run, r)) << r << " is in core/not_run: list it there";
    }
    EXPECT_GT(named, 0) << "the README names no routine";
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
