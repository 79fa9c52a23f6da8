// The fuel, emission and wind input files: the regression coefficients of
// type 1 ("fuelemis.dat" in the input directory), the speed-based model's
// parameters ("fuelemis.dat" in the working directory) and the wind stations
// ("windhead.dat").
#include "core/base/input_support.h"
#include "core/base/optional_file.h" // open_section
#include "core/base/run_files.h"
#include "core/energy/energy.h"
#include "core/energy/fuel_coefficients.h"
#include "core/energy/fuel_models.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velm {

namespace {

constexpr const char* kCoefFile = kFileFuelEmissions;
constexpr const char* kSpeedModelFile = kFileFuelEmissions; // working directory, speed-based model
constexpr const char* kSpeedModelFile2 = kFileFuelFactors;
constexpr const char* kWindFile = kFileWind;
constexpr int         kErrCoefFile = 710510;   // coefficient file short or not numeric
constexpr int         kErrParamFile = 710520;  // speed-based parameter file broken after its title
constexpr int         kErrWindFile = 710530;   // wind file broken after its title, or too large
constexpr int         kErrWindBeyond = 710540; // a record beyond the stations and readings
constexpr int         kCoefRecords = kFuelMeasures * kFuelBranches * kFuelPowers; // 48
constexpr int         kListAll = -1; // kCoefListingSwitch: list the whole coefficient table
constexpr int         kTempPowers = 3;
constexpr int         kColdTerms = 4;

// A file that exists and is not used: its run-log line, counted among the
// optional-input errors.
void log_broken(Sim& s, const char* file, int code, int line, const std::string& fallback) {
    wfree(s.units, kUnitRunLog, file, " Error", code, "at line", line,
          std::string("- ") + fallback);
    optional_input_error(s);
}

// --- regression coefficients of type 1 --------------------------------------

struct CoefRecord {
    int         e, i;
    int         line;     // its line in the file
    std::string text;     // that line, without blanks around it
    double      label[3]; // type, measure and speed row, as written
    float       k[kFuelPowers];
};

// The rates type 1 may give anywhere the regression is evaluated: fuel in
// l/s, the species in mg/s. A running engine burns at least a few
// centilitres an hour and leaves the CO2 of that fuel, and no road vehicle
// burns 360 l/h; a species may be absent (the -1e8 of "no particulates"
// gives 0), but not kilograms a second. Rates outside would falsify every
// fuel and emission figure of the run without a word.
struct RateRange {
    const char* what;
    const char* unit;
    float       lo, hi;
};
constexpr RateRange kPlausibleRates[kFuelMeasures] = {
    {"fuel", "l/s", 1.0e-5f, 0.1f}, {"HC", "mg/s", 0.0f, 1.0e5f},   {"CO", "mg/s", 0.0f, 1.0e5f},
    {"NOx", "mg/s", 0.0f, 1.0e5f},  {"CO2", "mg/s", 10.0f, 3.0e5f}, {"PM", "mg/s", 0.0f, 1.0e5f},
};
// The speeds (km/h) and accelerations (km/h per s) the check steps through;
// the regression's own bounds take each into its evaluated region.
constexpr float kCheckVmax = 120.0f, kCheckAmin = -5.0f, kCheckAmax = 13.0f;
constexpr float kCheckSpeedStep = 1.0f, kCheckAccelStep = 0.25f;

// The first rate of type 1, as s.fuel.fuelcoef holds it, outside its
// plausible range, with `line` the first line of the four records that give
// it; empty when there is none. `records` fill the table in their order.
std::string implausible_rate(const Sim& s, const std::vector<CoefRecord>& records, int& line) {
    for (float v0 = 0.0f; v0 <= kCheckVmax; v0 += kCheckSpeedStep)
        for (float a0 = kCheckAmin; a0 <= kCheckAmax; a0 += kCheckAccelStep) {
            float                       fuel = 0.0f;
            std::array<float, kSpecies> species{};
            regression_rates<PlainFloat>(s, 1, v0, a0, fuel, species, RegressionRates::as_fitted);
            for (int e = 1; e <= kFuelMeasures; ++e) {
                const RateRange& r = kPlausibleRates[e - 1];
                const float      rate = e == 1 ? fuel : species[static_cast<std::size_t>(e - 2)];
                if (rate >= r.lo && rate <= r.hi) continue;
                float v = v0, a = a0;
                regression_bounds<PlainFloat>(1, v, a);
                const int  b = a >= 0.0f ? 1 : 2;
                const auto first =
                    static_cast<std::size_t>(((e - 1) * kFuelBranches + b - 1) * kFuelPowers);
                line = records[first].line;
                return std::string(r.what) + " rate " + netin::shown(rate) + " " + r.unit + " at " +
                       netin::shown(v) + " km/h and " + netin::shown(a) +
                       " km/h/s (records at lines " + std::to_string(line) + " to " +
                       std::to_string(records[first + kFuelPowers - 1].line) + ") is outside " +
                       netin::shown(r.lo) + " to " + netin::shown(r.hi) + " " + r.unit;
            }
        }
    return {};
}

// Where a record given twice (or one left out) shows: a line that repeats
// the line before it, or, in a file whose labels follow the layout (at
// least half of them name their own measure and speed row), the first
// record labelled with another place's measure or row. `extra`: the line
// after the 48th, if any.
std::string misplaced_record(const std::vector<CoefRecord>& records,
                             const netin::ExtraRecord*      extra) {
    for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k].text == records[k - 1].text)
            return "line " + std::to_string(records[k].line) + " repeats line " +
                   std::to_string(records[k - 1].line);
    if (extra != nullptr && !records.empty() &&
        netin::first_chars(records.back().text, netin::kExtraRecordChars) == extra->text)
        return "line " + std::to_string(extra->line) + " repeats line " +
               std::to_string(records.back().line);
    const auto in_place = [](const CoefRecord& r) {
        return r.label[1] == r.e && r.label[2] == r.i + 1;
    };
    const auto placed = std::count_if(records.begin(), records.end(), in_place);
    if (2 * static_cast<std::size_t>(placed) < records.size()) return {};
    for (const CoefRecord& r : records)
        if (!in_place(r))
            return "line " + std::to_string(r.line) + " is labelled measure " +
                   netin::shown(r.label[1]) + " row " + netin::shown(r.label[2]) +
                   " where measure " + std::to_string(r.e) + " row " + std::to_string(r.i + 1) +
                   " is due";
    return {};
}

