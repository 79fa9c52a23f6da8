// Road pricing and generalised route costs: the toll file with the values of
// time, the tolls in force, the cost a class tree is built on, and the
// route-cost bias factors per link.
#include "core/base/input_support.h"
#include "core/base/optional_file.h"
#include "core/base/random.h"
#include "core/base/run_files.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/routing/routing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velm {

namespace {

constexpr const char* kTollFile = kFileTolls;
constexpr const char* kBiasFile = kFileRouteBias;
constexpr int         kErrTollFile = 510910;   // the pricing file cannot be read whole
constexpr int         kErrBiasFile = 510920;   // the bias file cannot be read whole
// Any other toltyp value makes entry_toll charge the rate per unit of the link's length (rate
// times llength) instead of a flat amount.
constexpr int         kPerPassage = 1;         // toltyp: a fixed toll per passage
// In add_toll this only triggers the run-log warnings; the cost vector is still built with the
// tiny price, so the energy term adds next to nothing.
constexpr float       kTinyPrice = 0.0001f;    // a price below this makes the energy term vanish
constexpr int         kErrTollBeyond = 510930; // a toll entry beyond the count
constexpr int         kErrBiasBeyond = 510940; // a bias record beyond the count
// add_toll clamps the caller's quantile into [kLowQuantile, kHighQuantile] and writes the clamped
// value back through its reference.
constexpr float       kLowQuantile = 0.01f;
constexpr float       kHighQuantile = 0.99f;

// Joins the values into 10-wide fields with 2 decimals and no separator, so five class values make
// a 50-character tail for a summary line.
std::string f10_2(std::span<const float> v) {
    std::string out;
    for (float x : v) out += fmt_f(x, 10, 2);
    return out;
}

// Reads one record of reals into v.
bool read_reals(FreeReader& in, std::span<float> v) {
    // True only when next reports ok for the whole span; a short or malformed record gives false,
    // which ends the whole file read.
    in.start_record();
    return in.next(v) == ReadResult::ok;
}

// Reads the toll file in one pass. read_all drives it and calls entry once per counted record. Any
// false return stops the read, and rdtolplz then resets the toll tables so no partial set stays in
// use.
struct TollReader {
    Sim&                 s;
    FreeReader&          in;
    netin::OptionalStop& at;

    // An entry the reader refuses: its own run-log line, counted, and the
    // file is not used.
    bool refused() {
        optional_input_error(s);
        at.reported = true;
        return false;
    }

    // Puts one real per class into column col of table, with class c in row c, and echoes the line
    // to the summary.
    bool class_line(Array2<float>& table, int col, const char* label) {
        std::array<float, kClasses> v{};
        if (!read_reals(in, v)) return false;
        for (int c = 1; c <= kClasses; ++c) table(c, col) = v[static_cast<std::size_t>(c - 1)];
        s.units.line(kUnitSummary, label + f10_2(v));
        return true;
    }

    // The file's order is fixed: title, mean value of time, its COV, routing alphas, fuel and
    // energy prices, the entry count, then that many entries. No record may follow the last
    // counted entry.
    bool read_all() {
        auto&       tp = s.tolplaz;
        Units&      u = s.units;
        std::string title;
        if (!in.text_line(title)) return false;
        wfree(u, kUnitSummary, "     - toll plaza file name : ", fmt_a(title, kShortTitleChars));
        if (!class_line(tp.sectol, 1, "     - Mean value of time ($/hr): ")) return false;
        if (!class_line(tp.sectol, 2, "     - COV of  value of toll    : ")) return false;
        {
            std::array<float, kClasses> v{};
            if (!read_reals(in, v)) return false;
            for (int c = 1; c <= kClasses; ++c)
                tp.routing_alphas(c) = v[static_cast<std::size_t>(c - 1)];
            u.line(kUnitSummary, "     - Routing Alphas    : " + f10_2(v));
        }
        {
            std::array<float, 2> v{};
            if (!read_reals(in, v)) return false;
            tp.cost_fuel = v[0];
            tp.cost_energy = v[1];
            u.line(kUnitSummary, "     - Fuel and Energy costs    : " + f10_2(v));
        }
        // The count is read as a real and must pass truncate_to_int; ntolrat holds it, while
        // mtolrat is set from the entry numbers themselves.
        double count = 0;
        if (in.record(count) != ReadResult::ok) return false;
        int n = 0;
        if (!truncate_to_int(count, n)) return false;
        tp.ntolrat = n;
        wfree(u, kUnitSummary, "     - number of toll rates: ", n);
        // Each record names its own entry number, so records may come in any order, and a repeated
        // number overwrites the earlier entry.
        for (int i = 1; i <= n; ++i)
            if (!entry()) return false;
        return netin::records_end_at_count(s, in, at, kTollFile, kErrTollBeyond, n);
    }

