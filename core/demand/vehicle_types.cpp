// The 25 vehicle performance types: the built-in table and the optional
// "veh_parameters.dat" that overrides it and selects the energy model.
#include "core/base/errors.h"
#include "core/base/optional_file.h"
#include "core/base/run_files.h"
#include "core/demand/demand.h"
#include "core/demand/demand_files.h"
#include "core/energy/fuel_models.h"
#include "core/io/free_reader.h"
#include "core/io/writers.h"
#include "core/model/vehicle_type_table.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

namespace velm {

namespace {

namespace bt = builtin_vehicle_types;

// Each record holds the type number and then fields 2 to 30; the value arrays have kTypeFields + 1
// slots so that an index equals its field number, and slots 0 and 1 stay unused.
constexpr int   kTypeFields = 30;
// Bounds that clamp_pedal applies to field 15: a level of 0.02 becomes 0.05, and 1.3 becomes 1.0.
constexpr float kMinPedal = 0.05f;
constexpr float kMaxPedal = 1.0f;
// read_parameter_file stores this and the speed below after every record, so both are set only
// when the file gives at least one type.
constexpr float kHybridPa = 10.0f;        // kW
constexpr float kHybridVa = 32.0f;        // km/h
// Error numbers written into the run-log lines of the parameter file.
constexpr int   kErrTypesBeyond = 311210; // a record beyond the count of types
constexpr int   kErrTypeValue = 311220;   // a value outside its column's range

// The values a type record may give each column that moves or prices a
// vehicle: what a road vehicle can be, from a motorcycle to a 100-t truck.
// Field numbers as in the file (field 1 is the type number).
struct TypeColumn {
    // The file's field number, which is also the index into the record array v of
    // check_type_values.
    int          field;
    // Its refuses() returns an empty string for an accepted value and the reason text otherwise.
    netin::Range range;
};
// Checked in this order, and the first refused value ends the run. Fields 2 (engine type), 15
// (pedal, which clamp_pedal corrects instead), 24 and 27 to 30 are not listed, so they are stored
// unchecked.
constexpr TypeColumn kTypeColumns[] = {
    {3, {"mass", 100.0, 100000.0, "kg"}},
    {4, {"length", 1.0, 60.0, "m"}},
    {5, {"share of the mass on the driven axle", 0.0, 1.0}},
    {6, {"adhesion coefficient", 0.05, 1.5}},
    {7, {"engine power", 1.0, 2000.0, "kW"}},
    {8, {"electric machine power limit", 0.0, 2000.0, "kW"}},
    {9, {"driveline efficiency", 0.0, 1.0}},
    {10, {"drag coefficient", 0.0, 2.0}},
    {11, {"frontal area", 0.0, 20.0, "m2"}},
    {12, {"rolling coefficient", 0.0, 10.0}},
    {13, {"rolling speed term", 0.0, 1.0}},
    {14, {"rolling constant term", 0.0, 50.0}},
    {16, {"low-speed limit factor", 0.0, 10000.0, "km/h"}},
    {17, {"low-speed limit exponent", -5.0, 0.0}},
    {18, {"battery efficiency", 0.0, 1.0}},
    {19, {"lowest state of charge", 0.0, 1.0}},
    {20, {"highest state of charge", 0.0, 1.0}},
    {21, {"state of charge at the start", 0.0, 1.0}},
    {22, {"electric machine efficiency", 0.0, 1.0}},
    {23, {"regenerative-braking efficiency", 0.0, 1.0}},
    {25, {"battery capacity", 0.0, 5000.0, "kWh"}},
    {26, {"auxiliary power", 0.0, 100.0, "kW"}},
};

// One type record: fields 2..30 into row t.
void store_record(Sim& s, int t, const float (&v)[kTypeFields + 1]) {
    // Writes one row of the vehicle table and of the energy table. The initial state of charge and
    // the model coefficients go to the energy table; everything else goes to vehper.
    auto& vp = s.vehper;
    auto& en = s.kzcpxm_energy;
    int   engine = 0;
    truncate_to_int(v[2], engine);
    vp.engine_type(t) = engine;
    vp.vehmass(t) = v[3];
    vp.vehlen(t) = v[4];
    vp.axlmass(t) = v[5];
    vp.coeffric(t) = v[6];
    vp.vehkw(t) = v[7];
    vp.em_energy(t) = v[8];
    vp.transeff(t) = v[9];
    vp.dragcoef(t) = v[10];
    vp.frntarea(t) = v[11];
    vp.rolcoef(t, 1) = v[12];
    vp.rolcoef(t, 2) = v[13];
    vp.rolcoef(t, 3) = v[14];
    vp.pedal(t) = v[15];
    vp.gr1(t) = v[16];
    vp.gr2(t) = v[17];
    vp.battery_eff(t) = v[18];
    vp.soc_min(t) = v[19];
    vp.soc_max(t) = v[20];
    en.initial_soc(t) = v[21];
    vp.em_eff(t) = v[22];
    vp.reg_parm(t) = v[23];
    vp.elec_buff(t) = v[24];
    vp.battery_capacity(t) = v[25];
    vp.aux_power(t) = v[26];
    // Fields 27 to 29 fill columns 1 to 3 of both coefficient tables alike; field 30 reaches only
    // the fourth column of hybrid_alpha.
    for (int j = 1; j <= 3; ++j) {
        en.kzcpfm_alpha(t, j) = v[26 + j];
        en.hybrid_alpha(t, j) = v[26 + j];
    }
    en.hybrid_alpha(t, 4) = v[30];
}

// Keeps the throttle level within 0.05..1 and says so.
void clamp_pedal(Sim& s, int t, const std::string& name) {
    // Values inside 0.05..1 are kept as read. Below the floor only the file name is logged; above
    // 1 the change is also explained.
    auto& pedal = s.vehper.pedal;
    if (pedal(t) < kMinPedal) {
        pedal(t) = kMinPedal;
        wfree(s.units, kUnitRunLog, "File: ", fmt_a(name, kFullNameChars));
    } else if (pedal(t) > kMaxPedal) {
        pedal(t) = kMaxPedal;
        wfree(s.units, kUnitRunLog, "File: ", fmt_a(name, kFullNameChars));
        wfree(s.units, kUnitRunLog, "Pedal level is greater than 1.00.",
              " Program sets it to 1.00");
    }
}

// A stop in the parameter file: counted as a fatal error, then the run ends.
[[noreturn]] void parameter_file_fatal(Sim& s) {
    // Closes the input unit before fatal_error, which does not return, so the file is released
    // before the run ends.
    s.units.close(kUnitInput);
    fatal_error(s);
}

// A title line that cannot be read is "no data"; any later line that ends
// early or holds a bad value is a data error at that line.
[[noreturn]] void unreadable(Sim& s, const std::string& name, int line) {
    listerr(s, name, kFixedNameFile, line, line <= 1 ? kReadTitle : kReadData, s.errcount.numerr);
    parameter_file_fatal(s);
}

// A type number outside the table ends the run, counted first.
void check_type_number(Sim& s, int t, int line) {
    // A type number is accepted only in 1..kVehicleTypes. A refused number is counted both as
    // errt1 and as numerr before the run stops.
    if (t >= 1 && t <= kVehicleTypes) return;
    auto& u = s.units;
    wfree(u, kUnitRunLog, " ----- ");
    wfree(u, kUnitRunLog, " Error reading  vehicle vehicle parameters file at line ", line);
    wfree(u, kUnitRunLog, " \t\tVehicle type ", t, "not allowed");
    wfree(u, kUnitRunLog, " \t\tVelmorantis Will stop.");
    s.errcount.errt1 += 1;
    s.errcount.numerr += 1;
    parameter_file_fatal(s);
}

// A value outside its column's range ends the run, named with the range.
void check_type_values(Sim& s, int t, int line, const float (&v)[kTypeFields + 1]) {
    // Stops at the first refused column, so at most one value error is reported per run, with the
    // field number and the reason from the range.
    for (const TypeColumn& c : kTypeColumns) {
        const std::string why = c.range.refuses(v[c.field]);
        if (why.empty()) continue;
        wfree(s.units, kUnitRunLog, " " + std::string(kVehicleParamFile) + " Error", kErrTypeValue,
              "at line", line, "- vehicle type", t, "field", c.field,
              "- " + why + "; Velmorantis will stop");
        s.errcount.errt1 += 1;
        s.errcount.numerr += 1;
        parameter_file_fatal(s);
    }
}

// A record stored under a type number other than its position.
void position_warning(Sim& s, const std::string& name, int k, int t) {
    // The record still fills row t, not row k: type 7 given as the third record fills row 7 while
    // row 3 keeps what it held, and a repeated number overwrites the earlier row.
    if (t == k) return;
    wfree(s.units, kUnitRunLog, " File: ", fmt_a(name, kFullNameChars));
    wfree(s.units, kUnitRunLog, " Vehicle characteristics for vehicle type:", k,
          " read in as vehicle type:", t);
}

// One value per type, each 8 characters wide with the given decimals, so a line has kVehicleTypes
// times 8 characters after its label.
std::string row_of(const Array1<float>& col, int decimals) {
    std::string l;
    for (int t = 1; t <= kVehicleTypes; ++t) l += fmt_f(col(t), 8, decimals);
    return l;
}

// The same as above for column j of a two-column-indexed table.
std::string row_of(const Array2<float>& table, int j, int decimals) {
    std::string l;
    for (int t = 1; t <= kVehicleTypes; ++t) l += fmt_f(table(t, j), 8, decimals);
    return l;
}

// The echo of the type table, one line per column: the labels of the
// parameter file's echo (with their TABs) and of the older acceleration
// file's echo, which shows only the first 15 lines.
constexpr int         kEchoLines = 26;
// echo_types prints as many lines as its label list has, so the acceleration echo stops after the
// gear parameters, the first 15 rows of echo_values.
constexpr int         kAccelerationEchoLines = 15;
constexpr const char* kEchoLabels[kEchoLines]{
    " Type (#)     \t    :", " Mass (Kg)    \t    :", " Len (m)      \t    :",
    " %Mass on Axle\t    :", " Frict Coeff. \t    :", " Power (kW)   \t    :",
    " Trans Eff.   \t    :", " Drag Coef.  \t    :",  " Front Area   \t    :",
    " Roll Coef. 1 \t    :", " Roll Coef. 2 \t    :", " Roll Coef. 3 \t    :",
    " Pedal level  \t    :", " Gear par 1\t\t:",      " Gear par 2\t\t:",
    " Battery eff.\t    :",  " Min. SOC\t\t    :",    " Max. SOC\t\t    :",
    " EM eff\t\t    :",      " regen  eff        :",  " switching buffer  :",
    " Battery capacity  :",  " Auxiliary power   :",  " KZCPFM alpha0 \t:",
    " KZCPFM alpha1 \t:",    " KZCPFM alpha2 \t:"};
// Must follow the order of the first 15 rows of echo_values, because labels and values are paired
// by position.
constexpr const char* kAccelerationLabels[kAccelerationEchoLines]{
    " Type (#)     :", " Mass (Kg)    :", " Len (m)      :", " %Mass on Axle:", " Frict Coeff. :",
    " Power (kW)   :", " Trans Eff.   :", " Drag Coef.   :", " Front Area   :", " Roll Coef. 1 :",
    " Roll Coef. 2 :", " Roll Coef. 3 :", " Pedal level  :", " Gear par 1   :", " Gear par 2   :"};

// Builds its rows in the order of kEchoLabels. Engine type, electric machine power limit, initial
// state of charge and hybrid_alpha are not echoed.
std::array<std::string, kEchoLines> echo_values(const Sim& s) {
    const auto& vp = s.vehper;
    const auto& en = s.kzcpxm_energy;
    std::string types;
    for (int t = 1; t <= kVehicleTypes; ++t) types += fmt_i(t, 8);
    return {types,
            row_of(vp.vehmass, 1),
            row_of(vp.vehlen, 1),
            row_of(vp.axlmass, 1),
            row_of(vp.coeffric, 3),
            row_of(vp.vehkw, 1),
            row_of(vp.transeff, 3),
            row_of(vp.dragcoef, 3),
            row_of(vp.frntarea, 3),
            row_of(vp.rolcoef, 1, 3),
            row_of(vp.rolcoef, 2, 3),
            row_of(vp.rolcoef, 3, 3),
            row_of(vp.pedal, 3),
            row_of(vp.gr1, 3),
            row_of(vp.gr2, 3),
            row_of(vp.battery_eff, 3),
            row_of(vp.soc_min, 3),
            row_of(vp.soc_max, 3),
            row_of(vp.em_eff, 3),
            row_of(vp.reg_parm, 3),
            row_of(vp.elec_buff, 3),
            row_of(vp.battery_capacity, 3),
            row_of(vp.aux_power, 3),
            row_of(en.kzcpfm_alpha, 1, 3),
            row_of(en.kzcpfm_alpha, 2, 3),
            row_of(en.kzcpfm_alpha, 3, 3)};
}

// Values are indexed by the label position, so a label list must not hold more than kEchoLines
// entries; the callers pass 26 or 15.
void echo_types(Sim& s, std::span<const char* const> labels) {
    const auto values = echo_values(s);
    for (std::size_t i = 0; i < labels.size(); ++i)
        s.units.line(kUnitSummary, std::string(labels[i]) + values[i]);
}

// Every fault of the file ends the run where it is found.
void read_parameter_file(Sim& s, FreeReader& r, const std::string& name) {
    auto&       u = s.units;
    auto&       vp = s.vehper;
    auto&       en = s.kzcpxm_energy;
    std::string title;
    if (!r.text_line(title)) unreadable(s, name, 1);
    title = title.substr(0, kFullNameChars);
    wfree(u, kUnitSummary, "     - vehicle parameters file :", fmt_a(title, kFullNameChars));

    // Record 2 gives the count of types, the energy model and the link-updating mode. The count is
    // echoed as given, sign included.
    ReadResult rr = r.record(vp.nvtn, en.energy_model, en.kzcpxm_link_updating_mode);
    if (rr != ReadResult::ok) unreadable(s, name, 2);
    wfree(u, kUnitSummary, "     - Number of vehicle types:", vp.nvtn);
    wfree(u, kUnitSummary, "     - Energy Model           :", en.energy_model);
    // A negative count reads the same number of records as a positive one.
    vp.nvtn = std::abs(vp.nvtn);

    for (int k = 1; k <= vp.nvtn; ++k) {
        const int line = k + 2;
        int       t = 0;
        float     v[kTypeFields + 1] = {};
        r.start_record();
        rr = r.next(t);
        // Reading stops at the first field that fails, and any failure ends the run at line k + 2.
        for (int j = 2; j <= kTypeFields && rr == ReadResult::ok; ++j) rr = r.next(v[j]);
        if (rr != ReadResult::ok) unreadable(s, name, line);
        check_type_number(s, t, line);
        // Both checks come before store_record, so a refused record never reaches the tables.
        check_type_values(s, t, r.line(), v);
        store_record(s, t, v);
        en.hybrid_va = kHybridVa;
        en.hybrid_pa = kHybridPa;
        position_warning(s, name, k, t);
        clamp_pedal(s, t, name);
        // The cruise check runs only for the power model, and after the pedal has been clamped.
        if (en.energy_model == kPowerModel) check_cruise_use(s, t);
    }
    // Any record after the counted ones ends the run, even if every counted record was good.
    if (const auto extra = netin::record_beyond_count(r)) {
        netin::refuse_beyond_count(s, kVehicleParamFile, kErrTypesBeyond, vp.nvtn, *extra);
        parameter_file_fatal(s);
    }
    // Rows the file did not name keep their earlier values, so later code walks the whole table
    // whatever count the file gave.
    vp.nvtn = kVehicleTypes;
}

} // namespace

namespace {

// The heading of section 26, shared by init_veh_param and rdmaxacc.
void section_heading(Sim& s) {
    wfree(s.units, kUnitSummary, "        ");
    section_heading(s.units, kUnitSummary, " 26. Maximum Acceleration customization ");
}

// The built-in rows of everything but the propulsion and battery columns.
void builtin_mechanics(Sim& s) {
    // Rows come from bt::kTypes at index t - 1. Friction, rolling, pedal and gear values are the
    // same for every type. Engine, battery and electric values are left as they were.
    auto& vp = s.vehper;
    vp.nvtn = kVehicleTypes;
    for (int t = 1; t <= kVehicleTypes; ++t) {
        const auto& row = bt::kTypes[static_cast<std::size_t>(t - 1)];
        vp.vehname(t) = std::string(row.name);
        vp.vehkw(t) = row.kw;
        vp.vehmass(t) = row.mass;
        vp.vehlen(t) = row.length;
        vp.axlmass(t) = row.axle;
        vp.dragcoef(t) = row.drag;
        vp.frntarea(t) = row.front;
        vp.transeff(t) = row.transeff;
        vp.coeffric(t) = bt::kCoeffric;
        for (int j = 1; j <= 3; ++j) vp.rolcoef(t, j) = bt::kRolcoef[j - 1];
        vp.pedal(t) = bt::kPedal;
        vp.gr1(t) = bt::kGr1;
        vp.gr2(t) = bt::kGr2;
    }
}

// The records of "maxi_acc.dat": 13 values, or 15 with the low-speed limit
// when the count is negative.
// Every fault of the file ends the run where it is found.
void read_acceleration_file(Sim& s, FreeReader& r, const std::string& name) {
    auto&       u = s.units;
    auto&       vp = s.vehper;
    std::string title;
    if (!r.text_line(title)) unreadable(s, name, 1);
    // The title is cut to kShortTitleChars and its trailing spaces trimmed for the echo.
    wfree(u, kUnitSummary, "     - Acceleration Data file :",
          std::string(trim_right(title.substr(0, static_cast<std::size_t>(kShortTitleChars)))));
    int        count = 0;
    ReadResult rr = r.record(count);
    if (rr != ReadResult::ok) unreadable(s, name, 2);
    wfree(u, kUnitSummary, "     - Number of vehicle types:", count);
    // The count of values after the type number. A count of -3 reads three records of 14 values
    // each, including both gear parameters; a count of 3 reads 12 values, and the gear parameters
    // keep their built-in values.
    const int nvalues = count < 0 ? 14 : 12;
    for (int k = 1; k <= std::abs(count); ++k) {
        const int line = k + 2;
        int       t = 0;
        // Slots 1 to 14 are used; slot 0 stays unused.
        float     v[15] = {};
        r.start_record();
        rr = r.next(t);
        for (int j = 1; j <= nvalues && rr == ReadResult::ok; ++j) rr = r.next(v[j]);
        if (rr != ReadResult::ok) unreadable(s, name, line);
        check_type_number(s, t, line);
        vp.vehmass(t) = v[1];
        vp.vehlen(t) = v[2];
        vp.axlmass(t) = v[3];
        vp.coeffric(t) = v[4];
        vp.vehkw(t) = v[5];
        vp.transeff(t) = v[6];
        vp.dragcoef(t) = v[7];
        vp.frntarea(t) = v[8];
        for (int j = 1; j <= 3; ++j) vp.rolcoef(t, j) = v[8 + j];
        vp.pedal(t) = v[12];
        if (count < 0) {
            vp.gr1(t) = v[13];
            vp.gr2(t) = v[14];
        }
        position_warning(s, name, k, t);
        clamp_pedal(s, t, name);
    }
    wfree(u, kUnitSummary, "     - Read in Maximum Accelerations ");
}

} // namespace

// Every type gets the built-in mechanics plus the built-in engine, battery and electric-machine
// values. The initial state of charge and the model coefficients are not set here.
void init_veh_param(Sim& s) {
    section_heading(s);
    builtin_mechanics(s);
    auto& vp = s.vehper;
    for (int t = 1; t <= kVehicleTypes; ++t) {
        vp.engine_type(t) = bt::kEngineType;
        vp.battery_eff(t) = bt::kBatteryEff;
        vp.soc_min(t) = bt::kSocMin;
        vp.soc_max(t) = bt::kSocMax;
        vp.em_energy(t) = bt::kEmEnergy;
        vp.em_eff(t) = bt::kEmEff;
        vp.reg_parm(t) = bt::kRegParm;
        vp.elec_buff(t) = bt::kElecBuff;
        vp.battery_capacity(t) = bt::kBatteryCapacity;
        vp.aux_power(t) = bt::kAuxPower;
    }
}

// The built-in rows are loaded first, so types the file does not name keep them.
void rdmaxacc(Sim& s) {
    section_heading(s);
    builtin_mechanics(s);
    const std::string   name = input_path(s, kFileMaxAccelerations);
    netin::OptionalFile f(name, kFileMaxAccelerations);
    f.unreadable_ends_run = true;
    // Returns true because read_acceleration_file ends the run itself on any fault.
    const auto r = netin::read_optional(s, f, [&](FreeReader& in, netin::OptionalStop&) {
        read_acceleration_file(s, in, name);
        return true;
    });
    // builtin_mechanics already set this count, so this only restores it after a complete read.
    if (r == netin::OptionalRead::complete) s.vehper.nvtn = kVehicleTypes;
    // The table is echoed whether the file was read or absent.
    echo_types(s, kAccelerationLabels);
    if (r == netin::OptionalRead::absent)
        wfree(s.units, kUnitSummary, "     - No Maximum Acceleration file used");
}

void rd_veh_param(Sim& s) {
    auto& u = s.units;
    auto& en = s.kzcpxm_energy;
    // The energy model and link mode are reset before the read, so they stay 0 unless the file
    // sets them.
    en.energy_model = 0;
    en.kzcpxm_link_updating_mode = 0;
    en.veh_counter_eco.fill(1);
    const std::string name = input_path(s, kVehicleParamFile);
    wfree(u, kUnitSummary, "Checking the veh_parameters.dat");
    netin::OptionalFile f(name, kVehicleParamFile);
    f.opened = {"     -veh_parameters file   opened "};
    f.unreadable_ends_run = true;
    const auto r = netin::read_optional(s, f, [&](FreeReader& in, netin::OptionalStop&) {
        read_parameter_file(s, in, name);
        return true;
    });
    // Any result other than a complete read, absence included, writes the fallback lines below.
    if (r == netin::OptionalRead::complete) {
        echo_types(s, kEchoLabels);
    } else {
        wfree(u, kUnitSummary, "     - Vehicle parameter file veh_parameters.dat  not exist");
        wfree(u, kUnitSummary, "     - RE-Zizuz will be used as fuel consumption model");
        wfree(u, kUnitSummary, "     - Electric cars are not supported by RE-Zizuz");
    }
}

} // namespace velm