// The 48 records after the title, and nothing but blank lines after them;
// false (with the line and why) when one is missing or not a number, when a
// record follows the 48th (a record given twice, most often: named when it
// shows), or when the coefficients give a rate out of all proportion. A
// negative label is reported and the record used. The candidate table is
// left in type 1 of s.fuel.fuelcoef.
bool read_coef_records(Sim& s, FreeReader& in, std::vector<CoefRecord>& records, int& line,
                       std::string& why) {
    FuelTypeCoefs& type1 = s.fuel.fuelcoef.type(1);
    for (int e = 1; e <= kFuelMeasures; ++e)
        for (int b = 1; b <= kFuelBranches; ++b)
            for (int i = 0; i < kFuelPowers; ++i) {
                CoefRecord rec{e, i, 0, {}, {}, {}};
                ReadResult r = in.record(rec.label[0], rec.label[1], rec.label[2], rec.k[0],
                                         rec.k[1], rec.k[2], rec.k[3]);
                if (r != ReadResult::ok) {
                    line = in.stopped_at(r);
                    why = "the file ends early or a value is not a number";
                    return false;
                }
                rec.line = in.line();
                const std::string_view whole = in.current_line();
                rec.text = netin::first_chars(
                    whole.substr(std::min(whole.find_first_not_of(" \t"), whole.size())),
                    whole.size());
                for (int f = 0; f < 3; ++f)
                    if (rec.label[f] < 0.0)
                        wfree(s.units, kUnitRunLog,
                              " Fuel coefficient file error - Field " + std::to_string(f + 1));
                for (int j = 0; j < kFuelPowers; ++j)
                    type1[static_cast<std::size_t>(fuel_coef_index(e, b, i, j))] = rec.k[j];
                records.push_back(rec);
            }
    if (const auto extra = netin::record_beyond_count(in)) {
        line = extra->line;
        const std::string where = misplaced_record(records, &*extra);
        why = "a record beyond the " + std::to_string(kCoefRecords) + " (line " +
              std::to_string(line) + ")" +
              (where.empty() ? std::string() : ": a record given twice? " + where);
        return false;
    }
    why = implausible_rate(s, records, line);
    if (!why.empty()) {
        const std::string where = misplaced_record(records, nullptr);
        if (!where.empty()) why += " (a record out of place? " + where + ")";
        return false;
    }
    return true;
}

