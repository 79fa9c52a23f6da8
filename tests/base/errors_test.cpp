#include "core/base/errors.h"

#include "support/memory_run.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

struct ErrorsTest : ::testing::Test {
    ErrorsTest() {
        EXPECT_TRUE(s->units.open_write(kUnitRunLog, "runerr.out"));
        EXPECT_TRUE(s->units.open_write(kUnitSummary, "summary.out"));
    }
    std::string          console;
    support::BoxRecorder fe;
    std::unique_ptr<Sim> s = support::memory_sim(&console, &fe);
};

std::string pad(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

TEST_F(ErrorsTest, ListerrByStage) {
    const std::string name = pad("in\\incident.dat", 60);
    struct Case {
        int         typerr;
        std::string run_log;
        int         counted; // added to numerr and errt1
    } const cases[] = {
        {kReadOpen, " ERROR 1020\n Cannot find file:            5  " + name + "\n\n", 1},
        {kReadTitle, " ERROR 1021\n The file            5 " + name + " contains no data\n\n", 1},
        {kReadData,
         " ERROR 1022\n Out of data/data error in file:            5 " + name +
             "\n Attempting to read to LINE          12\n\n",
         1},
        {kReadOutOfData,
         " ERROR 1023\n Out of data:            5 " + name +
             "\n Attempting to read to LINE          12\n\n",
         1},
        {5, "", 0},
        {-1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typerr);
        auto t = support::logged_sim(support::Opened::run_log_and_summary);
        t->errcount.numerr = 4;
        t->errcount.errt1 = 2;
        listerr(*t, "in\\incident.dat", 5, 12, c.typerr, t->errcount.numerr);
        EXPECT_EQ(t->units.file_text("runerr.out"), c.run_log);
        EXPECT_EQ(t->units.file_text("summary.out"), "");
        EXPECT_EQ(t->errcount.numerr, 4 + c.counted);
        EXPECT_EQ(t->errcount.errt1, 2 + c.counted);
    }
}

TEST_F(ErrorsTest, ListerrCompleteFileGoesToTheSummaryOutput) {
    s->filenam.ftitle(5) = "Incidents of the morning peak";
    s->filenam.mastitle = "Master title";
    int count = 0;
    listerr(*s, "incident.dat", 5, 9, kReadComplete, count);
    listerr(*s, "run.master", 0, 30, kReadComplete, count);
    EXPECT_EQ(s->units.file_text("summary.out"),
              "  \n"
              "     - Complete file:   5   " +
                  pad("incident.dat", 60) + "\n" + "     - " +
                  pad("Incidents of the morning peak", 300) + "\n" +
                  // The master file (slot 0): no blank line, the master title.
                  "     - Complete file:   0   " + pad("run.master", 60) + "\n" + "     - " +
                  pad("Master title", 300) + "\n");
    EXPECT_EQ(s->units.file_text("runerr.out"), "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s->errcount.errt1, 0);
}

TEST_F(ErrorsTest, ListerrCutsLongNamesToSixtyCharacters) {
    const std::string long_name = std::string(59, 'a') + "bcdef";
    listerr(*s, long_name, 2, 1, kReadOpen, s->errcount.numerr);
    EXPECT_EQ(s->units.file_text("runerr.out"),
              " ERROR 1020\n Cannot find file:            2  " + long_name.substr(0, 60) + "\n\n");
}

TEST_F(ErrorsTest, PopBoxWithThreeLines) {
    std::string                    title = "Incident warning   ";
    const std::vector<std::string> mes = {"Link 12 is closed   ", "", "  from 300 s "};
    pop_box(*s, 3, title, mes);
    const std::string text = "Link 12 is closed\r\r  from 300 s\r";
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].title, "Incident warning");
    EXPECT_EQ(fe.boxes[0].text, text);
    EXPECT_EQ(title, "Incident warning*");
    // The window shows the box; the console does not show it a second time.
    EXPECT_EQ(console, "");
}

