/*
 * Copies a chosen master file into the working folder under a fixed name, so that a run started
 * there finds its files beside the master file. find_directory_lines walks the head of the text
 * with a FreeReader to learn which physical lines hold the input and output directories: the
 * title, the run-parameter record, then as many route-choice records as the format code asks for.
 * create_master_file_from_file copies the text byte for byte and rewrites only those two lines.
 * prepare_run first refuses, writing nothing, when inputs_left_behind finds working-folder inputs
 * that exist only beside the master file. copy_failure_title and copy_failure_text turn the
 * resulting CopyResult into the user's message.
 */
#include "frontend/master_copy.h"

#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/platform/platform.h"
#include "frontend/batch_list.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <vector>

namespace velm::gui {

namespace {

// Length of the integer and real buffers that every route-choice record is read into.
constexpr int kClassCount = 5; // route-choice records hold one value per vehicle class

// Route-choice records after the run parameters: whole-number records then one
// record of reals, by format code (other codes have none).
struct RouteChoiceLayout {
    int int_records;
    int real_records;
};
// Format code 2 gives one integer record and one real record, and code 3 gives seven integer
// records and one real record. Any other code, 0 or negative included, goes straight on to the
// directory lines.
RouteChoiceLayout route_choice_layout(int eqtr) {
    switch (eqtr) {
    case 2:
        return {1, 1};
    case 3:
        return {7, 1};
    default:
        return {0, 0};
    }
}

// Any result but ok counts as failure, which stops find_directory_lines with found still false.
bool read_record_of(FreeReader& r, std::span<int> v) {
    return r.record(v) == ReadResult::ok;
}
bool read_record_of(FreeReader& r, std::span<float> v) {
    return r.record(v) == ReadResult::ok;
}

// Splits a text into lines, each keeping its own line end.
std::vector<std::string_view> split_lines(std::string_view text) {
    // An empty text gives no lines, so an empty master file is copied as an empty file.
    std::vector<std::string_view> lines;
    std::size_t                   start = 0;
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        // For a last line with no line end, taking the final character as the end keeps the rest
        // whole and ends the loop. For "a\nb", the first pass gives "a\n" with start 2; then find
        // fails, nl becomes 2, and the pass gives "b".
        if (nl == std::string_view::npos) nl = text.size() - 1;
        lines.push_back(text.substr(start, nl - start + 1));
        start = nl + 1;
    }
    return lines;
}

// False, with the reason, for what is not a readable file: a named pipe, a
// device or a folder is looked at as the console run looks at its master
// file, never opened (a pipe would hold the window until something writes).
bool read_whole_file(const std::string& name, std::string& text, std::string& why) {
    // A non-empty text from read_obstacle is the reason the file is refused. A path with no
    // obstacle that does not exist gets its own reason.
    why = read_obstacle(name);
    if (why.empty() && !file_exists(name)) why = "it does not exist";
    if (!why.empty()) return false;
    std::ifstream in(native_path(name), std::ios::binary);
    // A file that exists but cannot be opened fails with an empty reason, so the console message
    // has no bracketed part.
    if (!in) return false;
    // Binary mode keeps "\r\n" line ends exactly, so the copy has the same line ends as the
    // source.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail, which is expected here; only bad marks a
    // failed read.
    return !in.bad();
}

} // namespace

DirectoryLines find_directory_lines(std::string_view master_text) {
    DirectoryLines     dirs;
    std::istringstream in{std::string(master_text)};
    FreeReader         r(in);
    std::string        text;
    // Every early return leaves found false; eqtr may already hold the code that was read.
    if (!r.text_line(text)) return dirs;
    double T = 0;
    float  rate1 = 0, rate2 = 0, code = 0, rate4 = 0;
    // The run-parameter record has five values, and only the fourth, the format code, is used.
    if (r.record(T, rate1, rate2, code, rate4) != ReadResult::ok) return dirs;
    // The code is stored as a real, so 0.001 is added before truncating: 2.9996 becomes 2.9997 and
    // truncates to 2, while 2.9995f plus 0.001 is above 3 and truncates to 3.
    if (!truncate_to_int(static_cast<double>(code) + 0.001, dirs.eqtr)) return dirs;
    const RouteChoiceLayout        layout = route_choice_layout(dirs.eqtr);
    std::array<int, kClassCount>   ints{};
    std::array<float, kClassCount> reals{};
    for (int k = 0; k < layout.int_records; ++k)
        if (!read_record_of(r, ints)) return dirs;
    for (int k = 0; k < layout.real_records; ++k)
        if (!read_record_of(r, reals)) return dirs;
    if (!r.text_line(text)) return dirs;
    // r.line() supplies the physical line number that is kept for the input directory. The next
    // text line is the output directory.
    dirs.input = r.line();
    if (!r.text_line(text)) return dirs;
    dirs.output = r.line();
    // Set only once both directory lines were reached.
    dirs.found = true;
    return dirs;
}

// "data\r\n" becomes "data*\r\n" and "data" becomes "data*". A lone "\r" also counts as the line
// end.
std::string insert_star_in_string(std::string_view line) {
    auto end = line.find_first_of("\r\n");
    if (end == std::string_view::npos) end = line.size();
    std::string out(line.substr(0, end));
    out.push_back('*');
    out.append(line.substr(end));
    return out;
}

