#pragma once
// The free-format reader that every input file goes through.
//
// A record starts on a new line and continues over the following lines until
// all its values are read; what follows the record's last value on its line is
// ignored. Values are separated by blanks (TAB is a blank) or by a comma with
// optional blanks around it. A "/" ends the record early: a value asked for
// after it is bad data (the record is short), so no value is ever left over
// from the record before. Text values are quoted ('..' or "..") or a
// single word. Whole numbers are written without a decimal point ("12.0" read
// as a whole number is bad data); reals accept the usual forms and a D
// exponent. Non-finite values, whole numbers outside -2147483647..2147483647
// (the symmetric 32-bit range, so every one can be negated), repeat counts
// ("3*0") and empty values (",,") are bad data. A trailing CR is ignored.
//
// Each read reports ok, end of file or bad data, and line() is the number of
// the last line read, so readers can say where they stopped.
//
// A record that leaves a number unread on the line where it ends (a header
// line with more numbers than its reader takes, a record one value short that
// takes its last value from the next line) is noted as an overrun: the
// readers of counted files refuse it, since what follows is read out of
// step. Text after a record's last value (a name, a note) is no overrun.
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velm {

enum class ReadResult { ok, end_of_file, bad_data };

// A record that left numbers unread on the line where it ended.
struct Overrun {
    int         start_line = 0;   // where the record began
    int         first_values = 0; // the values it took from that line
    int         values = 0;       // all the values it took
    int         line = 0;         // the line where it ended
    std::string unread;           // what that line holds after them
};

class FreeReader {
  public:
    explicit FreeReader(std::istream& in) : in_(in) {}

    // Reads the next line whole (titles, names, directories), without its CR.
    // Returns false at end of file. A record in progress ends.
    bool text_line(std::string& text);

    // Starts a new record: the next value comes from the next line.
    void start_record();
    // The next value of the current record (continuing over lines).
    ReadResult                    next(int& v);
    ReadResult                    next(float& v);
    ReadResult                    next(double& v);
    ReadResult                    next(std::string& v);
    template <class T> ReadResult next(std::span<T> values) {
        for (T& v : values)
            if (ReadResult r = next(v); r != ReadResult::ok) return r;
        return ReadResult::ok;
    }

    // A whole record: start_record() and then each target in order.
    template <class... T> ReadResult record(T&&... targets) {
        start_record();
        ReadResult r = ReadResult::ok;
        ((r == ReadResult::ok ? (r = next(targets), 0) : 0), ...);
        return r;
    }

    // Number of the last line read (0 before the first).
    int line() const { return line_; }
    // Where a read that returned r stopped: the line holding the bad value,
    // or, at the end of the file, the line that is missing.
    int stopped_at(ReadResult r) const { return r == ReadResult::end_of_file ? line_ + 1 : line_; }
    // True once a "/" ended the current record.
    bool slashed() const { return slashed_; }
    // True once a read met the end of the file.
    bool at_end_of_file() const { return at_end_; }
    // The text of the current line after the last value taken from it and
    // the comma that follows it, if any (for example a link name that follows
    // the numbers). What a reader takes this way is never an overrun.
    std::string_view rest();
    // The first record that ended leaving a number unread on its line; with
    // `current`, the record being read counts too (once the reader is done).
    std::optional<Overrun> overrun(bool current = false) const;
    // The whole current line.
    const std::string& current_line() const { return text_; }
    // The raw text of the last value read (for readers that look at its digits).
    const std::string& last_token() const { return token_; }

  private:
    enum class Tok { value, end_of_file, bad, slash };
    Tok token();
    // Takes the next value into token_ (true), or sets r to what the read
    // returns instead: ok after a "/", end of file or bad data.
    bool       take(ReadResult& r);
    bool       load_line();
    ReadResult next_int(int& v);
    // The current record's overrun, when it leaves a number on its line.
    std::optional<Overrun> record_overrun() const;
    // Ends the current record, noting its overrun.
    void end_record();

    std::istream& in_;
    std::string   text_;
    std::size_t   pos_ = 0;
    std::size_t   after_ = 0; // position after the last value taken
    int           line_ = 0;
    bool          have_line_ = false;
    bool          in_record_ = false;
    bool          comma_ = false; // a comma separator since the last value
    bool          slashed_ = false;
    int           count_ = 0;        // values taken in this record
    int           record_line_ = 0;  // the line the record's first value stood on
    int           first_values_ = 0; // values the record took from that line
    bool          rest_taken_ = false;
    bool          at_end_ = false;
    bool          bad_ = false; // a value of the record was bad data: no overrun then
    ReadResult    noted(ReadResult r) {
           if (r == ReadResult::bad_data) bad_ = true;
        return r;
    }
    std::optional<Overrun> overrun_; // the first one of the file
    std::string            token_;
};

// Real values stored into whole-number variables are truncated toward zero.
// False when the value is not finite or outside -2147483647..2147483647.
bool truncate_to_int(double value, int& out);

} // namespace velm
