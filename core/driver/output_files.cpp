// The reports a master file names: before anything is written, every report
// is compared as a file with every other one and with every file the run
// reads, looked at for a link or an input it would replace and for another
// run that holds it, and the folder it goes to is tried; then the summary
// output (slot 10) and slots 11 to 19 and 25 are opened on the units of
// their slots, and every other named report is created for its writer to
// fill.
#include "core/driver/driver.h"

#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/run_files.h"
#include "core/io/writers.h"
#include "core/platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm {

namespace {

constexpr int kSummarySlot = 10;
constexpr int kListedSlots = 29; // the banner lists slots 1..29
// The banner's release line: release and release date in 44 characters.
constexpr char kReleaseLine[] = "  VELMORANTIS Release 3.3.58 of 10 Dec 2026 ";
static_assert(sizeof kReleaseLine - 1 == 44);

constexpr int kErrSameFile = 110014;   // two reports named into one file
constexpr int kErrOverInput = 110015;  // a report named over a file the run reads
constexpr int kErrNotWritten = 110016; // a report whose file or folder cannot take it
constexpr int kErrLink = 110018;       // a report named over a symbolic link
constexpr int kErrHardLink = 110019;   // a report named over a file with other names
constexpr int kErrNotAReport = 110020; // a report named over a file that is none of the reports

// How the reports of the program begin, blanks around them aside: the
// headings of those that have a fixed one. The listings begin with the
// master file's title, the other reports with a record of numbers or with
// nothing.
constexpr std::string_view kReportHeadings[] = {
    "=== VELMORANTIS FORMATTED OUTPUT FILE ===", // the summary output
    "Individual vehicle departures",             // the departure listing
    "Individual Vehicle Paths",                  // the path store
    "Plume dispersion input profile",            // the plume output
};

// The slots whose files the run writes: 10 to 19 and 24 to 31.
bool output_slot(int k) {
    return (k >= kSummarySlot && k <= 19) || (k >= 24 && k <= kMasterSlots);
}

// The output slots opened on the unit of their own number.
bool unit_slot(int k) {
    return (k >= kSummarySlot && k <= 19) || k == kTurnSlot;
}

bool listing_slot(int k) {
    return k == kFlowListSlot || k == kTreeListSlot || k == kTimingSlot;
}

// A file of the run as the checks see it.
struct RunFile {
    std::string path;  // the name it is opened under
    std::string label; // how the run log names it
    bool        fixed; // a fixed-name file of the program, not a slot of the master file
};

// Slot 10 writes "DEFAULT.U10" when it names no file.
std::string report_name(const Sim& s, int k) {
    const std::string& name = s.filenam.files(k);
    return k == kSummarySlot && slot_unused(name) ? std::string(kFileDefaultSummary) : name;
}

std::string slot_label(int k) {
    return "slot " + std::to_string(k);
}

std::string fixed_label(const FixedFile& f) {
    return "the " + std::string(f.what);
}

// Every report of the run: the named output slots, then the fixed-name files
// it writes.
std::vector<RunFile> reports(const Sim& s) {
    std::vector<RunFile> out;
    for (int k = 1; k <= kMasterSlots; ++k) {
        const std::string name = report_name(s, k);
        if (output_slot(k) && !slot_unused(name))
            out.push_back({output_path(s, name), slot_label(k), false});
    }
    for (const FixedFile& f : kFixedFiles)
        if (f.use == RunFileUse::written) out.push_back({fixed_path(s, f), fixed_label(f), true});
    return out;
}

// Every file the run reads: the master file, the named input slots (opened
// under the first 60 characters of their names), then the fixed-name files.
std::vector<RunFile> inputs(const Sim& s) {
    std::vector<RunFile> in;
    in.push_back({std::string(trim_right(s.master.mastfile)), "the master file", false});
    for (int k = 1; k <= kMasterSlots; ++k) {
        const std::string& name = s.filenam.files(k);
        if (output_slot(k) || slot_unused(name)) continue;
        in.push_back(
            {input_path(s, netin::first_chars(name, kOpenNameChars)), slot_label(k), false});
    }
    for (const FixedFile& f : kFixedFiles)
        if (f.use == RunFileUse::read) in.push_back({fixed_path(s, f), fixed_label(f), true});
    return in;
}

// The folder a file lies in ("." for the working folder).
std::string folder_of(const std::string& path) {
    const std::filesystem::path file(native_path(path));
    return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

// The first line of an existing file, without the blanks around it (at most
// a few hundred characters are looked at); none when the file cannot be read.
// (Not through a unit: the master file is still open on the input unit.)
std::optional<std::string> first_line(const Sim& s, const std::string& path) {
    constexpr std::size_t kLooked = 400;
    if (!s.units.exists(path)) return std::nullopt; // a regular file on disk, never a pipe
    std::string line;
    if (s.units.memory_files()) {
        line = s.units.file_text(path);
        line = line.substr(0, std::min(line.find('\n'), kLooked));
    } else {
        std::ifstream in(native_path(path), std::ios::binary);
        for (char c; line.size() < kLooked && in.get(c) && c != '\n';) line += c;
    }
    const std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    return line.substr(b, line.find_last_not_of(" \t\r") - b + 1);
}

// Whether an existing file may be replaced by a report. In a folder of its
// own a report replaces what an earlier run left. In the input folder (a
// master file naming one folder for both, or with a slot line too many or
// too few, whose folder lines have slid onto each other) it replaces only an
// empty file or one the program wrote: a report's heading, the master
// file's title (the listings begin with it), or a record of numbers. What
// else stands there (an input under the name a slid slot gave the report)
// is left as it is.
bool replaceable_by_a_report(const Sim& s, const std::string& path) {
    if (!same_file(folder_of(path), folder_of(input_path(s, "any")))) return true;
    const std::optional<std::string> first = first_line(s, path);
    if (!first || first->empty()) return true; // nothing there, or nothing in it
    for (const std::string_view heading : kReportHeadings)
        if (first->starts_with(heading)) return true;
    if (*first == trim_right(s.filenam.mastitle)) return true;
    return first->find_first_not_of("0123456789+-.eEdD ,\t") == std::string::npos;
}

void clash(Sim& s, int code, const std::string& text) {
    master_check_error(s, code);
    wfree(s.units, kUnitRunLog, text);
}

// A report named over a file of the exchange folder that the run starts,
// reads or writes under a numbered name of its own (a management program, a
// controller state file, a detector exchange report): refused as a report
// over an input or over another report is. The number of such matches.
int over_exchange_file(Sim& s, const RunFile& o) {
    const std::filesystem::path p(native_path(o.path));
    const auto                  kind = exchange_file(p.filename().string());
    if (!kind || !same_file(p.parent_path().string(), kExchangeFolder)) return 0;
    if (kind->use == RunFileUse::read)
        clash(s, kErrOverInput,
              " The report of " + o.label + " is the file " + o.path + ", " + kind->what +
                  " of the external control: it would be overwritten");
    else
        clash(s, kErrSameFile,
              " The report of " + o.label + " is the file " + o.path + ", " + kind->what +
                  " that the run writes: one would overwrite the other");
    return 1;
}

// Writes the reason a report will not be written and counts it.
void not_written(Sim& s, const RunFile& r, const std::string& why) {
    wfree(s.units, kUnitConsole,
          "[WARNING] Report not written: " + r.path + " (" + r.label + ") - " + why);
    output_not_written(s, r.path, r.label + ": " + why);
}

// Slot k's file `name` that cannot be created (a folder that does not exist,
// say): named and counted as a report not written; the run goes on without
// it (its slot stays unused).
void cannot_open(Sim& s, int k, const std::string& name) {
    wfree(s.units, kUnitRunLog, "   ");
    s.units.line(kUnitRunLog,
                 "  -File:" + fmt_i(k, 4) + fmt_a(s.filenam.files(k), 200) + " Cannot be opened");
    output_not_written(s, name);
}

// Opens slot k on unit k.
void open_slot(Sim& s, int k) {
    const std::string name = output_path(s, s.filenam.files(k));
    if (s.units.open_write(k, name))
        s.pathnam.filuse[static_cast<std::size_t>(k)] = 1;
    else
        cannot_open(s, k, name);
}

// Creates (or empties) the file of a report whose writer opens it later, or
// that this run has nothing to write into: what the folder holds under its
// name is then this run's.
void create_report(Sim& s, int k) {
    const std::string name = output_path(s, s.filenam.files(k));
    if (s.units.open_write(kUnitInput, name))
        s.units.close(kUnitInput);
    else
        output_not_written(s, name);
}

} // namespace

int check_report_names(Sim& s) {
    const std::vector<RunFile> out = reports(s);
    const std::vector<RunFile> in = inputs(s);
    int                        found = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (std::size_t j = i + 1; j < out.size(); ++j) {
            if (out[i].fixed && out[j].fixed) continue; // the program's own files never meet
            if (!same_file(out[i].path, out[j].path)) continue;
            clash(s, kErrSameFile,
                  " The reports of " + out[i].label + " and " + out[j].label +
                      " are the same file " + out[j].path + ": one would overwrite the other");
            ++found;
        }
    }
    for (const RunFile& o : out) {
        for (const RunFile& r : in) {
            // The learned tables are read and written under the same names
            // on purpose: the program's own files are never compared.
            if (o.fixed && r.fixed) continue;
            if (!same_file(o.path, r.path)) continue;
            clash(s, kErrOverInput,
                  " The report of " + o.label + " is the file " + o.path +
                      ", which the run reads as " + r.label + ": it would be overwritten");
            ++found;
        }
    }
    for (const RunFile& o : out) {
        if (o.fixed) continue;
        if (replaceable_by_a_report(s, o.path)) continue;
        clash(s, kErrNotAReport,
              " The report of " + o.label + " is the file " + o.path +
                  ", which is none of this program's reports (it begins \"" +
                  first_line(s, o.path).value_or("") +
                  "\"): it would be overwritten. Is a slot line of the master file missing or "
                  "given twice?");
        ++found;
    }
    for (const RunFile& o : out) {
        if (!o.fixed) found += over_exchange_file(s, o);
        // A link to a file would take the report to whatever file it leads
        // to, outside the run's folders or onto a file the run reads (a link
        // to a device or a pipe is written through, as the user set it up).
        const std::string to = s.units.link_to_file(o.path);
        if (!to.empty()) {
            clash(s, kErrLink,
                  " The report of " + o.label + " is the file " + o.path + ", a symbolic link to " +
                      to + ": no report is written through a link");
            ++found;
        } else if (const int names = s.units.names_of_file(o.path); names > 1) {
            // Written in place, the file would change under each of its
            // other names too, wherever they are.
            clash(s, kErrHardLink,
                  " The report of " + o.label + " is the file " + o.path + ", which has " +
                      std::to_string(names - 1) +
                      " other name(s) (hard links): no report is written through a link");
            ++found;
        }
    }
    return found;
}