TEST_F(ErrorsTest, PopBoxCutsAtStarsAndAtThreeThousandCharacters) {
    std::string                    title = "Half*title";
    const std::vector<std::string> mes = {"one", "two*three", "four"};
    pop_box(*s, 3, title, mes);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].title, "Half");
    EXPECT_EQ(fe.boxes[0].text, "one\rtwo");

    // A count beyond the lines given is cut to them; the text to 3000.
    const std::vector<std::string> big(4, std::string(900, 'x'));
    title = "Big";
    pop_box(*s, 10, title, big);
    ASSERT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(fe.boxes[1].text.size(), 3000u);
    EXPECT_EQ(fe.boxes[1].text.substr(2702), "\r" + std::string(297, 'x')); // 3 x (900 + CR) + 297

    // Without a front end the console shows the box once, a line for each of
    // its lines.
    s->fe = nullptr;
    title = "Quiet";
    pop_box(*s, 2, title, mes);
    EXPECT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(console, "\n==== Quiet ====\n  one\n  two\n\n");
}

// fatal_error only ends the run where it stands: the run's end (the run
// summary, the termination box, the files closed) is the one every run with
// fatal errors goes through, after the run driver has caught it.
TEST_F(ErrorsTest, FatalErrorCountsTheErrorAndThrows) {
    s->units.line(kUnitRunLog, "the caller's own line");
    EXPECT_THROW(fatal_error(*s), FatalRunError);
    EXPECT_EQ(s->errcount.errt1, 1); // a termination always counts
    EXPECT_TRUE(fe.boxes.empty()) << "the box is the run end's";
    EXPECT_TRUE(s->units.is_open(kUnitRunLog)) << "the run summary is still to come";

    auto t = support::memory_sim(nullptr, &fe);
    t->errcount.errt1 = 1234;
    EXPECT_THROW(fatal_error(*t), FatalRunError);
    EXPECT_EQ(t->errcount.errt1, 1234);
}

TEST_F(ErrorsTest, RepErrKeepsOnlyTheLatestCheckpoint) {
    std::vector<std::string> mes(4, "caller");
    rep_err(*s, 15, 410, mes);
    rep_err(*s, 250, 1130, mes);
    EXPECT_EQ(s->units.file_text("rep_err.out"), "  rep_err:         250        1130\n " +
                                                     pad("Time:       250  Code:      1130", 200) +
                                                     "\n");
    EXPECT_EQ(mes[3], "Time:       250  Code:      1130");
    EXPECT_EQ(mes[2], "caller");
    EXPECT_FALSE(s->units.is_open(kUnitCheckpoint));

    std::vector<std::string> short_mes(1, "only");
    rep_err(*s, 1, 1, short_mes); // fewer than four lines: nothing to replace
    EXPECT_EQ(short_mes[0], "only");
    EXPECT_EQ(s->units.file_text("rep_err.out").substr(0, 34),
              "  rep_err:           1           1");
}

// A report not written is named in the run log; once the run log itself can
// no longer be written (its disk full: /dev/full refuses every write), the
// console names it as well, so that it is named somewhere readable.
TEST(OutputNotWritten, IsSaidOnTheConsoleOnceTheRunLogFailed) {
    auto        d = std::make_unique<Sim>(); // on disk: the device refuses the writes
    std::string shown;
    d->units.set_console([&shown](std::string_view text) { shown += std::string(text) + "\n"; });
    ASSERT_TRUE(d->units.open_write(kUnitRunLog, "/dev/full"));
    output_not_written(*d, "out/first.u11");
    EXPECT_EQ(shown.find("first.u11"), std::string::npos) << "said before the run log failed";
    d->units.flush(kUnitRunLog);
    ASSERT_TRUE(d->units.write_failed(kUnitRunLog));
    output_not_written(*d, "out/second.u12", "its folder does not exist");
    EXPECT_NE(shown.find("Output file not written: out/second.u12 - its folder does not exist"),
              std::string::npos)
        << shown;
    EXPECT_EQ(d->errcount.errt2, 2);
    d->units.close_all();
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