CopyResult create_master_file_from_file(const std::string& master, std::ostream& console,
                                        const std::string& copy_name) {
    CopyResult        result;
    const std::string folder = folder_of(master);
    console << "Folder Path = " << folder << "\n";
    console << "File name = " << master << "\n";

    std::string   text;
    // The source is read before the output stream truncates copy_name, so a copy of the copy keeps
    // its contents.
    const bool    readable = read_whole_file(master, text, result.why);
    std::ofstream out(native_path(copy_name), std::ios::binary | std::ios::trunc);
    // A write failure is reported ahead of a read failure. When only the read fails, the copy is
    // left opened and empty.
    if (!out) {
        console << "Could Not Open Write File for Writing\n";
        result.status = CopyStatus::cannot_write;
        return result;
    }
    if (!readable) {
        console << "Could Not Open Read File for Reading"
                << (result.why.empty() ? "" : " (" + result.why + ")") << "\n";
        result.status = CopyStatus::cannot_read;
        return result;
    }

    // When the directory lines are not found, each line is copied unchanged.
    result.dirs = find_directory_lines(text);
    int number = 0;
    // number counts physical lines from 1, matching the numbering in dirs.
    for (std::string_view line : split_lines(text)) {
        ++number;
        // With folder "proj" and line "in\r\n", the copy holds "proj\in*\r\n".
        if (result.dirs.found && (number == result.dirs.input || number == result.dirs.output))
            out << folder << '\\' << insert_star_in_string(line);
        else
            out << line;
    }
    // Closing flushes the stream. A failed flush or an earlier failed write is reported as
    // cannot_write, even though dirs is already filled.
    out.close();
    if (!out) {
        console << "Could Not Open Write File for Writing\n";
        result.status = CopyStatus::cannot_write;
    }
    return result;
}

std::vector<std::string> inputs_left_behind(const std::string&           master,
                                            const std::filesystem::path& working) {
    namespace fs = std::filesystem;
    // The files and folders a run looks for in its working folder: the
    // fixed-name inputs kept there (not the console's batch list, nor the
    // pause request a user makes during a run) and the folder the external
    // controllers exchange their files in, which holds the rest.
    const std::string_view   trigger = kFileSignalTrigger; // "interact\sigtrig.trg"
    std::vector<std::string> names;
    // Keeps working-folder reads whose names have no backslash, each added once, in table order.
    for (const FixedFile& f : kFixedFiles) {
        const std::string_view name = f.name;
        if (f.folder == RunFolder::working && f.use == RunFileUse::read &&
            name.find('\\') == std::string_view::npos && name != kFileBatchList &&
            name != kFilePauseRequest && std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    }
    // The first path part of the trigger names the controllers' folder, which is checked as a
    // whole.
    names.emplace_back(trigger.substr(0, trigger.find('\\')));

    const fs::path           beside = native_path(folder_of(master));
    std::vector<std::string> left;
    // A failed check yields false into ec. A name whose check beside the master file fails is
    // therefore not listed, while one whose check in working fails is listed.
    std::error_code          ec;
    for (const std::string& name : names) {
        const fs::path rel = native_path(name);
        // When working is the master's folder, each name found beside it is also found in working,
        // so the list stays empty.
        if (fs::exists(beside / rel, ec) && !fs::exists(working / rel, ec)) left.push_back(name);
    }
    return left;
}

CopyResult prepare_run(const std::string& master, std::ostream& console) {
    CopyResult result;
    // The current path is the folder the run reads its fixed-name inputs from.
    result.left_behind = inputs_left_behind(master, std::filesystem::current_path());
    // The copy is written under its default name only when nothing is left behind.
    if (result.left_behind.empty()) return create_master_file_from_file(master, console);
    result.status = CopyStatus::inputs_left_behind;
    console << copy_failure_text(result, master) << "\n";
    return result;
}

std::string copy_failure_title(CopyStatus status) {
    switch (status) {
    case CopyStatus::ok:
        // An empty title marks no failure.
        return {};
    case CopyStatus::cannot_read:
    case CopyStatus::cannot_write:
        // A read failure and a write failure share one title; the text tells them apart.
        return "Master File Copy Failed";
    case CopyStatus::inputs_left_behind:
        return "Run Not Started";
    }
    // Reached only for a value outside the named enumerators.
    return {};
}

std::string copy_failure_text(const CopyResult& result, const std::string& master,
                              const std::string& copy_name) {
    switch (result.status) {
    case CopyStatus::ok:
        return {};
    case CopyStatus::cannot_read:
        return "The master file \"" + master + "\" could not be read" +
               (result.why.empty() ? "" : ": " + result.why) + ".\nNo run was prepared.";
    case CopyStatus::cannot_write:
        return "The file \"" + copy_name +
               "\" could not be written in the working directory.\nNo run was prepared.";
    case CopyStatus::inputs_left_behind: {
        std::string names;
        // The names are joined with ", " in the order inputs_left_behind gave them.
        for (const std::string& n : result.left_behind) names += (names.empty() ? "" : ", ") + n;
        return "The run of \"" + master +
               "\" was not started: the folder velmsims was started in lacks what the run "
               "would read from there and finds beside the master file: " +
               names + ".\nStart velmsims in the master file's folder \"" + folder_of(master) +
               "\".";
    }
    }
    return {};
}

} // namespace velm::gui
