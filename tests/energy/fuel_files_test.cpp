// The fuel, emission and wind input files: what each reader keeps, echoes and
// reports for whole, broken and missing files.
#include "core/energy/energy.h"
#include "core/energy/fuel_coefficients.h"
#include "network/network_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

using testing_network::contains;
using testing_network::has_line;
using testing_network::NetRun;

// The same lookup as readfuel's defaults use: built-in row t-1 at the flattened slot for (e, b, i,
// j). It gives the expected values when the listing prints built-ins.
float builtin(int t, int e, int b, int i, int j) {
    return builtin_fuel::coefficients()[static_cast<std::size_t>(t - 1)]
                                       [static_cast<std::size_t>(fuel_coef_index(e, b, i, j))];
}

// A distinct coefficient for each record (0..47) and acceleration power: the
// measure's constant (fuel about exp(-7.5) l/s, CO2 about exp(7) mg/s, the
// other species about exp(1) mg/s) and small terms that move the exponent
// by less than 0.7 anywhere the regression is evaluated, so that every rate
// is one a vehicle could give.
float file_value(int record, int j) {
    // Records follow the file layout: 8 per measure (e = record/8+1), 4 speed rows per branch (i =
    // record%4), and the branch is (record/4)%2+1, as type1_is_file decodes it. That makes 6 × 2 ×
    // 4 = 48 records.
    const int   e = record / 8 + 1, i = record % 4;
    // The numerator 4·record + j + 1 is unique per coefficient, and dividing by 100^i and 10^j
    // keeps high powers small. For record 1 (i = 1) and j = 0 this gives 5e-4/100 = 5e-6.
    const float distinct = static_cast<float>(4 * record + j + 1) * 1.0e-4f /
                           std::pow(100.0f, static_cast<float>(i)) /
                           std::pow(10.0f, static_cast<float>(j));
    // Record 0, j = 0 gives the fuel constant -7.5 + 1e-4 = -7.4999, so exp is about 5.5e-4 l/s.
    if (i == 0 && j == 0) return (e == 1 ? -7.5f : e == 5 ? 7.0f : 1.0f) + distinct;
    return distinct;
}