bool claim_report_files(Sim& s) {
    namespace fs = std::filesystem;
    // The run's own output folder is claimed by claim_output_folder.
    const std::string own = folder_of(output_path(s, "any"));
    for (const RunFile& r : reports(s)) {
        // The program's own reports lie in this run's folders, and a slot
        // named over this run's log is refused as two reports in one file.
        if (r.fixed || same_file(r.path, kFileRunLog)) continue;
        const fs::path    file(native_path(r.path));
        const std::string folder = folder_of(r.path);
        const std::string report = "the report of " + r.label + ", " + r.path + ",";
        std::string       why;
        if (!same_file(folder, own) && s.units.held_elsewhere(folder)) {
            why = report + " lies in the output folder of another run" + held_by(s, folder);
        } else if (s.units.held_elsewhere(r.path)) {
            why = report + " is a file another run holds" + held_by(s, r.path);
        } else {
            // Another run's logs in its working folder, which that run holds
            // by its run log.
            const std::string log = (fs::path(folder) / kFileRunLog).string();
            for (const FixedFile& f : kFixedFiles) {
                if (f.folder != RunFolder::working || f.use != RunFileUse::written ||
                    file.filename() != fs::path(native_path(f.name)))
                    continue;
                if (!same_file(log, kFileRunLog) && s.units.held_elsewhere(log))
                    why = report + " is the " + f.what + " of another run" + held_by(s, log);
                break;
            }
        }
        if (why.empty()) continue;
        refuse_busy(s, why, "Name a file of this run's own for the report");
        return false;
    }
    return true;
}

