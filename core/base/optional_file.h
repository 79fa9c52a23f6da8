#pragma once
// What the optional input readers share. A reader is a record parser and the
// description of its file: read_optional opens the file on its unit,
// announces it, hands it to the parser, says whether it was read whole, and
// closes it. A file that exists and cannot be read whole (or cannot be read
// at all: a folder, a device, no read permission) is an error line naming the
// file and the line or the reason, counted among the optional-input errors,
// and none of its records stay: the reader's drop step restores its defaults, so
// the strategy the file switches on stays off. The required files have their
// counterpart in required_file.h.
#include "core/base/errors.h"
#include "core/base/input_support.h"
#include "core/base/record_count.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/sim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velm::netin {

// The usual opening of a section: a line of eight blanks, 45 dashes, the heading.
inline void open_section(Units& u, std::string_view heading) {
    wfree(u, kUnitSummary, "        ");
    section_heading(u, kUnitSummary, heading);
}

// The opening of a section that names the file it reads, in the input
// folder: the full name, which the section's reader opens.
inline std::string open_file_section(Sim& s, std::string_view heading, std::string_view file) {
    open_section(s.units, heading);
    std::string name = input_path(s, file);
    wfree(s.units, kUnitSummary, "     file: ", fmt_a(name, kFullNameChars));
    return name;
}

// Reads the title line that opens an optional file and echoes it to the
// summary output after `label`, cut to the short title width, preceded by the
// line `opened` when there is one; false when the title cannot be read.
inline bool read_echoed_title(Sim& s, FreeReader& in, std::string_view label,
                              std::string_view opened = {}) {
    std::string title;
    if (!in.text_line(title)) return false;
    if (!opened.empty()) wfree(s.units, kUnitSummary, opened);
    wfree(s.units, kUnitSummary, label, fmt_a(title, kShortTitleChars));
    return true;
}

// A line one step of the reading writes: its text on its unit, none when the
// text is empty.
struct Note {
    Note(std::string_view line = {}, int on_unit = kUnitSummary) : text(line), unit(on_unit) {}

    std::string_view text;
    int              unit;
};

// How one optional file is read and reported.
struct OptionalFile {
    OptionalFile(std::string file_path, std::string_view file_name, int error_code = 0)
        : path(std::move(file_path)), file(file_name), code(error_code) {}

    std::string      path; // what is opened
    std::string_view file; // the name its error lines give
    int              code; // the error code of a file not read whole
    int              unit = kUnitInput;
    Note             opened;   // the file is open
    Note             complete; // it was read whole
    Note             absent;   // there is none
    Note             broken;   // it was not read whole; `absent` when empty
    // A file that stands there and cannot be read (a folder, a device, no
    // read permission) ends the run, as a file whose faults all do.
    bool unreadable_ends_run = false;
    // A record's line may hold more values than the record takes; otherwise
    // such a line is the file's error (see FreeReader's overrun).
    bool values_after_records = false;
};

// Where a parser stopped short of the file's end: the line (0: the file
// ended after the last line read), and whether the parser has written and
// counted its own error line for it already.
struct OptionalStop {
    int  line = 0;
    bool reported = false;

    // True when the read that returned r failed; its line is kept.
    bool failed(const FreeReader& in, ReadResult r) {
        if (r == ReadResult::ok) return false;
        line = in.stopped_at(r);
        return true;
    }
};

enum class OptionalRead { absent, complete, stopped };

// A fault a parser reports in its own words: the run-log line, counted among
// the optional-input errors, and the read stops there. False, for the parser
// to return.
template <class... T> bool refuse_file(Sim& s, OptionalStop& at, const T&... line) {
    wfree(s.units, kUnitRunLog, line...);
    optional_input_error(s);
    at.reported = true;
    return false;
}

// After a parser's last counted record: true when only blank lines follow;
// otherwise the record beyond the count is refused (a fatal error, see
// record_count.h) and the stop is reported, so that none of the file is used.
inline bool records_end_at_count(Sim& s, FreeReader& in, OptionalStop& at, std::string_view file,
                                 int code, std::string_view count) {
    const auto extra = record_beyond_count(in);
    if (!extra) return true;
    refuse_beyond_count(s, file, code, count, *extra);
    at.line = extra->line;
    at.reported = true;
    return false;
}
inline bool records_end_at_count(Sim& s, FreeReader& in, OptionalStop& at, std::string_view file,
                                 int code, int count) {
    return records_end_at_count(s, in, at, file, code, std::to_string(count));
}

// The run-log line of an optional file that exists and cannot be read whole
// (it ends early, or holds a value that is not a number, at `line`), counted
// among the optional-input errors.
inline void file_not_read_whole(Sim& s, std::string_view file, int code, int line) {
    wfree(s.units, kUnitRunLog, " " + std::string(file) + " Error", code, "at line", line,
          " - the file ends early or holds a value that is not a number; none of its records"
          " is used");
    optional_input_error(s);
}