// A value as the file writes it: every digit the float needs.
std::string value_text(float v) {
    char buf[32];
    // %.9g prints enough significant digits for any float to read back to the identical value.
    // type1_is_file relies on that with an exact !=.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// A coefficient file of `records` records; labels[record] replaces the three
// labels of that record.
std::string coef_file(int records, const std::string& special_labels = "", int special = -1) {
    std::string text = "city car\n";
    for (int r = 0; r < records; ++r) {
        // Labels "9 9 9" on every other record show that the reader places records by their order,
        // not by their labels. special_labels may hold more than three fields and so add values
        // ahead of the record's four.
        text += r == special ? special_labels : "9 9 9";
        // r%48 makes a 49th record repeat record 0's values, so it cannot be told apart by
        // content.
        for (int j = 0; j < 4; ++j) text += " " + value_text(file_value(r % 48, j));
        text += "\n";
    }
    return text;
}

// text with its line n (from 1) repeated after itself.
std::string twice(const std::string& text, int n) {
    // Steps past n-1 newlines to reach the start of line n. The text must have at least n lines.
    std::size_t at = 0;
    for (int k = 1; k < n; ++k) at = text.find('\n', at) + 1;
    const std::size_t end = text.find('\n', at) + 1;
    return text.substr(0, end) + text.substr(at, end - at) + text.substr(end);
}

// Exact comparison of all 192 coefficients of type 1 against what coef_file wrote.
bool type1_is_file(const Sim& s) {
    for (int r = 0; r < 48; ++r)
        for (int j = 0; j < 4; ++j) {
            const int e = r / 8 + 1, b = (r / 4) % 2 + 1, i = r % 4;
            if (s.fuel.fuelcoef(1, e, b, i, j) != file_value(r, j)) return false;
        }
    return true;
}

// Compares whole type rows, so a stale single value, like the 5.0 planted below, makes this fail.
bool all_builtin(const Sim& s, int first_type) {
    for (int t = first_type; t <= 25; ++t)
        if (s.fuel.fuelcoef.type(t) !=
            builtin_fuel::coefficients()[static_cast<std::size_t>(t - 1)])
            return false;
    return true;
}

TEST(FuelCoefficientFile, WholeBrokenAndMissingFiles) {
    const std::string kDefault = free_line("     - Default fuel/emiss rates");
    struct Case {
        const char* name;
        std::string file; // "" = absent
        bool        replaced;
        int         code_line; // line named with 710510; 0 = none
        const char* log_part;
        const char* why = ""; // part of the 710510 line
    };
    const Case cases[] = {
        {"no file", "", false, 0, ""},
        {"48 records, arbitrary labels", coef_file(48), true, 0, ""},
        {"a 49th record", coef_file(49), false, 50, "", "a record beyond the 48 (line 50)"},
        {"line 7 given twice: named as the repeat, not as a shifted coefficient",
         twice(coef_file(48), 7), false, 50, "",
         "a record beyond the 48 (line 50): a record given twice? line 8 repeats line 7"},
        {"line 49 given twice", twice(coef_file(48), 49), false, 50, "",
         "a record given twice? line 50 repeats line 49"},
        {"a coefficient of 1e30: the HC rate of the set at lines 10 to 13",
         coef_file(48, "1 1 1 1e30", 9), false, 10, "",
         "HC rate inf mg/s at 1 km/h and 0 km/h/s (records at lines 10 to 13)"},
        {"a speed-cubed coefficient of 0.1: the decelerating fuel rate",
         coef_file(48, "1 1 1 0.1", 7), false, 6, "", "fuel rate"},
        {"48 records and blank lines", coef_file(48) + "\n  \n", true, 0, ""},
        {"label -1 in field 2: reported, record used", coef_file(48, "3 -1 2", 5), true, 0,
         " Fuel coefficient file error - Field 2"},
        {"40 records", coef_file(40), false, 42, ""},
        {"a coefficient that is not a number", coef_file(48, "1 1 1 x", 10), false, 12, ""},
        {"an empty file", " ", false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        // A stale value from an earlier run: readfuel must restore the whole built-in table before
        // it reads, or before it falls back.
        r.s.fuel.fuelcoef(3, 1, 1, 0, 0) = 5.0f; // left from an earlier run
        if (!c.file.empty()) r.s.units.put_file("fuelemis.dat", c.file);
        readfuel(r.s);
        const std::string sum = r.summary();
        const std::string log = r.log();
        EXPECT_TRUE(has_line(sum, free_line(" 36. Instantaneous Fuel and Emissions "))) << sum;
        EXPECT_EQ(type1_is_file(r.s), c.replaced);
        // When type 1 comes from the file, types 2..25 must still be built-ins. When the file is
        // refused, type 1 must be built-in too.
        EXPECT_TRUE(all_builtin(r.s, c.replaced ? 2 : 1)) << "built-ins restored";
        EXPECT_EQ(r.s.fuel.fuelmeth, c.replaced ? 2 : 1);
        EXPECT_EQ(has_line(sum, kDefault), !c.replaced) << sum;
        // The first record's echo: type, measure and speed row, then 16.8 exponents.
        std::string echo1 = fmt_i(1, 3) + fmt_i(1, 3) + fmt_i(1, 3);
        for (int j = 0; j < 4; ++j) echo1 += fmt_e(file_value(0, j), 16, 8);
        EXPECT_EQ(has_line(sum, echo1), c.replaced) << "nothing half-read is echoed";
        const bool coded = contains(log, free_line("fuelemis.dat", " Error", 710510));
        EXPECT_EQ(coded, c.code_line > 0) << log;
        // Each refused file counts exactly one error, even when several of its records are bad.
        EXPECT_EQ(r.s.errcount.numerr, c.code_line > 0 ? 1 : 0) << "a broken file is counted";
        EXPECT_EQ(contains(sum, "Custom Fuel and Emissions  provided"), c.replaced) << sum;
        if (c.code_line > 0) {
            EXPECT_TRUE(
                contains(log, free_line("fuelemis.dat", " Error", 710510, "at line", c.code_line)))
                << log;
            EXPECT_TRUE(contains(log, c.why)) << log;
        }
        if (*c.log_part) {
            EXPECT_TRUE(has_line(log, free_line(c.log_part))) << log;
        }
        // The field-error line belongs only to the label case, where the record is still used and
        // the file is accepted.
        EXPECT_EQ(contains(log, "Fuel coefficient file error"), *c.log_part != '\0') << log;
    }
}

// A file written to the layout: labels 1, the measure and the speed row, and
// each measure's constant only (fuel and CO2 as the built-in type 1, the
// other species exp(0) = 1 mg/s); `changes` replace whole records (0..47).
std::string layout_file(const std::vector<std::pair<int, std::string>>& changes) {
    // The labels are 1, then e, then speed row 1..4. Only row 1 carries a constant, so every rate
    // is exp(constant): the fuel and CO2 constants of built-in type 1, and exp(0) = 1 mg/s for the
    // other species.
    std::string file = "t\n";
    for (int k = 0; k < 48; ++k) {
        const int   e = k / 8 + 1, row = k % 4 + 1;
        std::string rec = "1 " + std::to_string(e) + " " + std::to_string(row) + " " +
                          (row > 1  ? "0"
                           : e == 1 ? "-7.73452"
                           : e == 5 ? "6.914935"
                                    : "0") +
                          " 0 0 0";
        // A change replaces record k wholesale, labels included, so a case can also put a record's
        // values in the wrong row.
        for (const auto& [at, text] : changes)
            if (at == k) rec = text;
        file += rec + "\n";
    }
    return file;
}

// "No particulates" (or no HC) is a constant of -1e8: a rate of 0, kept. A
// fuel or CO2 rate of 0, or any rate beyond what a vehicle gives, anywhere
// the regression is evaluated, would falsify every figure of the run: the
// file is refused with the rate, where it falls and the records that give
// it, and the built-in coefficients are used.
TEST(FuelCoefficientFile, RatesOutsideWhatAVehicleGivesAreRefused) {
    struct Case {
        const char*                              name;
        std::vector<std::pair<int, std::string>> changes;
        int                                      line; // 0: the file is used
        const char*                              why;
    } const cases[] = {
        {"no particulates", {{40, "1 6 1 -1e8 0 0 0"}, {44, "1 6 1 -1e8 0 0 0"}}, 0, ""},
        {"no HC", {{8, "1 2 1 -1e9 0 0 0"}}, 0, ""},
        {"fuel constant -1e9",
         {{0, "1 1 1 -1e9 0 0 0"}},
         2,
         "fuel rate 0 l/s at 0 km/h and 0 km/h/s (records at lines 2 to 5) is outside 1e-05 to "
         "0.1 l/s"},
        {"decelerating fuel constant -2147483648",
         {{4, "1 1 1 -2147483648 0 0 0"}},
         6,
         "fuel rate 0 l/s at 0 km/h and -5 km/h/s (records at lines 6 to 9)"},
        {"CO2 constant -1e9", {{32, "1 5 1 -1e9 0 0 0"}}, 34, "CO2 rate 0 mg/s"},
        {"fuel growing with speed to 0.6 l/s", {{1, "1 1 2 0.06 0 0 0"}}, 2, "fuel rate 0.10"},
        {"CO above a kilogram a second", {{16, "1 3 1 14 0 0 0"}}, 18, "CO rate 12026"},
        {"the fuel constant given twice moves it into the speed row",
         {{1, "1 1 1 -7.73452 0 0 0"}},
         2,
         "at 1 km/h and 0 km/h/s (records at lines 2 to 5) is outside 1e-05 to 0.1 l/s (a "
         "record out of place? line 3 repeats line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        r.s.units.put_file("fuelemis.dat", layout_file(c.changes));
        readfuel(r.s);
        const std::string log = r.log();
        EXPECT_EQ(r.s.fuel.fuelmeth, c.line == 0 ? 2 : 1) << log;
        EXPECT_EQ(r.s.errcount.numerr, c.line == 0 ? 0 : 1) << log;
        if (c.line == 0) {
            for (const auto& [k, text] : c.changes) {
                // The changed line is read back as three labels and the constant, so the expected
                // value is parsed from the same text that went into the file.
                double label[3] = {}, constant = 0.0;
                std::sscanf(text.c_str(), "%lf %lf %lf %lf", &label[0], &label[1], &label[2],
                            &constant);
                // Maps the record back to (e, b, i) exactly as the file layout fixes it, and
                // compares the constant at j = 0.
                EXPECT_EQ(r.s.fuel.fuelcoef(1, k / 8 + 1, (k / 4) % 2 + 1, k % 4, 0),
                          static_cast<float>(constant))
                    << "record " << k << " is kept as written";
            }
            continue;
        }
        EXPECT_TRUE(contains(log, free_line("fuelemis.dat", " Error", 710510, "at line", c.line)))
            << log;
        EXPECT_TRUE(contains(log, c.why)) << log;
        // A refused file leaves every type on its built-in table, type 1 included.
        EXPECT_TRUE(all_builtin(r.s, 1)) << "the built-in type 1 is back";
    }
}

// The regression is fitted up to 120 km/h and prices a faster vehicle as at
// 120 km/h: the run log names the links whose free speed is above it, once,
// and only when the regression prices the run.
TEST(FuelCoefficientFile, LinksFasterThanTheFittedRangeAreNamed) {
    // Link speeds set to 0 are left uncoded, so only coded links can be named. Exactly 120 is not
    // above 120.
    const std::string kLine = " Fuel and emissions: links with a free speed above 120 km/h:";
    struct Case {
        const char*        name;
        std::vector<float> speeds; // free speed of links 1, 2, ... (km/h); 0: link not coded
        int                model;  // energy model of the run
        const char*        named;  // the links the line names; "" = no line
    };
    const Case cases[] = {
        {"none above 120 (120 itself is priced as driven)", {50, 120, 119.9f}, 0, ""},
        {"two above 120, one not coded between them", {146.7f, 120, 0, 200, 90}, 0, " 1 4"},
        {"the power-based model has no speed limit", {146.7f, 200}, kPowerModel, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        // A model of 0 leaves the regression pricing the run. kPowerModel must suppress the line
        // entirely.
        r.s.kzcpxm_energy.energy_model = c.model;
        r.s.link2.mlnum = static_cast<int>(c.speeds.size());
        for (int l = 1; l <= r.s.link2.mlnum; ++l) {
            const float v = c.speeds[static_cast<std::size_t>(l - 1)];
            if (v == 0.0f) continue; // llength and freespd keep "not coded"
            r.s.link4.llength(l) = 1.0f;
            r.s.link4.freespd(l) = v;
        }
        readfuel(r.s);
        const std::string log = r.log();
        const std::size_t at = log.find(kLine);
        if (*c.named == '\0') {
            EXPECT_EQ(at, std::string::npos) << log;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << log;
        // Searching again from just past the first hit must fail, which proves the note is written
        // only once.
        EXPECT_EQ(log.find(kLine, at + 1), std::string::npos) << "one line: " << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        // The named links are the text between the header and the " -" that opens the explanation.
        // In the second case that is " 1 4": link 3 is uncoded and link 2 is exactly 120.
        EXPECT_EQ(line.substr(kLine.size(), line.find(" -") - kLine.size()), c.named) << line;
        EXPECT_TRUE(contains(line, "priced as at 120 km/h")) << line;
        EXPECT_EQ(r.s.errcount.numerr, 0) << "a note, not an error";
    }
}

TEST(FuelCoefficientFile, EchoUsesSixteenColumnExponents) {
    NetRun r;
    r.s.units.put_file("fuelemis.dat", layout_file({}));
    readfuel(r.s);
    // The fuel constant -7.73452 is printed as a 16-wide, 8-digit mantissa exponent:
    // -0.77345200E+01.
    EXPECT_TRUE(has_line(r.summary(), "  1  1  1 -0.77345200E+01  0.00000000E+00  0.00000000E+00"
                                      "  0.00000000E+00"))
        << r.summary();
}

TEST(FuelCoefficientFile, ListingShowsTheFileForTypeOneAndBuiltInsForTheRest) {
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "errchk(1) = -1" : "errchk(1) = 0");
        NetRun r;
        // errchk -1 turns on the full table listing, and 0 leaves it out. Both runs use the same
        // file, so only the switch differs.
        r.s.errflg.errchk[kCoefListingSwitch] = listed ? -1 : 0;
        r.s.units.put_file("fuelemis.dat", coef_file(48));
        readfuel(r.s);
        const std::string sum = r.summary();
        auto              row = [](int t, int e, int i, const float(&k)[4]) {
            std::string l = "    " + fmt_i(t, 3) + fmt_i(e, 3) + fmt_i(i, 3);
            // The listing uses 13-wide, 5-digit exponents, unlike the 16.8 echo of the file
            // records.
            for (float v : k) l += fmt_e(v, 13, 5);
            return l;
        };
        const float file_row[4] = {file_value(0, 0), file_value(0, 1), file_value(0, 2),
                                   file_value(0, 3)};
        const float truck_row[4] = {builtin(25, 1, 1, 0, 0), builtin(25, 1, 1, 0, 1),
                                    builtin(25, 1, 1, 0, 2), builtin(25, 1, 1, 0, 3)};
        EXPECT_EQ(has_line(sum, "    vt mo sp    0         a         a*a       a*a*a"), listed);
        EXPECT_EQ(has_line(sum, row(1, 1, 1, file_row)), listed) << sum;
        // Type 25 is listed from builtin(), which shows that the file replaces only type 1.
        EXPECT_EQ(has_line(sum, row(25, 1, 1, truck_row)), listed) << sum;
    }
}

TEST(SpeedModelParameters, DefaultsFileAndBrokenFile) {
    // The layout is a title, a temperature, two ratings, then for each of HC, CO and NOx a 3×4
    // table, a 2×4 cold-fuel table and a 3×4 cold-emissions table.
    const std::string good = "my parameters\n"
                             "15.5\n"
                             "20.1 30.2\n"
                             "HC\n1 2 3 4\n5 6 7 8\n9 10 11 12\n"
                             "CO\n1 1 1 1\n1 1 1 1\n1 1 1 1\n"
                             "NOx\n2 2 2 2\n2 2 2 2\n2 2 2 2\n"
                             "'cold fuel'\n40 1 2 3\n41 4 5 6\n"
                             "'cold emissions'\n1 2 3 4\n5 6 7 8\n9 10 11 12\n";
    struct Case {
        const char* name;
        std::string file; // "" = absent
        bool        read;
        const char* log_part;
    };
    const Case cases[] = {
        {"no file: defaults, nothing said", "", false, ""},
        {"a whole file", good, true, "    - Reading custom environmental parameters "},
        {"ends after the emission tables", good.substr(0, good.find("'cold fuel'")), false,
         "fuelemis.dat Error      710520 at line"},
        {"a rating that is not a number", "t\n15.5\n20.1 fast\n", false,
         "fuelemis.dat Error      710520 at line           3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        // The default tables leave (2,2,2) at 0, so this stale 99 must be cleared whenever
        // defaults are loaded.
        r.s.fuel.emiss(2, 2, 2) = 99.0f; // left from an earlier run
        if (!c.file.empty()) r.s.units.put_file("fuelemis.dat", c.file);
        float temp = 0.0f;
        infuel(r.s, temp);
        const auto& f = r.s.fuel;
        if (c.read) {
            EXPECT_FLOAT_EQ(temp, 15.5f);
            EXPECT_FLOAT_EQ(f.eparat(2), 30.2f);
            // emiss(speed power + 1, temperature power + 1, species): HC table, row 3, column 4
            // holds 12.
            EXPECT_FLOAT_EQ(f.emiss(4, 3, 1), 12.0f) << "speed power 3, temperature power 2, HC";
            EXPECT_FLOAT_EQ(f.emiss(2, 2, 3), 2.0f);
            EXPECT_FLOAT_EQ(f.coldfuel(2, 1), 41.0f);
            EXPECT_FLOAT_EQ(f.coldemis(3, 4), 12.0f);
        } else {
            // Any failure, not only a missing file, leaves the temperature and every table at the
            // defaults. Nothing from a half-read file stays.
            EXPECT_FLOAT_EQ(temp, 21.0f);
            EXPECT_FLOAT_EQ(f.eparat(1), 11.8f);
            EXPECT_FLOAT_EQ(f.eparat(2), 8.9f);
            EXPECT_FLOAT_EQ(f.emiss(1, 1, 1), -1.512318f);
            EXPECT_FLOAT_EQ(f.emiss(3, 1, 1), -0.00048692f);
            EXPECT_FLOAT_EQ(f.emiss(2, 2, 2), 0.0f) << "unknown polynomials are 0";
            EXPECT_FLOAT_EQ(f.coldfuel(2, 4), 5.8f);
            EXPECT_FLOAT_EQ(f.coldemis(1, 1), 17.1558f);
            EXPECT_FLOAT_EQ(f.coldemis(3, 3), -0.0005f);
        }
        if (*c.log_part) {
            EXPECT_TRUE(contains(r.log(), c.log_part)) << r.log();
        } else {
            // A missing file is silent: the log must stay empty, not merely free of errors.
            EXPECT_EQ(r.log(), "");
        }
        // Unit 30 must be closed again on every path, including a file broken part-way.
        EXPECT_FALSE(r.s.units.is_open(30));
    }
}

TEST(SpeedModelParameters, SecondFileIsOptionalToNothing) {
    NetRun r;
    r.s.fuel.eparat(1) = 3.0f;
    float temp = 7.0f;
    infuel2(r.s, temp);
    // With no fuel.fac, infuel2 leaves the caller's temperature and the stored rating untouched.
    EXPECT_FLOAT_EQ(temp, 7.0f);
    EXPECT_FLOAT_EQ(r.s.fuel.eparat(1), 3.0f);
    r.s.units.put_file("fuel.fac", "t\n-3\n1 2\n");
    infuel2(r.s, temp);
    // Once the file exists, a break after the title falls back to the defaults, temperature 21
    // included.
    EXPECT_FLOAT_EQ(temp, 21.0f) << "broken after its title: defaults";
    EXPECT_TRUE(contains(r.log(), "fuel.fac Error      710520")) << r.log();
}

TEST(WindHeadingFile, CountsResolutionAndBrokenFiles) {
    // The counts line gives stations, readings and resolution. Each station line is id, x and y. A
    // reading line is heading, speed and a second value per station.
    const std::string two = "two masts\n2 1 4\n1 0.5 0.6\n2 3.0 4.0\n1 90 12.5 2 180 8 1\n";
    std::string       eleven = "big\n11 1 3\n";
    for (int i = 1; i <= 11; ++i) eleven += std::to_string(i) + " 1 1\n";
    struct Case {
        const char* name;
        std::string file; // "" = absent
        int         stations, readings, resolution;
        int         code_line; // line named with 710530; 0 = none
    };
    const Case cases[] = {
        {"no file", "", 0, 0, 0, 0},
        {"two stations, one reading", two, 2, 1, 4, 0},
        {"resolution 0 becomes 1", "t\n0 0 0\n", 0, 0, 1, 0},
        {"resolution 25 becomes 10", "t\n0 0 25\n", 0, 0, 10, 0},
        {"11 stations", eleven, 0, 0, 0, 2},
        {"11 readings", "t\n1 11 3\n1 1 1\n", 0, 0, 0, 2},
        {"a reading cut short", "t\n2 1 4\n1 0.5 0.6\n2 3.0 4.0\n1 90 12.5 2\n", 0, 0, 0, 6},
        {"no counts", "t\n", 0, 0, 0, 2}, // a file there but not read whole is an error too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetRun r;
        // A stale heading must be cleared even when the file is missing or broken.
        r.s.wind.wndhd(5, 5) = 7.0f; // left from an earlier run
        if (!c.file.empty()) r.s.units.put_file("windhead.dat", c.file);
        rdwindhd(r.s);
        const auto&       w = r.s.wind;
        const std::string sum = r.summary();
        EXPECT_EQ(w.nwndst, c.stations);
        EXPECT_EQ(w.nwndrd, c.readings);
        EXPECT_EQ(w.nwnres, c.resolution);
        EXPECT_FLOAT_EQ(w.wndhd(5, 5), 0.0f);
        // A run counts as complete when any count was kept. A refused file keeps all three counts
        // at 0, so it is treated like no file.
        const bool complete = c.stations + c.readings + c.resolution > 0;
        EXPECT_EQ(has_line(sum, free_line("     - no wind speed data specified     ")), !complete)
            << sum;
        EXPECT_EQ(has_line(sum, free_line("     - wind heading data complete ")), complete);
        if (!complete) {
            // The default wind has one station with heading 135 and speeds 10 and 1.
            EXPECT_FLOAT_EQ(w.wndsta(1, 1), 1.0f);
            EXPECT_FLOAT_EQ(w.wndhd(1, 1), 135.0f);
            EXPECT_FLOAT_EQ(w.wndspd(1, 1, 1), 10.0f);
            EXPECT_FLOAT_EQ(w.wndspd(1, 1, 2), 1.0f);
            EXPECT_FALSE(contains(sum, "number of wind stations")) << "nothing half-read is echoed";
        }
        if (c.code_line > 0) {
            EXPECT_TRUE(contains(
                r.log(), free_line("windhead.dat", " Error", 710530, "at line", c.code_line)))
                << r.log();
        } else {
            EXPECT_FALSE(contains(r.log(), "710530")) << r.log();
        }
        // Wind errors are counted in errt3, one per broken file, not in numerr like the fuel file.
        EXPECT_EQ(r.s.errcount.errt3, c.code_line > 0 ? 1 : 0);
        EXPECT_FALSE(r.s.units.is_open(kUnitInput));
    }
}

TEST(WindHeadingFile, StationsAndReadingsEcho) {
    NetRun r;
    r.s.units.put_file("windhead.dat",
                       "two masts\n2 1 4\n1 0.5 0.6\n2 3.0 4.0\n1 90 12.5 2 180 8 1\n");
    rdwindhd(r.s);
    const auto& w = r.s.wind;
    // wndsta(station, field): station 2's second field is its y coordinate, 4.0.
    EXPECT_FLOAT_EQ(w.wndsta(2, 2), 4.0f);
    // wndhd(reading, station): reading 1 gives station 2 a heading of 180.
    EXPECT_FLOAT_EQ(w.wndhd(1, 2), 180.0f);
    EXPECT_FLOAT_EQ(w.wndspd(1, 1, 1), 12.5f);
    // wndspd(reading, station, k): station 2's second value in reading 1 is 1.
    EXPECT_FLOAT_EQ(w.wndspd(1, 2, 2), 1.0f);
    const std::string sum = r.summary();
    for (const std::string& l :
         {free_line(" 42. Wind Heading Data        "),
          free_line("     - Wind Heading File Opened "),
          free_line("     - wind heading file:", fmt_a("two masts", 40)),
          free_line("     - resolution of dispersion:", 4),
          free_line("     - wind station:", 2, " x-coord:", 3.0f, " y-coord:", 4.0f),
          std::string("          - station:    1  heading: 90.0  speeds:  12.5   2.0"),
          std::string("          - station:    2  heading:180.0  speeds:   8.0   1.0"),
          free_line("     ")})
        EXPECT_TRUE(has_line(sum, l)) << l << "\n" << sum;
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