void list_coefficients(Sim& s) {
    auto& u = s.units;
    u.line(kUnitSummary, "    vt mo sp    0         a         a*a       a*a*a");
    for (int t = 1; t <= kVehicleTypes; ++t)
        for (int e = 1; e <= kFuelMeasures; ++e) {
            for (int b = 1; b <= kFuelBranches; ++b)
                for (int i = 0; i < kFuelPowers; ++i) {
                    std::string l = blanks(4) + fmt_i(t, 3) + fmt_i(e, 3) + fmt_i(i + 1, 3);
                    for (int j = 0; j < kFuelPowers; ++j)
                        l += fmt_e(s.fuel.fuelcoef(t, e, b, i, j), 13, 5);
                    u.line(kUnitSummary, l);
                }
            u.line(kUnitSummary, blanks(2));
        }
}

// --- speed-based model parameters --------------------------------------------

struct FuelParams {
    float temp = 21.0f;
    float eparat[2] = {11.8f, 8.9f};
    float emiss[kSpeedModelSpecies][kTempPowers][kFuelPowers] =
        {}; // [species][temp power][speed power]
    float coldfuel[2][kColdTerms] = {{32.0f, -0.002f, 0.0f, -0.005f},
                                     {32.0f, 2.043f, -0.031f, 5.8f}};
    float coldemis[kSpeedModelSpecies][kColdTerms] = {{17.1558f, -1.0172f, 0.0165f, 507.0f},
                                                      {31.6825f, -0.8196f, 0.0f, 507.0f},
                                                      {4.4034f, 0.0135f, -0.0005f, 507.0f}};
    FuelParams() {
        // HC at temperature power 0; the other polynomials are not known and stay 0.
        const float hc[kFuelPowers] = {-1.512318f, 0.07937506f, -0.00048692f, 0.0f};
        std::copy(hc, hc + kFuelPowers, emiss[0][0]);
    }
};

void store(Sim& s, float& temp, const FuelParams& p) {
    auto& f = s.fuel;
    temp = p.temp;
    for (int k = 1; k <= 2; ++k) f.eparat(k) = p.eparat[k - 1];
    f.emiss.zero();
    f.coldfuel.zero();
    f.coldemis.zero();
    for (int c = 1; c <= kSpeedModelSpecies; ++c) {
        for (int tp = 1; tp <= kTempPowers; ++tp)
            for (int i = 1; i <= kFuelPowers; ++i)
                f.emiss(i, tp, c) = p.emiss[c - 1][tp - 1][i - 1];
        for (int k = 1; k <= kColdTerms; ++k) f.coldemis(c, k) = p.coldemis[c - 1][k - 1];
    }
    for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= kColdTerms; ++k) f.coldfuel(r, k) = p.coldfuel[r - 1][k - 1];
}

// The records after the title; false (with the line) when one is missing or
// not a number.
bool read_params(FreeReader& in, FuelParams& p, int& line) {
    std::string subtitle;
    ReadResult  r = in.record(p.temp);
    if (r == ReadResult::ok) r = in.record(p.eparat[0], p.eparat[1]);
    for (int c = 0; c < kSpeedModelSpecies && r == ReadResult::ok; ++c) {
        r = in.record(subtitle);
        for (int tp = 0; tp < kTempPowers && r == ReadResult::ok; ++tp) {
            in.start_record();
            r = in.next(std::span<float>(p.emiss[c][tp]));
        }
    }
    if (r == ReadResult::ok) r = in.record(subtitle);
    for (int k = 0; k < 2 && r == ReadResult::ok; ++k) {
        in.start_record();
        r = in.next(std::span<float>(p.coldfuel[k]));
    }
    if (r == ReadResult::ok) r = in.record(subtitle);
    for (int c = 0; c < kSpeedModelSpecies && r == ReadResult::ok; ++c) {
        in.start_record();
        r = in.next(std::span<float>(p.coldemis[c]));
    }
    if (r == ReadResult::ok) return true;
    line = in.stopped_at(r);
    return false;
}

