/*
 * Tests rderrchk, which reads the error check file err_chk.dat into the 50 switches of
 * s->errflg.errchk and writes section 11 of runerr.out. Each test runs on a logged sim whose
 * switches all start at 5. It puts a file text in memory, runs rderrchk, then checks every switch,
 * the log text and that the input unit was closed again. The cases are an absent file, values
 * spread over lines in different ways, a short file, damaged files, and an overlong title with a
 * wide value.
 */
#include "core/driver/errchk.h"
#include "support/memory_run.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velm {
namespace {

// Every call writes this heading first; kNoValues ends the section whenever no switch was set.
const std::string kHeading = "         \n"
                             " ---------------------------------------------\n"
                             "  11. Error check flag settings      \n";
const std::string kNoValues = "      - No error check values set \n";

struct ErrchkTest : ::testing::Test {
    ErrchkTest() {
        // path1 is "in\dir\", 7 characters, matching lpath[1]; the file is looked up under that
        // prefix.
        s->filenam.path1 = "in\\dir\\";
        s->pathnam.lpath[1] = 7;
        // A preset of 5 lets each test tell a switch rderrchk cleared from one it never touched.
        for (int& v : s->errflg.errchk) v = 5; // left over: must be cleared
    }
    std::string log() const { return s->units.file_text("runerr.out"); }
    // Switches are indexed 1 to 50, so every loop over them runs k = 1..50.
    int         sw(int k) const { return s->errflg.errchk[k]; }