int check_report_folders(Sim& s) {
    int found = 0;
    for (const RunFile& r : reports(s)) {
        // The fixed-name reports but the list of vehicles en route are
        // written only by the features that need them; each says so when
        // it cannot be created.
        if (r.fixed && r.path != output_path(s, kFileEnRoute)) continue;
        const std::string why = s.units.write_obstacle(r.path);
        if (why.empty()) continue;
        if (found == 0)
            wfree(s.units, kUnitRunLog, " Error", kErrNotWritten,
                  " - reports that will not be written, whatever the run does:");
        not_written(s, r, why);
        ++found;
    }
    return found;
}

void filename(Sim& s) {
    Units& u = s.units;
    auto&  files = s.filenam.files;
    auto&  filuse = s.pathnam.filuse;
    for (int k = kSummarySlot; k <= 19; ++k) filuse[static_cast<std::size_t>(k)] = 0;

    files(kSummarySlot) = report_name(s, kSummarySlot);
    const std::string summary = output_path(s, files(kSummarySlot));
    if (u.open_write(kUnitSummary, summary)) {
        filuse[kSummarySlot] = 1;
    } else {
        // Nowhere else: no file is written where the master file did not
        // name one. The readers' echoes and the reports that need the
        // summary output are not kept.
        cannot_open(s, kSummarySlot, summary);
        u.open_discard(kUnitSummary);
    }

    u.line(kUnitSummary, "  === VELMORANTIS FORMATTED OUTPUT FILE ===   ");
    u.line(kUnitSummary, fmt_a(kReleaseLine, 44));
    u.line(kUnitSummary, "  ");
    u.line(kUnitSummary, "       Master File: " + fmt_a(s.filenam.mastitle, kTitleLineChars));
    u.line(kUnitSummary, "  ");
    u.line(kUnitSummary, " 0. Input and Output Data File Names:");
    for (int j = 1; j <= kListedSlots; ++j)
        u.line(kUnitSummary, "     - File: " + fmt_i(j, 2) + " is: " + fmt_a(files(j), 200));
    u.line(kUnitSummary, "");

    for (int k = kSummarySlot + 1; k <= kMasterSlots; ++k) {
        if (!output_slot(k) || slot_unused(files(k))) continue;
        // The periodic listings are written only with an output period;
        // without one their files are created empty.
        if (unit_slot(k) && !(listing_slot(k) && s.trees.pd_ot2 == 0))
            open_slot(s, k);
        else
            create_report(s, k);
    }
}

} // namespace velm
