#include "core/driver/errchk.h"

#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"

#include <string>

namespace velm {

namespace {
constexpr int kPerLine = 10; // switch values per run-log line
constexpr int kValueWidth = 5;
constexpr int kLineIndent = 10;
constexpr int kErrSwitchFile = 111310; // the file cannot be read whole

// Reads the title and the 50 values; false at the first fault (no title, a
// value that is not a whole number, or an end before the 50th value).
bool read_switches(Sim& s, FreeReader& rd, netin::OptionalStop& at) {
    std::string title;
    if (!rd.text_line(title)) return false;
    wfree(s.units, kUnitRunLog, "     - Error check file:", fmt_a(title, kShortTitleChars));
    rd.start_record();
    for (int k = 1; k <= kErrSwitches; ++k)
        if (at.failed(rd, rd.next(s.errflg.errchk[k]))) return false;
    return true;
}
} // namespace

void rderrchk(Sim& s) {
    auto& errchk = s.errflg.errchk;
    for (int& v : errchk) v = 0;

    Units& u = s.units;
    wfree(u, kUnitRunLog, "        ");
    section_heading(u, kUnitRunLog, " 11. Error check flag settings      ");

    netin::OptionalFile f(input_path(s, kFileErrorSwitches), kFileErrorSwitches, kErrSwitchFile);
    f.absent = {"     - No error check values set ", kUnitRunLog};
    const auto r = netin::read_optional(
        s, f, [&s](FreeReader& rd, netin::OptionalStop& at) { return read_switches(s, rd, at); },
        [&errchk] {
            for (int& v : errchk) v = 0;
        });
    if (r != netin::OptionalRead::complete) return;
    for (int first = 1; first <= kErrSwitches; first += kPerLine) {
        std::string line = blanks(kLineIndent);
        for (int k = first; k < first + kPerLine; ++k) line += fmt_i(errchk[k], kValueWidth);
        u.line(kUnitRunLog, line);
    }
    wfree(u, kUnitRunLog, "     - Read in error check values");
}

} // namespace velm
