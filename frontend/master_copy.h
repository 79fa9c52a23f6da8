#pragma once
// The master-file copy: the core always reads "Default_Master_File.master" from
// the working directory, so before each run the chosen master file is copied
// there with its input- and output-directory lines prefixed by the chosen
// file's folder, so that the run finds its files next to the master file.
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velm::gui {

inline constexpr const char* kDefaultMasterFile = "Default_Master_File.master";

// Where the two directory lines are (physical line numbers from 1), found by
// reading the records the way the core reads them: the run parameters and the
// route-choice lines are free-format records that may continue over lines.
struct DirectoryLines {
    bool found = false; // false: the head of the file cannot be read as a master file
    int  eqtr = 0;      // format code of the run parameters
    int  input = 0;
    int  output = 0;
};
DirectoryLines find_directory_lines(std::string_view master_text);

// The line with "*" written before its line end ("\n" or "\r\n"), or at its
// end when it has none: the core reads a directory up to its first "*".
std::string insert_star_in_string(std::string_view line);

enum class CopyStatus { ok, cannot_write, cannot_read, inputs_left_behind };

struct CopyResult {
    CopyStatus     status = CopyStatus::ok;
    DirectoryLines dirs;
    // inputs_left_behind: the inputs missing from the working folder.
    std::vector<std::string> left_behind;
    // cannot_read: why the master file cannot be read, where that is known.
    std::string why;
};

// Writes the copy named copy_name (replaced) from the master file. The source
// is read whole before the copy is opened, so choosing the copy itself loses
// nothing; when the source cannot be read the copy is left empty, so a stale
// copy is never run by mistake. Lines of any length are copied whole.
CopyResult create_master_file_from_file(const std::string& master, std::ostream& console,
                                        const std::string& copy_name = kDefaultMasterFile);

// The inputs a run reads from its working folder rather than from its input
// folder (the crash rates, the external controllers' folder "interact", ...)
// that lie beside the master file but are missing from the working folder
// `working`: a run started there would go without them, or fail. Names as
// the run knows them, in a fixed order; none when the two folders are one.
std::vector<std::string> inputs_left_behind(const std::string&           master,
                                            const std::filesystem::path& working);

// A run of the master file prepared in the working folder: refused, with
// nothing written, when inputs_left_behind names any; else the copy written.
CopyResult prepare_run(const std::string& master, std::ostream& console);

// The user-facing title and explanation of a run that could not be prepared
// (empty for ok).
std::string copy_failure_title(CopyStatus status);
std::string copy_failure_text(const CopyResult& result, const std::string& master,
                              const std::string& copy_name = kDefaultMasterFile);

} // namespace velm::gui
