/*
 * Keeps the run's unit table: each unit number maps to an Open entry holding the unit's input or
 * output stream and, where no file backs it, the buffer that stream writes through. Files live on
 * disk or, after use_memory_files(), in a map of shared strings that writing units append to
 * directly. Every write path passes a failed stream to check, which records the unit's name once
 * per opening, and finish repeats the check after the flush and after closing a disk file. File
 * and folder holds stay until close_all() releases them.
 */
#include "core/io/units.h"

#include "core/platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velm {

namespace fs = std::filesystem;

// A stream that appends to a string of the in-memory file system.
class StringSinkBuf : public std::streambuf {
  public:
    // No put area is set, so every character reaches overflow or xsputn and lands in the shared
    // text at once; file_text and a unit opened for reading later see it without a flush.
    explicit StringSinkBuf(std::shared_ptr<std::string> s) : s_(std::move(s)) {}

  protected:
    int_type overflow(int_type ch) override {
        if (ch != traits_type::eof()) s_->push_back(static_cast<char>(ch));
        return ch;
    }
    std::streamsize xsputn(const char* p, std::streamsize n) override {
        s_->append(p, static_cast<std::size_t>(n));
        return n;
    }

  private:
    std::shared_ptr<std::string> s_;
};

// A stream buffer that takes every character and keeps none.
class DiscardBuf : public std::streambuf {
  protected:
    // Returning not_eof for every character keeps the stream from ever failing, so check never
    // notes a discarded unit.
    int_type        overflow(int_type ch) override { return traits_type::not_eof(ch); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A stream buffer that writes every character to the process's standard
// error at once; a write it refuses fails the stream.
class StandardErrorBuf : public std::streambuf {
  protected:
    int_type overflow(int_type ch) override {
        if (ch == traits_type::eof()) return traits_type::not_eof(ch);
        return std::fputc(ch, stderr) == EOF ? traits_type::eof() : ch;
    }
    std::streamsize xsputn(const char* p, std::streamsize n) override {
        // A short count from fwrite makes the ostream set badbit, which check then notes as a
        // refused write.
        return static_cast<std::streamsize>(std::fwrite(p, 1, static_cast<std::size_t>(n), stderr));
    }
};

// Each opening owns its stream and, for units not on a file, the buffer that stream writes
// through; name is kept as given, before native_path.
struct Units::Open {
    std::string                       name;
    std::unique_ptr<std::istream>     in;
    std::unique_ptr<std::ostream>     out;
    std::unique_ptr<StringSinkBuf>    sink;
    std::unique_ptr<DiscardBuf>       discard;
    std::unique_ptr<StandardErrorBuf> standard_error;
    bool                              failed = false; // a write was refused
};

// Notes a unit at most once per opening: the failed flag stops a second entry, and units still
// good or not writing are passed over.
void Units::check(Open& o) {
    if (!o.out || o.failed || *o.out) return;
    o.failed = true;
    write_failures_.push_back(o.name);
}

void Units::finish(Open& o) {
    if (!o.out) return;
    o.out->flush();
    check(o);
    // Only disk files are closed here; the other streams write through their buffers at once and
    // have nothing left to close.
    if (auto* f = dynamic_cast<std::ofstream*>(o.out.get())) {
        f->close(); // the last buffered bytes may be refused only here
        check(o);
    }
}

std::vector<std::string> Units::take_write_failures() {
    return std::exchange(write_failures_, {});
}

bool Units::write_failed(int unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second->failed;
}

// The default console sink writes each text with a newline after it, so put on unit 6 ends the
// line too.
Units::Units()
    : console_([](std::string_view text) {
          std::fwrite(text.data(), 1, text.size(), stdout);
          std::fputc('\n', stdout);
      }) {}

Units::~Units() {
    close_all();
}

void Units::use_memory_files() {
    memory_ = true;
}

// In memory each write bumps writes_ and stamps the file with the new count, so stamp() tells
// successive writings apart.
void Units::put_file(std::string_view name, std::string_view text) {
    const std::string n = native_path(name);
    if (memory_) {
        written_at_[n] = ++writes_;
        auto& f = files_[n];
        if (f)
            *f = std::string(text); // a unit writing it keeps writing to it
        else
            f = std::make_shared<std::string>(text);
        return;
    }
    std::ofstream out(n, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool Units::replace_file(std::string_view name, std::string_view text) {
    const std::string n = native_path(name);
    if (memory_) {
        put_file(name, text);
        return true;
    }
    // The text goes to "name.tmp" beside the target and is renamed over it only once it is
    // complete. A failed write removes the temporary and returns false.
    const std::string temp = n + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, n, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

std::string Units::write_obstacle(std::string_view name) const {
    return memory_ ? std::string() : velm::write_obstacle(name);
}

std::string Units::read_obstacle(std::string_view name) const {
    return memory_ ? std::string() : velm::read_obstacle(name);
}

std::string Units::link_to_file(std::string_view name) const {
    return memory_ ? std::string() : velm::link_to_file(name);
}

// Only one file hold is kept, since the previous one is released before the new one is taken, and
// only a busy result refuses.
bool Units::hold(std::string_view name) {
    if (memory_) return true;
    release_file(hold_);
    return hold_file(name, hold_) != FileHold::busy;
}

bool Units::hold_folder(std::string_view name) {
    if (memory_) return true;
    release_file(folder_hold_);
    return velm::hold_folder(name, folder_hold_) != FileHold::busy;
}

bool Units::held_elsewhere(std::string_view name) const {
    return !memory_ && velm::held_elsewhere(name);
}

int Units::names_of_file(std::string_view name) const {
    return memory_ ? 1 : hard_links(name);
}

std::string Units::holder(std::string_view name) const {
    return memory_ ? std::string() : hold_holder(name);
}

std::string Units::file_text(std::string_view name) const {
    const std::string n = native_path(name);
    if (memory_) {
        auto it = files_.find(n);
        return it == files_.end() ? std::string() : *it->second;
    }
    // Buffered output of any unit writing this file is flushed first, so the text read from disk
    // includes it.
    for (auto& [u, o] : units_)
        if (o->out && native_path(o->name) == n) o->out->flush();
    std::ifstream     f(n, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool Units::exists(std::string_view name) const {
    const std::string n = native_path(name);
    if (memory_) return files_.count(n) > 0;
    return file_exists(name);
}

std::optional<FileStamp> Units::stamp(std::string_view name) const {
    const std::string n = native_path(name);
    if (memory_) {
        const auto f = files_.find(n);
        if (f == files_.end()) return std::nullopt;
        const auto w = written_at_.find(n);
        // In memory the stamp holds the write count the file last got (0 if none), a 0, and the
        // text's length.
        return FileStamp{w == written_at_.end() ? 0 : w->second, 0,
                         static_cast<long long>(f->second->size())};
    }
    FileStamp st;
    if (!file_stamp(name, st)) return std::nullopt;
    return st;
}

std::vector<std::string> Units::files_in(std::string_view folder) const {
    std::vector<std::string> names;
    std::string              dir = native_path(folder);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (memory_) {
        // After a slash is added to the folder name, the sorted map puts every name with that
        // prefix in one run from lower_bound, ending at the first name without it. Names with a
        // further slash lie in subfolders and are left out, so "out/a.txt" gives "a.txt" while
        // "out/sub/b.txt" is skipped.
        for (auto it = files_.lower_bound(dir); it != files_.end(); ++it) {
            const std::string& n = it->first;
            if (n.compare(0, dir.size(), dir) != 0) break;
            if (n.find('/', dir.size()) == std::string::npos) names.push_back(n.substr(dir.size()));
        }
        return names;
    }
    std::error_code ec;
    // Any error, including a missing folder, ends the listing with what was found so far; only
    // regular files are named.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(it->path().filename().string());
    return names;
}

bool Units::remove(std::string_view name) {
    const std::string n = native_path(name);
    if (memory_) {
        written_at_.erase(n);
        return files_.erase(n) > 0;
    }
    return remove_file(name);
}

bool Units::open_read(int unit, std::string_view name) {
    // Any unit already open on this number is closed first, so a failed open leaves the unit
    // closed rather than on its old file.
    close(unit);
    const std::string n = native_path(name);
    auto              o = std::make_unique<Open>();
    o->name = std::string(name);
    if (memory_) {
        auto it = files_.find(n);
        if (it == files_.end()) return false;
        // The reader gets a copy of the text as it stands now, and later writes to the file are
        // not seen through this unit.
        o->in = std::make_unique<std::istringstream>(*it->second);
    } else {
        std::error_code ec;
        // Folders, devices and other non-regular names are refused before an open is tried.
        if (!fs::is_regular_file(n, ec)) return false;
        auto f = std::make_unique<std::ifstream>(n, std::ios::binary);
        if (!*f) return false;
        o->in = std::move(f);
    }
    units_[unit] = std::move(o);
    return true;
}

bool Units::open_write(int unit, std::string_view name, bool append) {
    close(unit);
    const std::string n = native_path(name);
    auto              o = std::make_unique<Open>();
    o->name = std::string(name);
    if (memory_) {
        written_at_[n] = ++writes_;
        auto& text = files_[n];
        if (!text) text = std::make_shared<std::string>();
        // The existing text object is reused, so another unit writing the same name keeps
        // appending to the same text.
        if (!append) text->clear();
        o->sink = std::make_unique<StringSinkBuf>(text);
        o->out = std::make_unique<std::ostream>(o->sink.get());
    } else {
        // A named pipe that no program reads would hold the open (and the
        // run) until one does: it fails at once instead.
        int pipe = -1;
        if (!pipe_ready(n, pipe)) return false;
        auto f = std::make_unique<std::ofstream>(n, std::ios::binary |
                                                        (append ? std::ios::app : std::ios::trunc));
        // The handle pipe_ready left in pipe is released once the stream has made its own open,
        // whether or not that open succeeded.
        release_file(pipe);
        if (!*f) return false;
        o->out = std::move(f);
    }
    units_[unit] = std::move(o);
    return true;
}

void Units::open_discard(int unit) {
    close(unit);
    auto o = std::make_unique<Open>();
    o->discard = std::make_unique<DiscardBuf>();
    o->out = std::make_unique<std::ostream>(o->discard.get());
    units_[unit] = std::move(o);
}

void Units::open_standard_error(int unit) {
    close(unit);
    auto o = std::make_unique<Open>();
    o->name = std::string(kStandardError);
    o->standard_error = std::make_unique<StandardErrorBuf>();
    o->out = std::make_unique<std::ostream>(o->standard_error.get());
    units_[unit] = std::move(o);
}

bool Units::is_open(int unit) const {
    return unit == kUnitConsole || units_.count(unit) > 0;
}

bool Units::is_input(int unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second->in != nullptr;
}

std::string Units::name(int unit) const {
    auto it = units_.find(unit);
    return it == units_.end() ? std::string() : it->second->name;
}

std::istream& Units::in(int unit) {
    auto it = units_.find(unit);
    if (it == units_.end() || !it->second->in) {
        if (read_fault_) read_fault_(unit);
        throw UnitNotReadable(unit);
    }
    return *it->second->in;
}

std::ostream& Units::out(int unit) {
    auto it = units_.find(unit);
    if (it == units_.end() || !it->second->out) {
        if (write_fault_) write_fault_(unit);
        throw UnitNotWritable(unit);
    }
    return *it->second->out;
}

void Units::line(int unit, std::string_view text) {
    if (unit == kUnitConsole) {
        console_(text);
        return;
    }
    std::ostream& o = out(unit);
    o.write(text.data(), static_cast<std::streamsize>(text.size()));
    o.put('\n');
    // at(unit) finds the entry because out() has already thrown for a missing one. Once the stream
    // has failed it drops later writes, and check notes the unit only once.
    if (!o) check(*units_.at(unit));
}

void Units::put(int unit, std::string_view text) {
    if (unit == kUnitConsole) {
        console_(text);
        return;
    }
    std::ostream& o = out(unit);
    o.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!o) check(*units_.at(unit));
}

void Units::flush(int unit) {
    if (unit == kUnitConsole) std::fflush(stdout);
    auto it = units_.find(unit);
    if (it != units_.end() && it->second->out) {
        it->second->out->flush();
        check(*it->second);
    }
}

void Units::flush_all() {
    for (auto& [u, o] : units_) {
        if (!o->out) continue;
        o->out->flush();
        check(*o);
    }
    std::fflush(stdout); // the console (unit 6)
}

void Units::close(int unit) {
    auto it = units_.find(unit);
    if (it == units_.end()) return;
    // finish runs before the entry is erased, so a failure found at close is still noted under the
    // unit's name.
    finish(*it->second);
    units_.erase(it);
}

void Units::close_all() {
    for (auto& [u, o] : units_) finish(*o);
    units_.clear();
    // Both holds last until here, and the console is flushed last.
    release_file(hold_);
    release_file(folder_hold_);
    std::fflush(stdout); // the console (unit 6)
}

} // namespace velm
