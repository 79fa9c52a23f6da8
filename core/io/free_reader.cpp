/*
 * Splits an input stream into free-format records and converts their values. load_line() feeds one
 * line into text_, and token() scans it from pos_, moving on to following lines while a record
 * lasts. take() and the next() overloads turn each token into a result, and noted() marks bad
 * data. start_record() closes the previous record, and end_record() keeps its overrun if it is the
 * file's first; rest() hands out the raw remainder of a line and exempts the record from that
 * check.
 */
#include "core/io/free_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velm {

namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
// A bare value stops at a blank, a comma or a slash, so "3/" reads 3 and then the slash.
bool ends_value(char c) {
    return is_blank(c) || c == ',' || c == '/';
}
} // namespace

namespace {
// Copies the token into a fixed buffer, mapping a D exponent to e and refusing any character that
// cannot belong to a real. For example "1.5D3" becomes "1.5e3" and reads 1500. Tokens of 128
// characters or more, and tokens with no digit such as "." or "e", are refused.
template <class T> bool parse_real(const std::string& tok, T& out) {
    char        buf[128];
    std::size_t n = 0;
    std::size_t i = 0;
    if (tok.empty() || tok.size() >= sizeof buf) return false;
    // from_chars takes no plus sign: drop one, but never in front of another sign.
    if (tok[0] == '+') {
        i = 1;
        if (tok.size() > 1 && (tok[1] == '+' || tok[1] == '-')) return false;
    }
    bool digit = false;
    for (; i < tok.size(); ++i) {
        char c = tok[i];
        if (c == 'd' || c == 'D') c = 'e';
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
            return false;
        buf[n++] = c;
    }
    if (!digit) return false;
    T    v{};
    auto r = std::from_chars(buf, buf + n, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range && r.ptr == buf + n) {
        // Too small for T: a value that underflows reads as zero; one that
        // overflows is bad data.
        long double wide{};
        // Reading again at long double separates the two cases: "1e-50" read as a float has a wide
        // magnitude below 1 and becomes a zero of its sign, while "1e50" does not and is refused.
        auto        rw = std::from_chars(buf, buf + n, wide, std::chars_format::general);
        if (rw.ec != std::errc() || rw.ptr != buf + n || !(std::fabs(wide) < 1.0L)) return false;
        out = std::signbit(wide) ? -T(0) : T(0);
        return true;
    }
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v)) return false;
    out = v;
    return true;
}
} // namespace

// At end of file the line is emptied and at_end_ is set, so later token() calls keep returning end
// of file.
bool FreeReader::load_line() {
    if (!std::getline(in_, text_)) {
        text_.clear();
        have_line_ = false;
        at_end_ = true;
        return false;
    }
    if (!text_.empty() && text_.back() == '\r') text_.pop_back();
    ++line_;
    pos_ = 0;
    after_ = 0;
    have_line_ = true;
    return true;
}

// Starting a record first notes any overrun of the one before. pos_ and after_ then point past the
// line, so rest() finds nothing on it and the next value comes from a fresh line.
bool FreeReader::text_line(std::string& text) {
    start_record();
    if (!load_line()) return false;
    text = text_;
    after_ = text_.size();
    pos_ = text_.size();
    return true;
}

void FreeReader::end_record() {
    if (!overrun_) overrun_ = record_overrun();
}

// Clearing in_record_ makes the next token() load a new line, so whatever the old record left on
// its line is dropped.
void FreeReader::start_record() {
    end_record();
    in_record_ = false;
    slashed_ = false;
    comma_ = false;
    count_ = 0;
    record_line_ = 0;
    first_values_ = 0;
    rest_taken_ = false;
    bad_ = false;
}

// Marks the record as having taken its trailing text, which keeps record_overrun() from reporting
// it even when rest() returns nothing.
std::string_view FreeReader::rest() {
    rest_taken_ = true;
    if (!have_line_ || after_ >= text_.size()) return {};
    return std::string_view(text_).substr(after_);
}

// Skips blanks and commas from pos_, takes the text up to the next separator, and reports an
// overrun only if that text parses as a real. For example, "3 4 5" read with two ints leaves "5"
// and gives Overrun{line, 2, 2, line, "5"}, while a trailing name such as "main" gives none.
std::optional<Overrun> FreeReader::record_overrun() const {
    if (!in_record_ || count_ == 0 || slashed_ || rest_taken_ || bad_ || !have_line_)
        return std::nullopt;
    std::size_t i = pos_;
    while (i < text_.size() && (is_blank(text_[i]) || text_[i] == ',')) ++i;
    std::size_t j = i;
    while (j < text_.size() && !ends_value(text_[j])) ++j;
    double v = 0.0;
    if (j == i || !parse_real(text_.substr(i, j - i), v)) return std::nullopt;
    return Overrun{record_line_, first_values_, count_, line_, text_.substr(i)};
}

std::optional<Overrun> FreeReader::overrun(bool current) const {
    if (overrun_ || !current) return overrun_;
    return record_overrun();
}

