// The one rule of a slot that names no file, where input and output names
// lead, and the register of the files a run reads and writes under fixed
// names.
#include "core/base/run_files.h"
#include "support/memory_run.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

TEST(RunFiles, ASlotNamesNoFileWhenBlankOrNone) {
    struct Case {
        const char* name;
        bool        unused;
    } const cases[] = {
        {"", true},          {"   ", true},
        {"\t", true},        {"none", true},
        {"NONE", true},      {"None", true},
        {"  none\t ", true}, {"name  ", false},
        {"none.dat", false}, {"non", false},
        {"nonee", false},    {"input\\none", false},
        {"no ne", false},    {"  fourleg.u11", false},
    };
    for (const auto& c : cases) EXPECT_EQ(slot_unused(c.name), c.unused) << '"' << c.name << '"';
}

TEST(RunFiles, NamesLeadIntoTheFoldersOfTheMasterFile) {
    struct Case {
        const char* folder; // the directory line's text before its "*"
        int         length; // its recorded length (0: no folder)
        const char* name;
        const char* input;  // what an input name leads to
        const char* output; // what an output name leads to
    } const cases[] = {
        {"output\\", 7, "x.u11", "output\\x.u11", "output\\x.u11"},
        {"", 0, "x.u11", "x.u11", "x.u11"},
        // Only the recorded length counts.
        {"out\\junk", 4, "x.u11", "out\\x.u11", "out\\x.u11"},
        // An output name loses the blanks around it.
        {"out\\", 4, "  x.u11 ", "out\\  x.u11 ", "out\\x.u11"},
        {"..\\runs\\a\\", 10, "sub\\y.out", "..\\runs\\a\\sub\\y.out", "..\\runs\\a\\sub\\y.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = support::memory_sim();
        s->filenam.path1 = s->filenam.path2 = c.folder;
        s->pathnam.lpath[1] = s->pathnam.lpath[2] = c.length;
        EXPECT_EQ(input_path(*s, c.name), c.input);
        EXPECT_EQ(output_path(*s, c.name), c.output);
    }
}

TEST(RunFiles, FixedFilesLeadIntoTheirOwnFolders) {
    auto s = support::memory_sim();
    s->filenam.path1 = "in\\";
    s->filenam.path2 = "out\\";
    s->pathnam.lpath[1] = 3;
    s->pathnam.lpath[2] = 4;
    EXPECT_EQ(fixed_path(*s, {kFileOpposingGaps, RunFolder::input, RunFileUse::read, ""}),
              "in\\ops_gaps.dat");
    EXPECT_EQ(fixed_path(*s, {kFileEnRoute, RunFolder::output, RunFileUse::written, ""}),
              "out\\en-route.out");
    EXPECT_EQ(fixed_path(*s, {kFileRunLog, RunFolder::working, RunFileUse::written, ""}),
              "runerr.out");
    // A writer finds its file in the register by name and use; the learned
    // table is both read from the input folder and written into the output.
    EXPECT_EQ(fixed_path(*s, fixed_file(kFileLearnedTable, RunFileUse::written)),
              output_path(*s, kFileLearnedTable));
    EXPECT_EQ(fixed_path(*s, fixed_file(kFileLearnedTable, RunFileUse::read)),
              input_path(*s, kFileLearnedTable));
    EXPECT_EQ(fixed_path(*s, fixed_file(kFileCheckpoint, RunFileUse::written)), kFileCheckpoint);
    EXPECT_THROW(fixed_file("unlisted.out", RunFileUse::written), std::logic_error);
    EXPECT_THROW(fixed_file(kFileCheckpoint, RunFileUse::read), std::logic_error);
}

// The text of a source file without its comments: the register is complete
// only if no code names a file of its own.
std::string code_of(const std::string& text) {
    std::string out;
    bool        quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
            out += c;
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
            out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

// Every file name quoted in the code of core/ (a run's file: ".dat", ".vlm",
// ".fac", ".trg", ".out", ".txt" or ".U10", also under a folder such as
// "interact\\") is taken from the register, so that the check of the report
// names before a run compares the reports with every file the run touches.
TEST(RunFiles, EveryFileNameOfTheCodeIsInTheRegister) {
    const fs::path   core = fs::path(VELM_SOURCE_DIR) / "core";
    const fs::path   home = core / "base" / "run_files.h";
    const std::regex quoted(
        R"re("((?:[A-Za-z0-9_]+\\\\)?[A-Za-z0-9_.-]+\.(?:dat|vlm|fac|trg|out|txt|U10))")re");
    std::set<std::string> registered;
    for (const FixedFile& f : kFixedFiles) registered.insert(f.name);
    EXPECT_GE(registered.size(), 55u);
    std::string outside;
    for (const auto& f : fs::recursive_directory_iterator(core)) {
        const fs::path& p = f.path();
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        if (p == home || p.parent_path().filename() == "not_run") continue;
        const std::string code = code_of(support::slurp(p));
        for (std::sregex_iterator m(code.begin(), code.end(), quoted), end; m != end; ++m)
            outside += "\n  " + fs::relative(p, core).string() + ": " + (*m)[1].str();
    }
    EXPECT_TRUE(outside.empty()) << "file names outside core/base/run_files.h:" << outside;
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