// Reads the parameter file `name` from the working directory. A file that
// does not open leaves the tables as they are and returns false; a file that
// cannot be read whole is reported and gives the defaults.
bool read_param_file(Sim& s, float& temp, const char* name) {
    auto& u = s.units;
    auto  read = [&](FreeReader& in, netin::OptionalStop& at) {
        std::string title;
        if (at.failed(in, in.record(title))) return false;
        wfree(u, kUnitRunLog, "  ");
        wfree(u, kUnitRunLog, "    - Reading custom environmental parameters ");
        FuelParams p;
        if (!read_params(in, p, at.line)) return false;
        store(s, temp, p);
        return true;
    };
    netin::OptionalFile f(name, name, kErrParamFile);
    f.unit = kUnitFuelParams;
    return netin::read_optional(s, f, read, [&] { store(s, temp, FuelParams{}); }) !=
           netin::OptionalRead::absent;
}

// --- wind stations -----------------------------------------------------------

void wind_defaults(mod_wind& w) {
    w.nwndst = w.nwndrd = w.nwnres = 0;
    w.wndsta.zero();
    w.wndhd.zero();
    w.wndspd.zero();
    w.wndsta(1, 1) = 1.0f;
    w.wndsta(1, 2) = 1.0f;
    w.wndhd(1, 1) = 135.0f;
    w.wndspd(1, 1, 1) = 10.0f;
    w.wndspd(1, 1, 2) = 1.0f;
}

int held_resolution(double v) {
    const int r = netin::trunc_sat(v);
    return r <= 1 ? 1 : (r > kMaxWindResolution - 1 ? kMaxWindResolution : r);
}

// Reads the file after opening into a fresh table and the echo lines, which
// are kept only when the whole file was read; false with the line where it
// stopped (reported already when the counts exceed the tables).
bool read_wind(Sim& s, FreeReader& in, mod_wind& w, std::vector<std::string>& echo,
               netin::OptionalStop& at) {
    std::string title;
    if (!in.text_line(title)) return false;
    echo.push_back(free_line("     - wind heading file:", fmt_a(title, kShortTitleChars)));
    double     counts[3] = {};
    ReadResult r = in.record(counts[0], counts[1], counts[2]);
    if (at.failed(in, r)) return false;
    if (!netin::whole_within(counts[0], 0, kMaxWindStations) ||
        !netin::whole_within(counts[1], 0, kMaxWindReadings)) {
        log_broken(s, kWindFile, kErrWindFile, in.line(),
                   "more stations or readings than the tables hold: no wind data are used");
        at.reported = true;
        return false;
    }
    w.nwndst = netin::trunc_sat(counts[0]);
    w.nwndrd = netin::trunc_sat(counts[1]);
    w.nwnres = held_resolution(counts[2]);
    echo.push_back(free_line("     - number of wind stations :", w.nwndst));
    echo.push_back(free_line("     - number of wind readings :", w.nwndrd));
    echo.push_back(free_line("     - resolution of dispersion:", w.nwnres));
    for (int i = 1; i <= w.nwndst; ++i) {
        double label = 0.0;
        if (at.failed(in, in.record(label, w.wndsta(i, 1), w.wndsta(i, 2)))) return false;
        echo.push_back(free_line("     - wind station:", i, " x-coord:", w.wndsta(i, 1),
                                 " y-coord:", w.wndsta(i, 2)));
    }
    for (int rd = 1; rd <= w.nwndrd; ++rd) {
        echo.push_back(free_line("     - wind reading:", rd));
        double label = 0.0;
        in.start_record();
        r = in.next(label);
        for (int j = 1; j <= w.nwndst && r == ReadResult::ok; ++j) {
            r = in.next(w.wndhd(rd, j));
            if (r == ReadResult::ok) r = in.next(w.wndspd(rd, j, 1));
            if (r == ReadResult::ok) r = in.next(w.wndspd(rd, j, 2));
        }
        if (at.failed(in, r)) return false;
        for (int j = 1; j <= w.nwndst; ++j)
            echo.push_back(
                "          - station:" + fmt_i(j, 5) + "  heading:" + fmt_f(w.wndhd(rd, j), 5, 1) +
                "  speeds:" + fmt_f(w.wndspd(rd, j, 1), 6, 1) + fmt_f(w.wndspd(rd, j, 2), 6, 1));
    }
    if (!netin::records_end_at_count(s, in, at, kWindFile, kErrWindBeyond,
                                     std::to_string(w.nwndst) + " stations and " +
                                         std::to_string(w.nwndrd) + " readings"))
        return false;
    echo.push_back(free_line("     - wind heading data complete "));
    return true;
}

