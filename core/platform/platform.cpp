#include "core/platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velm {

std::string native_path(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool file_exists(std::string_view name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(native_path(name), ec);
}

bool same_file(std::string_view a, std::string_view b) {
    namespace fs = std::filesystem;
    const fs::path pa = fs::path(native_path(a)).lexically_normal();
    const fs::path pb = fs::path(native_path(b)).lexically_normal();
    if (pa == pb) return true;
    std::error_code ec;
    return fs::equivalent(pa, pb, ec) && !ec;
}

std::string absolute_path(std::string_view name) {
    std::error_code             ec;
    const std::filesystem::path p = std::filesystem::absolute(native_path(name), ec);
    return ec ? std::string(name) : p.lexically_normal().string();
}

bool remove_file(std::string_view name) {
    std::error_code ec;
    return std::filesystem::remove(native_path(name), ec);
}

namespace {
bool same_word(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) return false;
    }
    return i == a.size() && !b[i];
}

// The process group of the command being waited on; 0 when none.
std::atomic<pid_t> g_running_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads the group");

constexpr int kWatchPollMs = 20;       // how often a running command's watch is looked at
constexpr int kGraceMs = 2000;         // how long an ended command may take to terminate
constexpr int kNotStartedStatus = 127; // the child's status when the program did not start

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits for the child without blocking; true once it has ended.
bool reaped(pid_t pid, int& status) {
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r == 0) return false;
        if (errno != EINTR) return true; // reaped elsewhere: it has ended
    }
}

