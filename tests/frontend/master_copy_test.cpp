#include "frontend/master_copy.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace velm::gui {
namespace {
namespace VELM_UNITY_ID {

constexpr int kRequiredSlots = 19;

// A master file: title, run parameters, the route-choice lines, the two
// directories and the 19 required slot names.
std::vector<std::string> master_lines(const std::string&              parameters,
                                      const std::vector<std::string>& route_choice) {
    std::vector<std::string> lines{"Corridor test run", parameters};
    lines.insert(lines.end(), route_choice.begin(), route_choice.end());
    lines.push_back("input\\*");
    lines.push_back("output\\*");
    for (int k = 1; k <= kRequiredSlots; ++k) lines.push_back("slot" + std::to_string(k) + ".dat");
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const auto& l : lines) text += l + end;
    return text;
}

const std::vector<std::string> kIntervals = {"300 -600 0 900 60", "0.0 0.1 0 0 0"};
const std::vector<std::string> kFullSettings = {"2 2 2 2 2", "300 300 300 300 300", "0 0 0 0 0",
                                                "1 1 1 1 1", "20 20 20 20 20",      "2 2 2 2 2",
                                                "1 1 1 1 1", "0.0 0.0 0.0 0.0 0.0"};

TEST(MasterCopy, DirectoryLinesArePrefixedWhereTheCoreReadsThem) {
    struct Case {
        const char*              what;
        std::string              parameters;
        std::vector<std::string> route_choice;
        int                      eqtr;
        int                      input_line; // 0: nothing is prefixed
    };
    const Case cases[] = {
        {"format 1", "600.123 0 0 1 0", {}, 1, 3},
        {"format 2", "600 0 0 2 0", kIntervals, 2, 5},
        {"format 3", "600 0 0 3 0", kFullSettings, 3, 11},
        // Codes other than 2 and 3 read no route-choice lines, so the directories
        // follow the run parameters at once, and the core reads them there.
        {"format 7", "600 0 0 7 0", {}, 7, 3},
        {"format from a real", "600 0 0 1.9999 0", kIntervals, 2, 5},
        // The run parameters continue on the next line when line 2 holds fewer
        // than five values, which moves the directories down by one line.
        {"parameters over two lines", "600 0 0", {"1 0"}, 1, 4},
        {"comma separated", "600,0,0,2,0", kIntervals, 2, 5},
        // Line 2 with three values and a directory after it cannot be read as a
        // master file at all: the copy is left as it is and the core reports it.
        {"unreadable parameters", "600 0 0", {}, 0, 0},
        {"route-choice line of reals where integers are read",
         "600 0 0 2 0",
         {"300.5 600 0 900 60", "0 0 0 0 0"},
         2,
         0},
    };
    for (const auto& c : cases) {
        support::TempDir   dir(true);
        const auto         lines = master_lines(c.parameters, c.route_choice);
        const std::string  master = dir.write("runs/corridor.master", joined(lines));
        std::ostringstream console;
        const CopyResult   result = create_master_file_from_file(master, console);
        const std::string  folder = (dir.path() / "runs").string();
        ASSERT_EQ(result.status, CopyStatus::ok) << c.what;
        EXPECT_EQ(result.dirs.found, c.input_line > 0) << c.what;
        if (c.input_line > 0) {
            EXPECT_EQ(result.dirs.eqtr, c.eqtr) << c.what;
            EXPECT_EQ(result.dirs.input, c.input_line) << c.what;
            EXPECT_EQ(result.dirs.output, c.input_line + 1) << c.what;
        }
        std::vector<std::string> expected = lines;
        if (c.input_line > 0)
            for (int k : {c.input_line, c.input_line + 1})
                expected[static_cast<std::size_t>(k - 1)] =
                    folder + "\\" + expected[static_cast<std::size_t>(k - 1)] + "*";
        EXPECT_EQ(support::slurp(kDefaultMasterFile), joined(expected)) << c.what;
        EXPECT_NE(console.str().find("Folder Path = " + folder + "\n"), std::string::npos);
    }
}

TEST(MasterCopy, FolderWithBackslashesAndADirectoryWithoutStar) {
    support::TempDir dir(true);
    auto             lines = master_lines("600 0 0 3 0", kFullSettings);
    lines[10] = "in\\"; // line 11
    dir.write("a/b/run.master", joined(lines));
    const std::string  master = dir.path().string() + "\\a\\b\\run.master";
    std::ostringstream console;
    ASSERT_EQ(create_master_file_from_file(master, console).status, CopyStatus::ok);
    const std::string copy = support::slurp(kDefaultMasterFile);
    EXPECT_NE(copy.find("\n" + dir.path().string() + "\\a\\b\\in\\*\n"), std::string::npos);
    EXPECT_EQ(console.str().find("tok = "), std::string::npos) << "no field of line 2 is echoed";
}

TEST(MasterCopy, LineEndsAndLongLinesAreKept) {
    support::TempDir  dir(true);
    auto              lines = master_lines("600 0 0 1 0", {});
    const std::string long_name(3000, 'x');
    lines.push_back(long_name);
    const std::string  master = dir.write("m.master", joined(lines, "\r\n"));
    std::ostringstream console;
    ASSERT_EQ(create_master_file_from_file(master, console).status, CopyStatus::ok);
    const std::string copy = support::slurp(kDefaultMasterFile);
    EXPECT_NE(copy.find("\r\n" + dir.path().string() + "\\input\\**\r\n"), std::string::npos);
    EXPECT_NE(copy.find("\r\n" + long_name + "\r\n"), std::string::npos);
    EXPECT_EQ(copy.size(), joined(lines, "\r\n").size() + 2 * (dir.path().string().size() + 2));
}

TEST(MasterCopy, ChoosingTheCopyItselfLosesNothing) {
    support::TempDir dir(true);
    const auto       lines = master_lines("600 0 0 1 0", {});
    dir.write(kDefaultMasterFile, joined(lines));
    std::ostringstream console;
    ASSERT_EQ(create_master_file_from_file(kDefaultMasterFile, console).status, CopyStatus::ok);
    auto expected = lines;
    expected[2] = ".\\input\\**";
    expected[3] = ".\\output\\**";
    EXPECT_EQ(support::slurp(kDefaultMasterFile), joined(expected));
}

TEST(MasterCopy, FailuresAreReportedAndNeverLeaveAStaleCopy) {
    support::TempDir dir(true);
    dir.write(kDefaultMasterFile, "an older run\n");
    std::ostringstream console;
    const CopyResult   unread = create_master_file_from_file(dir.file("missing.master"), console);
    EXPECT_EQ(unread.status, CopyStatus::cannot_read);
    EXPECT_EQ(support::slurp(kDefaultMasterFile), "");
    EXPECT_NE(console.str().find("Could Not Open Read File for Reading (it does not exist)\n"),
              std::string::npos);
    EXPECT_NE(copy_failure_text(unread, "missing.master").find("missing.master"),
              std::string::npos);

    // A named pipe is looked at, never opened: opened, it would hold the
    // window until something writes into it.
    const std::string pipe = dir.file("pipe.master");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::ostringstream console_pipe;
    const CopyResult   piped = create_master_file_from_file(pipe, console_pipe);
    EXPECT_EQ(piped.status, CopyStatus::cannot_read);
    EXPECT_NE(copy_failure_text(piped, "pipe.master").find("it is not a regular file"),
              std::string::npos)
        << copy_failure_text(piped, "pipe.master");

    const std::string  master = dir.write("m.master", joined(master_lines("600 0 0 1 0", {})));
    std::ostringstream console2;
    const CopyResult   unwritten =
        create_master_file_from_file(master, console2, dir.file("no/such/dir/copy.master"));
    EXPECT_EQ(unwritten.status, CopyStatus::cannot_write);
    EXPECT_NE(console2.str().find("Could Not Open Write File for Writing\n"), std::string::npos);
}

// A run reads some inputs from its working folder: a master file beside
// which such inputs lie is not prepared from a working folder that lacks them
// (nothing is written, and the refusal names them and the folder to start
// in); from its own folder, or one that holds them too, it is.
TEST(MasterCopy, ARunThatWouldGoWithoutItsWorkingFolderInputsIsNotPrepared) {
    namespace fs = std::filesystem;
    support::TempDir dir(true);
    dir.write("net/net.master", joined(master_lines("600 0 0 1 0", {})));
    dir.write("net/accirate.dat", "rates\n");
    dir.write("net/signals.dat", "1\n");
    dir.write("net/interact/sigtrig.trg", "0\n");
    dir.write("net/pause.vlm", "");       // a request made during a run, not an input
    dir.write("net/batch.vlm", "");       // the console's list
    dir.write("net/input/lanes.dat", ""); // read from the input folder
    const std::vector<std::string> all = {"accirate.dat", "signals.dat", "interact"};
    struct Case {
        const char*              what;
        std::vector<std::string> here; // what the working folder holds
        const char*              master;
        std::vector<std::string> left_behind;
    };
    const Case cases[] = {
        {"from the parent folder", {}, "net/net.master", all},
        {"a master named with backslashes", {}, "net\\net.master", all},
        {"some of them here", {"accirate.dat", "interact/"}, "net/net.master", {"signals.dat"}},
        {"all of them here", {"accirate.dat", "interact/", "signals.dat"}, "net/net.master", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* gone : {"accirate.dat", "signals.dat", "interact", kDefaultMasterFile})
            fs::remove_all(dir.path() / gone);
        for (const std::string& here : c.here)
            if (here.back() == '/')
                fs::create_directories(dir.path() / here);
            else
                dir.write(here, "");
        std::ostringstream console;
        const CopyResult   r = prepare_run(c.master, console);
        EXPECT_EQ(r.left_behind, c.left_behind);
        if (c.left_behind.empty()) {
            EXPECT_EQ(r.status, CopyStatus::ok);
            EXPECT_TRUE(fs::exists(dir.path() / kDefaultMasterFile));
            continue;
        }
        EXPECT_EQ(r.status, CopyStatus::inputs_left_behind);
        EXPECT_FALSE(fs::exists(dir.path() / kDefaultMasterFile)) << "a refused run wrote its copy";
        EXPECT_EQ(copy_failure_title(r.status), "Run Not Started");
        const std::string text = copy_failure_text(r, c.master);
        EXPECT_EQ(console.str(), text + "\n");
        for (const std::string& name : c.left_behind)
            EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_NE(text.find("Start velmsims in the master file's folder \"net\""),
                  std::string::npos)
            << text;
    }
    // From the master file's own folder nothing is left behind.
    fs::current_path(dir.path() / "net");
    std::ostringstream console;
    EXPECT_EQ(prepare_run("net.master", console).status, CopyStatus::ok);
    fs::current_path(dir.path());
}

TEST(MasterCopy, StarGoesBeforeTheLineEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"in\\", "in\\*"}, {"in\\\n", "in\\*\n"}, {"in\\*\r\n", "in\\**\r\n"}, {"", "*"}};
    for (const auto& [line, starred] : cases) EXPECT_EQ(insert_star_in_string(line), starred);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm::gui