    std::unique_ptr<Sim> s = support::logged_sim();
};

// 50 values: switch k holds k * 100 - 1 for odd k and -k for even k.
std::string value(int k) {
    // For example, k = 3 gives "299", k = 4 gives "-4" and k = 50 gives "-50", so each switch is
    // distinct and half are negative.
    return std::to_string(k % 2 ? k * 100 - 1 : -k);
}

TEST_F(ErrchkTest, AbsentFileLeavesEverySwitchZero) {
    rderrchk(*s);
    // Without a file, the switches preset to 5 still end at zero, and the log holds only the
    // heading and kNoValues.
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(sw(k), 0) << k;
    EXPECT_EQ(log(), kHeading + kNoValues);
    EXPECT_FALSE(s->units.is_open(kUnitInput));
}

TEST_F(ErrchkTest, FiftyValuesReadAlikeOnAnyLines) {
    std::string ten_per_line = "Switches for the test run\n";
    std::string scattered = "Switches for the test run\n";
    for (int k = 1; k <= 50; ++k) {
        // A newline follows every tenth value, giving five lines of ten after the title.
        ten_per_line += value(k) + (k % 10 ? " " : "\n");
        // 1, 2, 3, ... values per line, commas and blanks mixed.
        scattered += value(k) + (k == 1 || k == 3 || k == 6 || k == 10 || k == 15 || k == 21 ||
                                         k == 28 || k == 36 || k == 45
                                     ? "\n"
                                     : ", ");
    }
    // The last line, values 46 to 50, ends in ", " before this newline, so a trailing separator
    // must be accepted.
    scattered += "\n";
    std::string first_log;
    for (const std::string& text : {ten_per_line, scattered}) {
        SCOPED_TRACE(text);
        // A fresh sim per layout keeps switches and log lines from carrying over between the two
        // runs.
        s = support::logged_sim();
        // The added "*" is the eighth character and is ignored because lpath[1] is 7.
        s->filenam.path1 = "in\\dir\\*"; // only the first lpath characters count
        s->pathnam.lpath[1] = 7;
        s->units.put_file("in\\dir\\err_chk.dat", text);
        rderrchk(*s);
        for (int k = 1; k <= 50; ++k) EXPECT_EQ(std::to_string(sw(k)), value(k)) << k;
        // The log must not depend on the layout, so the second run's log is compared with the
        // first.
        if (first_log.empty()) first_log = log();
        EXPECT_EQ(log(), first_log);
        EXPECT_FALSE(s->units.is_open(kUnitInput));
    }
    // The title "Switches for the test run" is 25 characters, padded with 15 blanks to 40. The
    // values follow in rows of ten, each right-aligned in 5 columns after a 10-blank indent.
    EXPECT_EQ(first_log, kHeading + "      - Error check file:" + "Switches for the test run" +
                             std::string(15, ' ') + "\n" +
                             "             99   -2  299   -4  499   -6  699   -8  899  -10\n"
                             "           1099  -12 1299  -14 1499  -16 1699  -18 1899  -20\n"
                             "           2099  -22 2299  -24 2499  -26 2699  -28 2899  -30\n"
                             "           3099  -32 3299  -34 3499  -36 3699  -38 3899  -40\n"
                             "           4099  -42 4299  -44 4499  -46 4699  -48 4899  -50\n"
                             "      - Read in error check values\n");
}

// A file that cannot be read whole sets no switch: one counted error names
// the line where it stopped.
TEST_F(ErrchkTest, ThirtyValuesSetNoSwitch) {
    std::string text = "Only thirty\n";
    for (int k = 1; k <= 30; ++k) text += std::to_string(k) + (k % 10 ? " " : "\n");
    s->units.put_file("in\\dir\\err_chk.dat", text);
    rderrchk(*s);
    // The 30 values that were read are not kept; all 50 switches end at zero.
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(sw(k), 0) << k;
    EXPECT_EQ(log(), kHeading + "      - Error check file:" + "Only thirty" + std::string(29, ' ') +
                         "\n" +
                         free_line(" err_chk.dat Error", 111310, "at line", 5,
                                   " - the file ends early or holds a value that is not a number;"
                                   " none of its records is used") +
                         "\n" + kNoValues);
    EXPECT_FALSE(s->units.is_open(kUnitInput));
}

TEST_F(ErrchkTest, DamagedFilesSetNoSwitch) {
    struct Case {
        const char* text;
        // line is the file line the error names: 1 for an empty file with no title, 2 or 3 for the
        // line holding the bad or missing value.
        int         line; // where reading stopped
    } const cases[] = {
        {"", 1}, // empty: no title
        {"title only\n", 2},
        {"t\n1 2 3 4 5 6 12.0 8\n", 2}, // not a whole number
        {"t\n1 2 3 x 5\n", 2},
        {"t\n1,,2\n", 2},
        {"t\n1 2\n-2147483648\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        s = support::logged_sim();
        // A fresh logged sim has no input directory set, so the file is put under its bare name.
        s->units.put_file("err_chk.dat", c.text); // no input directory
        rderrchk(*s);
        for (int k = 1; k <= 50; ++k) EXPECT_EQ(sw(k), 0) << k;
        EXPECT_TRUE(log().ends_with(kNoValues));
        EXPECT_NE(log().find(free_line(" err_chk.dat Error", 111310, "at line", c.line)),
                  std::string::npos)
            << log();
        // This error is counted in errt3 and not in errt1, so it is not fatal.
        EXPECT_EQ(s->errcount.errt1, 0);
        EXPECT_EQ(s->errcount.errt3, 1);
    }
}

TEST_F(ErrchkTest, TitleIsCutToFortyCharactersAndWideValuesOverflow) {
    // A 45-character title, then -123456 for switch 1 and zeros for switches 2 to 50.
    std::string text = std::string(45, 'T') + "\n-123456";
    for (int k = 2; k <= 50; ++k) text += " 0";
    s->units.put_file("in\\dir\\err_chk.dat", text + "\n");
    rderrchk(*s);
    EXPECT_EQ(sw(1), -123456); // kept as read: values are not range-checked
    const std::string l = log();
    EXPECT_NE(l.find("      - Error check file:" + std::string(40, 'T') + "\n"), std::string::npos);
    // -123456 does not fit the 5-column field and is printed as five asterisks.
    EXPECT_NE(l.find("\n          *****    0    0"), std::string::npos);
}

} // namespace
} // namespace velm