// The links whose free speed is above the speeds the regression is fitted
// to: a vehicle there is priced as at the top of them, so its fuel and
// emissions per km read low. Named once in the run log; the power-based
// model prices every speed.
void name_links_beyond_fit(Sim& s) {
    if (s.kzcpxm_energy.energy_model == kPowerModel) return;
    std::string links;
    for (int l = 1; l <= std::min(s.link2.mlnum, kMaxLinks); ++l)
        if (s.link4.llength(l) >= 0.0f && s.link4.freespd(l) > kRegressionSpeedCap)
            links += " " + std::to_string(l);
    if (links.empty()) return;
    const std::string cap = std::to_string(static_cast<int>(kRegressionSpeedCap)) + " km/h";
    wfree(s.units, kUnitRunLog,
          " Fuel and emissions: links with a free speed above " + cap + ":" + links +
              " - a vehicle of any type faster than " + cap + " is priced as at " + cap +
              " (the fuel and emissions of a second at " + cap + "), so per km they read low");
}

} // namespace

void readfuel(Sim& s) {
    auto& u = s.units;
    auto& f = s.fuel;
    for (int t = 1; t <= kVehicleTypes; ++t)
        f.fuelcoef.type(t) = builtin_fuel::coefficients()[static_cast<std::size_t>(t - 1)];
    f.fuelmeth = kFuelBuiltIn;
    netin::open_section(u, " 36. Instantaneous Fuel and Emissions ");

    // Nothing is kept or echoed until all 48 records are in and checked.
    auto read_coefs = [&](FreeReader& in, netin::OptionalStop& at) {
        std::string             title;
        std::vector<CoefRecord> echo;
        echo.reserve(kCoefRecords);
        int         line = 1;
        std::string why = "the file has no title";
        if (!in.text_line(title) || !read_coef_records(s, in, echo, line, why)) {
            f.fuelcoef.type(1) = builtin_fuel::coefficients()[0];
            log_broken(s, kCoefFile, kErrCoefFile, line,
                       why + ": the built-in fuel and emission coefficients are used");
            at.reported = true;
            return false;
        }
        wfree(u, kUnitSummary, "     a. Custom Fuel and Emissions  provided");
        wfree(u, kUnitSummary, "     - Fuel/Emissions file:", fmt_a(title, kShortTitleChars));
        f.fuelmeth = kFuelFileType1;
        for (const CoefRecord& rec : echo) {
            std::string l = fmt_i(1, 3) + fmt_i(rec.e, 3) + fmt_i(rec.i + 1, 3);
            for (float k : rec.k) l += fmt_e(k, 16, 8);
            u.line(kUnitSummary, l);
        }
        return true;
    };
    netin::OptionalFile file(input_path(s, kCoefFile), kCoefFile, kErrCoefFile);
    const bool read = netin::read_optional(s, file, read_coefs) == netin::OptionalRead::complete;
    if (s.errflg.errchk[kCoefListingSwitch] == kListAll) list_coefficients(s);
    if (!read) wfree(u, kUnitSummary, "     - Default fuel/emiss rates");
    name_links_beyond_fit(s);
}

void infuel(Sim& s, float& temp) {
    if (!read_param_file(s, temp, kSpeedModelFile)) store(s, temp, FuelParams{});
}

void infuel2(Sim& s, float& temp) {
    read_param_file(s, temp, kSpeedModelFile2);
}

void rdwindhd(Sim& s) {
    auto& u = s.units;
    wind_defaults(s.wind);
    section_heading(u, kUnitSummary, " 42. Wind Heading Data        ");
    auto read = [&](FreeReader& in, netin::OptionalStop& at) {
        auto                     w = std::make_unique<mod_wind>();
        std::vector<std::string> echo;
        if (!read_wind(s, in, *w, echo, at)) return false;
        s.wind = std::move(*w);
        for (const std::string& l : echo) u.line(kUnitSummary, l);
        return true;
    };
    netin::OptionalFile f(input_path(s, kWindFile), kWindFile, kErrWindFile);
    f.opened = {"     - Wind Heading File Opened "};
    f.absent = {"     - no wind speed data specified     "};
    netin::read_optional(s, f, read);
    wfree(u, kUnitSummary, "     ");
}

} // namespace velm
