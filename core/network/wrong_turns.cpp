// Two optional files that are read and echoed but drive no simulation step:
// the wrong-turn probabilities ("wrg_turn.dat") and the pedestrian crossings
// ("pedes_cr.dat", whose table has room for none).
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/network/network.h"

namespace velm {

namespace {

constexpr const char* kWrongTurnFile = kFileWrongTurns;
constexpr const char* kPedestrianFile = kFilePedestrians;
constexpr int         kErrWrongTurnFile = 213510; // the file cannot be read whole

// Reads the echoed title, then kWrongTurnRows records. Each record is a row label followed by
// kWrongTurnCols probabilities stored in row i of wrgtrnp. The first read that at.failed flags
// returns false, so later rows stay as they were.
bool read_wrong_turns(Sim& s, FreeReader& in, netin::OptionalStop& at) {
    if (!netin::read_echoed_title(s, in, "     - Wrong Turn Prob.  file:")) return false;
    auto& p = s.wrgtrn.wrgtrnp;
    for (int i = 1; i <= kWrongTurnRows; ++i) {
        int label = 0; // row label, not used
        in.start_record();
        if (at.failed(in, in.next(label))) return false;
        for (int j = 1; j <= kWrongTurnCols; ++j)
            if (at.failed(in, in.next(p(i, j)))) return false;
    }
    return true;
}

} // namespace

void rdwrgtrn(Sim& s) {
    auto& u = s.units;
    // The table is cleared before the file is tried, so no probability of an earlier run is kept.
    s.wrgtrn.wrgtrnp.zero();
    netin::open_section(u, " 25. Wrong Turn Probability Inputs ");

    netin::OptionalFile f(input_path(s, kWrongTurnFile), kWrongTurnFile, kErrWrongTurnFile);
    f.opened = {"     a. Wrong Turn Probability File    ", kUnitRunLog};
    f.complete = {"    - Read in Wrong Turn Probabilities "};
    f.absent = {"     - No Wrong Turn Probabilities Read in"};
    // The second callback clears the table again. Any rows a partial read had filled do not
    // survive it.
    netin::read_optional(
        s, f, [&](FreeReader& in, netin::OptionalStop& at) { return read_wrong_turns(s, in, at); },
        [&s] { s.wrgtrn.wrgtrnp.zero(); });
}

void rdpdescr(Sim& s) {
    auto& u = s.units;
    auto& pc = s.pedescr;
    netin::open_section(u, " 41. Pedestrian Crossings        ");
    // The same note is written when the file is absent and when it gives no crossings.
    constexpr std::string_view kUnused = "     - No Pedestrian file used";
    // A file that cannot be read stops the run at the next guard.
    auto read_crossings = [&](FreeReader& in, netin::OptionalStop& at) {
        // fail reports the line held in at.line and counts an errt1 error. It marks at.reported
        // and yields false for read_crossings to return.
        auto fail = [&] {
            wfree(u, kUnitRunLog, " ERROR:");
            wfree(u, kUnitRunLog, " Error occurred reading pedestrian file on line", at.line);
            s.errcount.errt1 += 1;
            at.reported = true;
            return false;
        };
        std::string title;
        if (!in.text_line(title)) {
            at.line = 1;
            return fail();
        }
        wfree(u, kUnitRunLog,
              "     - Reading Pedestrian File: ", fmt_a(kPedestrianFile, kOpenNameChars));
        wfree(u, kUnitSummary, " - Pedestrian file:", fmt_a(title, kShortTitleChars));
        int count = 0;
        if (at.failed(in, in.record(count))) return fail();
        wfree(u, kUnitSummary, "     - Number of pedestrian crossings= ", count);
        // A count of zero or below ends the read without error and stores nothing.
        if (count < 1) {
            wfree(u, kUnitSummary, kUnused);
            return true;
        }
        // A count above pc.mpds is cut to pc.mpds with a note, not refused. For example, 12
        // against a maximum of 10 stores 10.
        if (count > pc.mpds) {
            wfree(u, kUnitRunLog, " - Number of Pedestrian Crossings:", count,
                  " exceeds maximum : ", pc.mpds);
            wfree(u, kUnitRunLog, "   Number of Crossing set to ", pc.mpds);
            count = pc.mpds;
        }
        // Only the count is kept; nothing after it in the file is read.
        pc.npedscr = count;
        u.line(kUnitSummary, "   Read in " + fmt_i(pc.npedscr, 5) + " crossings   ");
        wfree(u, kUnitSummary, "  ");
        return true;
    };
    netin::OptionalFile f(input_path(s, kPedestrianFile), kPedestrianFile);
    f.absent = {kUnused};
    // The fallback sets the crossing count back to zero.
    netin::read_optional(s, f, read_crossings, [&pc] { pc.npedscr = 0; });
}

} // namespace velm