// Ends the command's whole process group: asked to terminate, killed when it
// has not within the grace, then waited for.
void end_group(pid_t pid) {
    int status = 0;
    kill(-pid, SIGTERM);
    for (int waited = 0; waited < kGraceMs; waited += kWatchPollMs) {
        if (reaped(pid, status)) {
            kill(-pid, SIGKILL); // what it started and left behind
            return;
        }
        sleep_ms(kWatchPollMs);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

CommandEnd run_command_line(std::string_view command, const CommandWatch& watch) {
    std::string text(command);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::vector<std::string> words;
    std::size_t              i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    if (words.empty()) return CommandEnd::not_started;
    if (same_word(words[0], "erase") || same_word(words[0], "del")) {
        for (std::size_t k = 1; k < words.size(); ++k) remove_file(words[k]);
        return CommandEnd::finished;
    }
    words[0] = native_path(words[0]);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return CommandEnd::not_started;
    if (pid == 0) {
        // A group of its own, so that it and whatever it starts can be ended
        // together, and the signals this process ignores reach it again.
        setpgid(0, 0);
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(kNotStartedStatus);
    }
    setpgid(pid, pid); // also here: the child may not have run yet
    g_running_group.store(pid);
    const auto started = std::chrono::steady_clock::now();
    int        status = 0;
    CommandEnd end = CommandEnd::finished;
    while (!reaped(pid, status)) {
        if (watch.stop && watch.stop()) {
            end = CommandEnd::stopped;
        } else if (watch.limit_s > 0 && std::chrono::steady_clock::now() - started >=
                                            std::chrono::seconds(watch.limit_s)) {
            end = CommandEnd::overran;
        } else {
            sleep_ms(kWatchPollMs);
            continue;
        }
        end_group(pid);
        break;
    }
    g_running_group.store(0);
    if (end == CommandEnd::finished && WIFEXITED(status) &&
        WEXITSTATUS(status) == kNotStartedStatus)
        return CommandEnd::not_started;
    return end;
}

void end_running_command() noexcept {
    const pid_t group = g_running_group.load();
    if (group > 0) kill(-group, SIGKILL);
}

std::string write_obstacle(std::string_view name) {
    namespace fs = std::filesystem;
    const fs::path  file(native_path(name));
    const fs::path  folder = file.parent_path();
    std::error_code ec;
    if (file.filename().empty() || fs::is_directory(file, ec))
        return "it names a folder, not a file";
    if (!folder.empty()) {
        if (!fs::exists(folder, ec)) return "its folder does not exist";
        if (!fs::is_directory(folder, ec)) return "its folder is a file, not a folder";
    }
    const std::string where = folder.empty() ? std::string(".") : folder.string();
    if (access(where.c_str(), W_OK | X_OK) != 0) return "its folder is not writable";
    if (fs::exists(file, ec) && access(file.c_str(), W_OK) != 0) return "the file is read-only";
    // A pipe's write end, once opened, is left open until the process ends
    // (one a pipe report): closed here, it would end the reader's input
    // before the report is written.
    int pipe = -1;
    if (!pipe_ready(name, pipe)) return "it is a named pipe that no program reads";
    return "";
}

std::string link_to_file(std::string_view name) {
    namespace fs = std::filesystem;
    const std::string n = native_path(name);
    std::error_code   ec;
    const fs::path    to = fs::read_symlink(n, ec);
    if (ec) return "";
    const fs::file_type type = fs::status(n, ec).type();
    return type == fs::file_type::regular || type == fs::file_type::not_found ? to.string() : "";
}

bool file_stamp(std::string_view name, FileStamp& stamp) {
    struct stat st {};
    if (stat(native_path(name).c_str(), &st) != 0) return false;
    stamp.time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.id = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<long long>(st.st_size);
    return true;
}

std::string read_obstacle(std::string_view name) {
    namespace fs = std::filesystem;
    const std::string     n = native_path(name);
    std::error_code       ec;
    const fs::file_status st = fs::status(n, ec);
    if (st.type() == fs::file_type::not_found) {
        std::error_code link_ec;
        return fs::is_symlink(fs::symlink_status(n, link_ec))
                   ? "it is a symbolic link to nothing (its target does not exist)"
                   : "";
    }
    if (ec) return "it cannot be looked at: " + ec.message();
    if (st.type() == fs::file_type::directory) return "it is a folder, not a file";
    if (st.type() != fs::file_type::regular)
        return "it is not a regular file (a device, a pipe or a socket)";
    const int fd = open(n.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "it cannot be read: " + std::generic_category().message(errno);
    close(fd);
    return "";
}

namespace {

// Takes the whole-file lock of an open descriptor, kept in `handle`; the
// descriptor is closed when another process holds the lock or none can be
// taken.
FileHold hold_open(int fd, int& handle) {
    handle = -1;
    if (fd < 0) return FileHold::unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? FileHold::busy : FileHold::unavailable;
    }
    handle = fd;
    return FileHold::held;
}

} // namespace

FileHold hold_file(std::string_view name, int& handle) {
    const std::string n = native_path(name);
    // Never through a link: the hold would create or hold what it leads to.
    // Not blocking either: a named pipe with no reader is refused at once.
    return hold_open(
        open(n.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644), handle);
}

bool held_elsewhere(std::string_view name) {
    const std::string n = native_path(name);
    const int         fd =
        open(n.empty() ? "." : n.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // lets the probe's own lock go
    return busy;
}

bool pipe_ready(std::string_view name, int& handle) {
    handle = -1;
    const std::string n = native_path(name);
    struct stat       st {};
    if (stat(n.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return true;
    // Without a reader a write end cannot be opened without blocking (ENXIO).
    handle = open(n.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return handle >= 0;
}

int hard_links(std::string_view name) {
    struct stat st {};
    if (stat(native_path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int>(st.st_nlink);
}

FileHold hold_folder(std::string_view name, int& handle) {
    const std::string n = native_path(name);
    return hold_open(open(n.empty() ? "." : n.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), handle);
}

namespace {

// The whole text of a small file of /proc; empty when it cannot be read.
std::string proc_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The process holding a whole-file lock (flock) on the device and file
// number given, from the kernel's list of locks; 0 when none is listed.
long flock_holder(unsigned long long dev_major, unsigned long long dev_minor,
                  unsigned long long ino) {
    std::istringstream locks(proc_text("/proc/locks"));
    std::string        line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; a waiter's line has "->".
        std::istringstream w(line);
        std::string        id, kind, mode, access, where;
        long               pid = 0;
        if (!(w >> id >> kind) || kind != "FLOCK") continue;
        if (!(w >> mode >> access >> pid >> where)) continue;
        unsigned long long ma = 0, mi = 0, in = 0;
        if (std::sscanf(where.c_str(), "%llx:%llx:%llu", &ma, &mi, &in) != 3) continue;
        if (ma == dev_major && mi == dev_minor && in == ino) return pid;
    }
    return 0;
}

} // namespace

std::string hold_holder(std::string_view name) {
    struct stat       st {};
    const std::string n = native_path(name);
    if (stat(n.empty() ? "." : n.c_str(), &st) != 0) return "";
    const long pid = flock_holder(major(st.st_dev), minor(st.st_dev),
                                  static_cast<unsigned long long>(st.st_ino));
    if (pid <= 0) return "";
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string       command = proc_text(proc + "/cmdline"); // arguments ended by NULs
    while (!command.empty() && command.back() == '\0') command.pop_back();
    for (char& c : command)
        if (c == '\0') c = ' ';
    std::error_code   ec;
    const std::string folder = std::filesystem::read_symlink(proc + "/cwd", ec).string();
    std::string       who = "process " + std::to_string(pid);
    if (!command.empty()) who += ", " + command;
    if (!ec) who += ", working folder " + folder;
    return who;
}

void release_file(int& handle) {
    if (handle < 0) return;
    close(handle); // closing the last descriptor lets the hold go
    handle = -1;
}

long long run_clock_us() {
    const auto read = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    };
    // Counted from the first read, so that the profiler's int sums cannot
    // overflow however long the machine has been up.
    static const long long first = read();
    return read() - first;
}

long run_clock_cs() {
    return static_cast<long>(run_clock_us() / 10000);
}

void sleep_microseconds(long long us) {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void sleep_seconds(int seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

} // namespace velm
