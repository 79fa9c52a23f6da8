#pragma once
// A file whose header gives the number of its records holds that many and no
// more. A record written beyond the count would be dropped without a word
// while the run reports success, so every reader of a counted file, once it
// has read its last counted record, looks at the rest of the file: a line
// that holds anything but blanks, tabs and commas is a record beyond the
// count, and a fatal error that names the file, the count and that line.
#include "core/base/input_support.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/sim.h"

#include <optional>
#include <string>
#include <string_view>

namespace velm::netin {

// The first line after the last counted record that holds a value.
struct ExtraRecord {
    int         line = 0; // its line in the file
    std::string text;     // its first characters, without leading blanks
};

inline constexpr std::size_t kExtraRecordChars = 60; // of an extra record, in its error line

// The first line after the record read last that holds more than blanks,
// tabs and commas; nothing when only blank lines follow. The rest of the
// last record's own line is not looked at: it may hold a name or a note.
inline std::optional<ExtraRecord> record_beyond_count(FreeReader& in) {
    std::string text;
    while (in.text_line(text)) {
        const std::size_t at = text.find_first_not_of(" \t,");
        if (at != std::string::npos)
            return ExtraRecord{in.line(),
                               first_chars(std::string_view(text).substr(at), kExtraRecordChars)};
    }
    return std::nullopt;
}

// The detail line of the error, a text item of a free-format line: "File
// <name> holds more records than its count of <n>: the first extra at line
// <l> reads <text>". A count that is not one number ("1 signal in each of 2
// plans") is given as its text.
inline std::string beyond_count_text(std::string_view file, std::string_view count,
                                     const ExtraRecord& extra) {
    return "File " + std::string(file) + " holds more records than its count of " +
           std::string(count) + ": the first extra at line " + std::to_string(extra.line) +
           " reads " + extra.text;
}
inline std::string beyond_count_text(std::string_view file, int count, const ExtraRecord& extra) {
    return beyond_count_text(file, std::to_string(count), extra);
}

// The error of a file that names no master slot: " FATAL ERROR", the code
// line " <file> Error <code>" and the detail line in the run log, one fatal
// error counted (the run ends after the input phase).
inline void refuse_beyond_count(Sim& s, std::string_view file, int code, std::string_view count,
                                const ExtraRecord& extra) {
    wfree(s.units, kUnitRunLog, " FATAL ERROR");
    wfree(s.units, kUnitRunLog, " " + std::string(file) + " Error", code);
    wfree(s.units, kUnitRunLog, beyond_count_text(file, count, extra));
    ++s.errcount.errt1;
    ++s.errcount.numerr;
}
inline void refuse_beyond_count(Sim& s, std::string_view file, int code, int count,
                                const ExtraRecord& extra) {
    refuse_beyond_count(s, file, code, std::to_string(count), extra);
}

// The run-log line of a counted file that ends before its count: " The
// header counts 36 signals; the file ends after 34 of them", and `where`
// after it when given (" (plan 2)").
inline void ends_before_count(Sim& s, int count, int found, std::string_view what,
                              std::string_view where = {}) {
    wfree(s.units, kUnitRunLog, " The header counts", count, " " + std::string(what) + ";",
          " the file ends after", found, " of them" + std::string(where));
}

// What an overrun of the free-format reader is, as an error line says it: a
// line holding more numbers than its record takes ("line 2 holds more numbers
// than its record takes (4 values): 1 1 1 1 1 is not read"), or a record that
// ran short on its own line and took values from the next ("the record that
// starts at line 9 holds 13 of its 14 values there and ends on
// line 10, where 15 4 ... is not read").
inline std::string overrun_text(const Overrun& o) {
    const std::string unread = first_chars(o.unread, kExtraRecordChars);
    if (o.start_line == o.line)
        return "line " + std::to_string(o.line) + " holds more numbers than its record takes (" +
               std::to_string(o.values) + " values): " + unread + " is not read";
    return "the record that starts at line " + std::to_string(o.start_line) + " holds " +
           std::to_string(o.first_values) + " of its " + std::to_string(o.values) +
           " values there and ends on line " + std::to_string(o.line) + ", where " + unread +
           " is not read";
}

} // namespace velm::netin