    // entry, link, type, start, end, five tolls
    bool entry() {
        auto&                  tp = s.tolplaz;
        // Ten fields per record: entry, link, type, start, end, then one toll per class, so class
        // c's toll is v[4 + c] (class 1 takes v[5]).
        std::array<double, 10> v{};
        in.start_record();
        for (auto& x : v)
            if (in.next(x) != ReadResult::ok) return false;
        int e = 0, link = 0, type = 0, start = 0, end = 0;
        if (!truncate_to_int(v[0], e) || !truncate_to_int(v[1], link)) return false;
        // An out-of-range entry number or link refuses the whole file with its own run-log line
        // rather than skipping the record.
        if (e < 1 || e > kMaxTollEntries) {
            wfree(s.units, kUnitRunLog, "  Toll rate entry:", e, " is outside of range", 1, " to ",
                  kMaxTollEntries);
            return refused();
        }
        if (link < 1 || link > kMaxLinks) {
            wfree(s.units, kUnitRunLog, "  Toll rate entry:", e, " on link:", link,
                  " is outside of link range:", 1, " to ", kMaxLinks);
            return refused();
        }
        // A bad type or time returns false without a message of its own, as a plain read failure.
        if (!truncate_to_int(v[2], type) || !truncate_to_int(v[3], start) ||
            !truncate_to_int(v[4], end))
            return false;
        tp.tollnk(e) = link;
        tp.toltyp(e) = type;
        tp.toltim(e, 1) = start;
        tp.toltim(e, 2) = end;
        std::array<float, kClasses> tolls{};
        for (int c = 1; c <= kClasses; ++c) {
            tolls[static_cast<std::size_t>(c - 1)] =
                static_cast<float>(v[static_cast<std::size_t>(4 + c)]);
            tp.tolrat(e, c) = tolls[static_cast<std::size_t>(c - 1)];
        }
        // mtolrat is the highest entry number seen and bounds every loop over entries; numbers
        // below it that no record named keep the values reset gave them.
        tp.mtolrat = std::max(tp.mtolrat, e);
        Units& u = s.units;
        u.line(kUnitSummary, "      > Toll:" + fmt_i(e, 5) + " Link:" + fmt_i(link, 6) +
                                 " Toll Type:" + fmt_i(type, 3));
        u.line(kUnitSummary,
               "        - Start Time :" + fmt_i(start, 6) + " - End Time:" + fmt_i(end, 6));
        u.line(kUnitSummary, "       -Toll Values:" + f10_2(tolls));
        return true;
    }
};

// The toll of entry e for class c: fixed, or per km of its link.
float entry_toll(const Sim& s, int e, int c) {
    const auto& tp = s.tolplaz;
    const float rate = tp.tolrat(e, c);
    if (tp.toltyp(e) == kPerPassage) return rate;
    const int link = tp.tollnk(e);
    // A per-length entry whose link lies outside 1..kMaxLinks charges 0.
    return link >= 1 && link <= kMaxLinks ? rate * s.link4.llength(link) : 0.0f;
}

} // namespace

void rdtolplz(Sim& s) {
    auto&  tp = s.tolplaz;
    Units& u = s.units;
    section_heading(u, kUnitSummary, " 12. Toll plaza - Road pricing inputs  ");
    // Cleared before reading, so a missing or failed file leaves no tolls from an earlier call.
    tp.reset();
    tp.vehtol.zero();

    netin::OptionalFile f(input_path(s, kTollFile), kTollFile, kErrTollFile);
    f.opened = {"     - toll plaza properties file opened "};
    f.complete = {"     - input of toll plaza rates complete "};
    f.absent = {"     - number of toll plazas or links set to 0"};
    netin::read_optional(
        s, f,
        [&s](FreeReader& in, netin::OptionalStop& at) {
            return TollReader{s, in, at}.read_all();
        },
        [&tp] {
            tp.reset();
            tp.vehtol.zero();
        });
    // Rebuilt after every read, failed ones included, so settolveh's index always matches the
    // entries just loaded.
    index_tolls(s);
    wfree(u, kUnitSummary, "     ");
}

void settolplz(Sim& s, int t) {
    auto& tp = s.tolplaz;
    // For each link and class, curtol becomes the largest toll among the entries in force. The
    // window is half-open: an entry for 100..200 applies at t = 100 through 199 but not at 200.
    tp.curtol.zero();
    const int last = std::min(tp.mtolrat, kMaxTollEntries);
    for (int e = 1; e <= last; ++e) {
        if (!(tp.toltim(e, 1) <= t && t < tp.toltim(e, 2))) continue;
        const int link = tp.tollnk(e);
        if (link < 1 || link > kMaxLinks) continue;
        for (int c = 1; c <= kClasses; ++c)
            tp.curtol(link, c) = std::max(tp.curtol(link, c), entry_toll(s, e, c));
    }
}

