/*
 * Checks that charcon2, charcon3, charcon5 and charcon7 each write an integer into a string of
 * exactly their width. By the table, flag 1 pads with blanks and flags 0 and 2 with zeros. A value
 * that does not fit leaves only the fill. Negative values are filled the same way in widths 2, 3
 * and 7, but width 5 keeps a sign up to -9999.
 */
#include "core/base/charcon.h"

#include <gtest/gtest.h>
#include <string>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

TEST(Charcon, Table) {
    using Fn = void (*)(int, std::string&, int);
    // One row: the converter, the width it must give, the value, the fill flag and the exact
    // expected text.
    struct Case {
        Fn          fn;
        int         width;
        int         ix;
        int         flag;
        const char* want;
    } const cases[] = {
        {charcon3, 3, 7, 1, "  7"},
        {charcon3, 3, 7, 2, "007"},
        {charcon3, 3, 7, 0, "007"},
        {charcon3, 3, 999, 1, "999"},
        {charcon3, 3, 1000, 1, "   "}, // does not fit: fill only
        {charcon3, 3, 1000, 0, "000"},
        {charcon3, 3, -1, 1, "   "},
        {charcon3, 3, -5, 2, "000"},
        {charcon7, 7, 3600, 1, "   3600"},
        {charcon7, 7, 9999999, 0, "9999999"},
        {charcon7, 7, 10000000, 1, "       "},
        {charcon7, 7, 10000000, 2, "0000000"},
        {charcon7, 7, -60, 1, "       "},
        {charcon2, 2, 0, 1, " 0"},
        {charcon2, 2, 0, 0, "00"},
        {charcon2, 2, 5, 1, " 5"},
        {charcon2, 2, 99, 1, "99"},
        {charcon2, 2, 100, 1, "  "},
        {charcon2, 2, 100, 0, "00"},
        {charcon2, 2, -3, 0, "00"},
        {charcon5, 5, -12, 1, "  -12"},
        {charcon5, 5, -12, 0, "00-12"},
        {charcon5, 5, -1, 1, "   -1"},
        {charcon5, 5, -9999, 1, "-9999"},
        {charcon5, 5, -10000, 1, "     "}, // five digits and a sign do not fit
        {charcon5, 5, -99999, 0, "00000"},
        {charcon5, 5, -2147483647 - 1, 1, "     "},
        {charcon5, 5, 99999, 1, "99999"},
        {charcon5, 5, 100000, 1, "     "},
        {charcon5, 5, 0, 1, "    0"},
        {charcon5, 5, 0, 2, "00000"},
        {charcon5, 5, 42, 1, "   42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << " ix " << c.ix << " flag " << c.flag);
        // The starting text is longer than any width, so a converter that only overwrote a prefix
        // would fail both checks below.
        std::string y = "previous text";
        c.fn(c.ix, y, c.flag);
        EXPECT_EQ(y, c.want);
        EXPECT_EQ(static_cast<int>(y.size()), c.width);
    }
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