// The run-log line of a record that is refused (`why` names the value or the
// reference), counted among the optional-input errors; the rest of the file
// is read on.
inline void record_refused(Sim& s, std::string_view file, int code, int record, int line,
                           std::string_view why) {
    wfree(s.units, kUnitRunLog, " " + std::string(file) + " Error", code, "at record", record,
          "line", line, " - " + std::string(why) + "; the record is skipped");
    optional_input_error(s);
}

// A value as an error line names it: whole numbers without a point
// (2147483647, -5), others in the fewest digits that read back as the value,
// at the precision it was stored in (1e+30, 0.25).
inline std::string shown(double v) {
    char buf[40];
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    const bool single = static_cast<double>(static_cast<float>(v)) == v;
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        const double back = std::strtod(buf, nullptr);
        if (single ? static_cast<float>(back) == static_cast<float>(v) : back == v) break;
    }
    return buf;
}
inline std::string shown(int v) {
    return std::to_string(v);
}

// The range a stored value may take, so that the routines that use it stay
// finite and in range, and what an error line calls it.
struct Range {
    std::string_view what;
    double           lo, hi;
    std::string_view unit = {};

    // Empty when v lies within the range; else the reason it is refused.
    std::string refuses(double v) const {
        if (v >= lo && v <= hi) return {};
        std::string t = std::string(what) + " " + shown(v);
        if (!unit.empty()) t += " " + std::string(unit);
        return t + " is outside " + shown(lo) + ".." + shown(hi);
    }
};

inline void write_note(Units& u, const Note& n) {
    if (!n.text.empty()) wfree(u, n.unit, n.text);
}

// The run-log line of an optional file that stands where it is looked for
// and cannot be read (`why`), counted among the optional-input errors, or,
// for a file whose faults all end the run, as a fatal error that ends it.
inline void file_cannot_be_read(Sim& s, const OptionalFile& f, std::string_view why) {
    wfree(s.units, kUnitRunLog,
          " " + f.path + " cannot be read: " + std::string(why) +
              (f.unreadable_ends_run ? "" : "; none of it is used"));
    if (!f.unreadable_ends_run) {
        optional_input_error(s);
        return;
    }
    s.errcount.errt1 += 1;
    s.errcount.numerr += 1;
    fatal_error(s);
}

// Opens f.path on f.unit and calls parse(FreeReader&, OptionalStop&), which
// returns true when it read the file to its end. A file that stops short is
// reported (unless the parser did) and drop() takes back what it had stored.
template <class Parse, class Drop>
OptionalRead read_optional(Sim& s, const OptionalFile& f, Parse&& parse, Drop&& drop) {
    auto& u = s.units;
    if (!u.open_read(f.unit, f.path)) {
        const std::string why = u.read_obstacle(f.path);
        if (why.empty()) {
            write_note(u, f.absent);
            return OptionalRead::absent;
        }
        file_cannot_be_read(s, f, why);
        drop();
        write_note(u, f.broken.text.empty() ? f.absent : f.broken);
        return OptionalRead::stopped;
    }
    write_note(u, f.opened);
    FreeReader   in(u.in(f.unit));
    OptionalStop at;
    bool         whole = parse(in, at);
    // A line read out of step makes a file read to its end one not read
    // whole, where it went out of step; a file that failed later is told
    // where that began.
    const auto overrun = f.values_after_records ? std::nullopt : in.overrun(whole);
    if (overrun && whole) {
        whole = false;
        at.line = overrun->line;
        at.reported = true;
        wfree(u, kUnitRunLog, " " + std::string(f.file) + " Error", f.code, "at line",
              overrun->line, " - " + overrun_text(*overrun) + "; none of its records is used");
        // A file whose every fault ends the run ends it for this one too.
        if (f.unreadable_ends_run) {
            s.errcount.errt1 += 1;
            s.errcount.numerr += 1;
        } else {
            optional_input_error(s);
        }
    }
    u.close(f.unit);
    if (whole) {
        write_note(u, f.complete);
        return OptionalRead::complete;
    }
    if (!at.reported) file_not_read_whole(s, f.file, f.code, at.line > 0 ? at.line : in.line() + 1);
    if (overrun && overrun->line != at.line)
        wfree(u, kUnitRunLog, " " + std::string(f.file) + ": " + overrun_text(*overrun));
    drop();
    write_note(u, f.broken.text.empty() ? f.absent : f.broken);
    return OptionalRead::stopped;
}

// The same for a parser that stores nothing before it has read the whole file.
template <class Parse> OptionalRead read_optional(Sim& s, const OptionalFile& f, Parse&& parse) {
    return read_optional(s, f, std::forward<Parse>(parse), [] {});
}

} // namespace velm::netin