void index_tolls(Sim& s) {
    auto&     tp = s.tolplaz;
    const int last = std::min(tp.mtolrat, kMaxTollEntries);
    // A counting sort. Link l's count goes to slot l + 1, and prefix sums turn slot l into the
    // start of link l's entries and slot l + 1 into their end. Example: entry 1 on link 3, entry 2
    // on link 5, entry 3 on link 3 give first[3] = 0, first[4] = 2, first[5] = 2, first[6] = 3 and
    // by_link_entry = {1, 3, 2}.
    tp.by_link_first.assign(static_cast<std::size_t>(kMaxLinks + 2), 0);
    tp.by_link_entry.clear();
    // Counted per link, then placed in entry order behind each link's start.
    for (int e = 1; e <= last; ++e) {
        const int link = tp.tollnk(e);
        if (link >= 1 && link <= kMaxLinks) ++tp.by_link_first[static_cast<std::size_t>(link + 1)];
    }
    for (int l = 1; l <= kMaxLinks + 1; ++l)
        tp.by_link_first[static_cast<std::size_t>(l)] +=
            tp.by_link_first[static_cast<std::size_t>(l - 1)];
    tp.by_link_entry.resize(static_cast<std::size_t>(tp.by_link_first.back()));
    // Each link's write position starts at its offset and moves on per placed entry. Because e
    // rises, a link's entries stay in entry order.
    std::vector<int> next(tp.by_link_first.begin(), tp.by_link_first.end() - 1);
    for (int e = 1; e <= last; ++e) {
        const int link = tp.tollnk(e);
        if (link >= 1 && link <= kMaxLinks)
            tp.by_link_entry[static_cast<std::size_t>(next[static_cast<std::size_t>(link)]++)] = e;
    }
    // From here on, settolveh reads only the link's own slice instead of scanning every entry.
    tp.by_link = true;
}

void settolveh(Sim& s, int t1, int t2, int link, int c, float& toll) {
    const auto& tp = s.tolplaz;
    toll = 0.0f;
    if (c < 1 || c > kClasses) return;
    // The overlap test is strict: for the window (100, 400), an entry for 400..500 or for 0..100
    // charges nothing.
    auto charge = [&](int e) {
        if (tp.tollnk(e) == link && tp.toltim(e, 1) < t2 && tp.toltim(e, 2) > t1)
            toll = std::max(toll, entry_toll(s, e, c));
    };
    // charge still compares the entry's link, so an index built before an entry's link changed
    // skips that entry instead of charging it to the wrong link.
    if (tp.by_link) {
        if (link < 1 || link > kMaxLinks) return;
        const int e1 = tp.by_link_first[static_cast<std::size_t>(link + 1)];
        for (int i = tp.by_link_first[static_cast<std::size_t>(link)]; i < e1; ++i)
            charge(tp.by_link_entry[static_cast<std::size_t>(i)]);
        return;
    }
    const int last = std::min(tp.mtolrat, kMaxTollEntries);
    for (int e = 1; e <= last; ++e) charge(e);
}