// The first call of a record loads a new line, and empty lines are passed over, so a record
// continues onto the lines that follow. A slash is returned without counting as a value.
FreeReader::Tok FreeReader::token() {
    if (!in_record_) {
        in_record_ = true;
        if (!load_line()) return Tok::end_of_file;
    }
    for (;;) {
        while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) {
            if (!load_line()) return Tok::end_of_file;
            continue;
        }
        char c = text_[pos_];
        if (c == ',') {
            // A comma with no value since the last separator is an empty value.
            if (comma_ || count_ == 0) return Tok::bad;
            comma_ = true;
            ++pos_;
            continue;
        }
        if (c == '/') {
            ++pos_;
            after_ = pos_;
            token_ = "/";
            return Tok::slash;
        }
        break;
    }
    token_.clear();
    char q = text_[pos_];
    if (q == '\'' || q == '"') {
        // Quoted text; a doubled quote stands for one quote.
        std::size_t i = pos_ + 1;
        for (;;) {
            if (i >= text_.size()) return Tok::bad;
            if (text_[i] == q) {
                if (i + 1 < text_.size() && text_[i + 1] == q) {
                    token_.push_back(q);
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            token_.push_back(text_[i++]);
        }
        // A closing quote must be followed by a separator or the end of the line, so 'it''s' reads
        // it's and 'ab'c is bad data.
        if (i < text_.size() && !ends_value(text_[i])) return Tok::bad;
        pos_ = i;
    } else {
        std::size_t i = pos_;
        while (i < text_.size() && !ends_value(text_[i])) ++i;
        token_.assign(text_, pos_, i - pos_);
        pos_ = i;
        if (token_.find('*') != std::string::npos) return Tok::bad; // repeat counts
    }
    after_ = pos_;
    ++count_;
    if (count_ == 1) record_line_ = line_;
    if (line_ == record_line_) ++first_values_;
    // Swallow the separator after the value so that "1 , 2" is one separator.
    std::size_t j = pos_;
    while (j < text_.size() && is_blank(text_[j])) ++j;
    // comma_ records that the separator was a comma, so a second comma right after it, as in
    // "1,,2", is taken as an empty value.
    comma_ = false;
    if (j < text_.size() && text_[j] == ',') {
        comma_ = true;
        pos_ = j + 1;
        after_ = pos_; // rest() starts after the separator
    }
    return Tok::value;
}

bool FreeReader::take(ReadResult& r) {
    r = ReadResult::ok;
    // A value asked for after a "/" is one the record does not give: the
    // record is short, and the variable keeps no value of another record.
    if (slashed_) {
        r = ReadResult::bad_data;
        return false;
    }
    switch (token()) {
    case Tok::value:
        return true;
    case Tok::end_of_file:
        r = ReadResult::end_of_file;
        return false;
    case Tok::bad:
        r = ReadResult::bad_data;
        return false;
    case Tok::slash:
        slashed_ = true;
        r = ReadResult::bad_data;
        return false;
    }
    r = ReadResult::bad_data;
    return false;
}

ReadResult FreeReader::next(int& v) {
    return noted(next_int(v));
}

// The plus sign is dropped by hand because from_chars takes none. "12.0" stops at the point and is
// bad data, and values beyond int range fail with an error code.
ReadResult FreeReader::next_int(int& v) {
    if (ReadResult r{}; !take(r)) return r;
    const char* b = token_.data();
    const char* e = b + token_.size();
    if (b != e && *b == '+') {
        ++b;
        if (b != e && (*b == '+' || *b == '-')) return ReadResult::bad_data;
    }
    int  x = 0;
    auto r = std::from_chars(b, e, x);
    if (b == e || r.ec != std::errc() || r.ptr != e) return ReadResult::bad_data;
    // The lowest int has no negation: a whole number ends at -INT_MAX, so every
    // value read can be negated or taken absolute.
    if (x == std::numeric_limits<int>::min()) return ReadResult::bad_data;
    v = x;
    return ReadResult::ok;
}

ReadResult FreeReader::next(float& v) {
    if (ReadResult r{}; !take(r)) return noted(r);
    return noted(parse_real(token_, v) ? ReadResult::ok : ReadResult::bad_data);
}

ReadResult FreeReader::next(double& v) {
    if (ReadResult r{}; !take(r)) return noted(r);
    return noted(parse_real(token_, v) ? ReadResult::ok : ReadResult::bad_data);
}

ReadResult FreeReader::next(std::string& v) {
    if (ReadResult r{}; !take(r)) return noted(r);
    v = token_;
    return ReadResult::ok;
}

// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. 2147483647.9 truncates to 2147483647 and
// is kept, while -2147483648.0 is refused because the range is symmetric.
bool truncate_to_int(double value, int& out) {
    if (!std::isfinite(value)) return false;
    double t = std::trunc(value);
    if (t < -static_cast<double>(std::numeric_limits<int>::max()) ||
        t > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    out = static_cast<int>(t);
    return true;
}

} // namespace velm