void add_toll(Sim& s, int t1, int t2, int vt, const Array1<float>& object1, Array1<float>& object2,
              float& percent) {
    if (vt < 1 || vt > kClasses) return;
    const auto& tp = s.tolplaz;
    // The value of time v is the lognormal quantile of the class's mean and COV. It stays 0 when
    // the mean is not positive, and then every money term below becomes 0 s.
    percent = std::clamp(percent, kLowQuantile, kHighQuantile);
    float       v = 0.0f;
    const float mean = tp.sectol(vt, 1);
    if (mean > 0.0f) {
        float q = percent;
        lognorm(mean, tp.sectol(vt, 2), q, v);
    }
    // Money becomes seconds through the value of time; without a positive
    // value of time a money term counts nothing.
    const auto seconds = [v](float money) {
        // Example: a toll of 2 at a value of time of 20 per hour costs 3600 * 2 / 20 = 360 s.
        return v > 0.0f && std::isfinite(v) ? kSecondsPerHour * money / v : 0.0f;
    };
    const int   method = s.set1.tremet(vt);
    // Battery-electric classes price eco(l, vt) with the energy cost and all others with the fuel
    // cost.
    const float k = s.vehper.engine_type(vt) == kBatteryElectric ? tp.cost_energy : tp.cost_fuel;
    const float a = tp.routing_alphas(vt);
    const bool  pricing = tp.ntolrat > 0;
    // With toll entries present, methods 9 and 10 replace the link time by toll plus energy cost
    // in seconds; without them they keep object1. Methods 2 and 3 blend time and energy cost by
    // the alpha, and every other method gets 0.
    const bool  eco = method == 9 || method == 10;
    const bool  multi = method == 2 || method == 3;
    if (k < kTinyPrice && ((eco && pricing) || (multi && a > 0.0f))) {
        // Said once per cost vector rather than once per link; the vectors
        // are rebuilt every tree period, so it goes to the run log.
        wfree(s.units, kUnitRunLog,
              eco ? "[Warning] The cost Factor for the Eco-routing 9 should not be close to zero."
                  : "[Warning] The cost Factor for the Eco-routing 2 Multi-Objective should not be "
                    "close to zero.");
        wfree(s.units, kUnitRunLog,
              "[Warning] See the fuel and energy prices of multi_objective_routing.dat.");
    }
    const int mlnum = std::min(s.link2.mlnum, kMaxLinks);
    for (int l = 1; l <= mlnum; ++l) {
        // Links whose length is not positive (NaN included) are skipped and keep whatever object2
        // already held.
        if (!(s.link4.llength(l) > 0.0f)) continue;
        float toll = 0.0f;
        if (pricing) settolveh(s, t1, t2, l, vt, toll);
        const float e = s.link1.eco(l, vt);
        const float b = object1(l);
        if (eco) {
            object2(l) = pricing ? seconds(toll) + seconds(e * k) : b;
        } else if (multi) {
            // Example: a = 0.25, b = 100 s, e * k = 0.5, v = 20 per hour gives 75 + 3600 * 0.125 /
            // 20 = 97.5 s, plus any toll in seconds.
            object2(l) = (1.0f - a) * b + seconds(a * e * k);
            if (pricing) object2(l) += seconds(toll);
        } else {
            object2(l) = 0.0f;
        }
    }
}

void readbias(Sim& s) {
    auto&  biasfac = s.link4.biasfac;
    Units& u = s.units;
    section_heading(u, kUnitSummary, " 16. Bias Factor Input Processing ");
    // Column 1 is an additive and column 2 a multiplicative factor. 0 and 1 are the values for
    // every link that no record names, and the same lambda resets the table after a failed read.
    auto defaults = [&] {
        for (int l = 1; l <= kMaxLinks; ++l) {
            biasfac(l, 1) = 0.0f;
            biasfac(l, 2) = 1.0f;
        }
    };
    defaults();
    const std::string name = input_path(s, kBiasFile);
    wfree(u, kUnitSummary, "    Reading bias factor customization file",
          fmt_a(name, kFullNameChars));

    auto read_all = [&](FreeReader& in, netin::OptionalStop& at) {
        std::string title;
        if (!in.text_line(title)) return false;
        wfree(u, kUnitSummary, "     - Bias factor file   : ", fmt_a(title, kShortTitleChars));
        double count = 0;
        int    n = 0;
        if (at.failed(in, in.record(count))) return false;
        // A count or link that fails truncation records the current line in at.line before the
        // read stops.
        if (!truncate_to_int(count, n)) {
            at.line = in.line();
            return false;
        }
        wfree(u, kUnitSummary, "     - Num of bias factors: ", n);
        for (int i = 1; i <= n; ++i) {
            double link_v = 0;
            float  add = 0.0f, mult = 0.0f;
            int    link = 0;
            if (at.failed(in, in.record(link_v, add, mult))) return false;
            if (!truncate_to_int(link_v, link)) {
                at.line = in.line();
                return false;
            }
            if (link < 1 || link > kMaxLinks) {
                wfree(u, kUnitRunLog, " Bias factor record", i, " names link", link,
                      " outside the link range", 1, " to ", kMaxLinks);
                optional_input_error(s);
                at.reported = true;
                return false;
            }
            // A link named twice keeps the factors of its last record.
            biasfac(link, 1) = add;
            biasfac(link, 2) = mult;
        }
        return netin::records_end_at_count(s, in, at, kBiasFile, kErrBiasBeyond, n);
    };
    netin::OptionalFile f(name, kBiasFile, kErrBiasFile);
    f.complete = {"     - Bias factor input complete "};
    // Any outcome other than a complete read adds these two summary lines; the factors are then
    // the defaults.
    if (netin::read_optional(s, f, read_all, defaults) != netin::OptionalRead::complete) {
        wfree(u, kUnitSummary, "       Error reading the bias factor file");
        wfree(u, kUnitSummary, "     - Bias factors set to defaults");
    }
    wfree(u, kUnitSummary, "    ");
}

} // namespace velm
