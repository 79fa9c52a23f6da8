#pragma once
// The sample networks of the source tree, in a working folder on disk or in
// the memory files of a run, and the console program run over one.
#include "core/model/sim.h"
#include "core/platform/platform.h"
#include "support/doc_examples.h"
#include "support/memory_run.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>

namespace velm::support {

// The folder of sample `name`: samples/<name>, or, for a network of a
// junction no sample has that the whole-hour checks watch as they watch the
// samples, tests/hour/networks/<name> (laid out as a sample), or else
// $VELM_HOUR_NETWORKS/<name> (where tests/hour/junctions.py writes the whole
// generated space of junctions).
inline std::filesystem::path sample_dir(const std::string& name) {
    namespace fs = std::filesystem;
    const auto sample = fs::path(VELM_SOURCE_DIR) / "samples" / name;
    if (fs::is_directory(sample)) return sample;
    const auto  kept = fs::path(VELM_SOURCE_DIR) / "tests" / "hour" / "networks" / name;
    const char* generated = std::getenv("VELM_HOUR_NETWORKS");
    if (fs::is_directory(kept) || generated == nullptr || *generated == 0) return kept;
    return fs::path(generated) / name;
}

// The node file of samples/fourleg in layout 2, with the homes (one land
// use) of its four zones: the nodes demand synthesis needs.
inline const char* const kFourlegNodesWithHomes =
    "Four-leg intersection: nodes and zones with their homes\n"
    "-9  1.0  1.0  1\n"
    "1     0.40  1.00  1  -1  0   400\n"
    "2     1.60  1.00  1  -2  0   300\n"
    "3     1.00  0.40  1  -3  0   100\n"
    "4     1.00  1.60  1  -4  0   100\n"
    "11    0.85  1.00  4   0  0\n"
    "12    1.15  1.00  4   0  0\n"
    "13    1.00  0.85  4   0  0\n"
    "14    1.00  1.15  4   0  0\n"
    "100   1.00  1.00  4   0  0\n";

// Copies sample `name` (master file and input folder) into `dir`.
inline void copy_sample(const std::string& name, const std::filesystem::path& dir) {
    std::filesystem::copy(sample_dir(name), dir,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

// Puts the network in `dir` into the memory files of a run: its master file
// `master` and the files of its "input" folder under "input/".
inline void put_network(Sim& s, const std::filesystem::path& dir, const std::string& master) {
    s.units.put_file(master, slurp(dir / master));
    for (const auto& f : std::filesystem::directory_iterator(dir / "input"))
        s.units.put_file("input/" + f.path().filename().string(), slurp(f.path()));
}

// Puts sample `name` into the memory files of a run: its network, the other
// files of its folder (such as the exchange switch "signals.dat") under their
// own names, and its exchange folder under "interact/".
inline void put_sample(Sim& s, const std::string& name) {
    namespace fs = std::filesystem;
    const auto dir = sample_dir(name);
    for (const auto& f : fs::directory_iterator(dir))
        if (f.is_regular_file()) s.units.put_file(f.path().filename().string(), slurp(f.path()));
    put_network(s, dir, name + ".master");
    if (!fs::is_directory(dir / "interact")) return;
    for (const auto& f : fs::directory_iterator(dir / "interact"))
        s.units.put_file("interact/" + f.path().filename().string(), slurp(f.path()));
}

// The command runner of an in-memory run of sample `name`: a management
// program is run for real in a scratch copy of the sample's "interact"
// folder, and every file there is then loaded into the run's memory files,
// so the run reads what the program wrote, as a run on disk does. Without
// that folder no command runs.
inline std::function<CommandEnd(std::string_view, const CommandWatch&)>
hook_runner(Sim& s, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path from = sample_dir(name) / "interact";
    if (!fs::is_directory(from))
        return [](std::string_view, const CommandWatch&) { return CommandEnd::not_started; };
    auto scratch = std::make_shared<TempDir>();
    fs::copy(from, scratch->path() / "interact", fs::copy_options::recursive);
    return [scratch, &s](std::string_view command, const CommandWatch&) {
        std::istringstream words{std::string(command)};
        std::string        program, args, w;
        words >> program;
        while (words >> w) args += " '" + w + "'";
        const std::string line =
            "cd '" + scratch->path().string() + "' && './" + native_path(program) + "'" + args;
        const int rc = std::system(line.c_str());
        for (const auto& f : fs::directory_iterator(scratch->path() / "interact"))
            s.units.put_file("interact/" + f.path().filename().string(), slurp(f.path()));
        return WIFEXITED(rc) && WEXITSTATUS(rc) != 127 ? CommandEnd::finished
                                                       : CommandEnd::not_started;
    };
}

// Sample `name`'s master file with its horizon (line 2) cut to `seconds`.
inline std::string short_master(const std::string& name, int seconds) {
    std::istringstream in(slurp(sample_dir(name) / (name + ".master")));
    std::string        out, line;
    for (int k = 1; std::getline(in, line); ++k) {
        if (k == 2)
            line = std::to_string(seconds) + line.substr(line.find_first_not_of("0123456789"));
        out += line + "\n";
    }
    return out;
}

// A fresh in-memory run of sample `name` cut to `seconds`, ready for
// velmorantis(): the sample's files loaded, a clock that reads 0, no sleeping,
// and management programs run as hook_runner runs them, so two runs give the
// same bytes.
inline std::unique_ptr<Sim> sample_sim(const std::string& name, int seconds) {
    auto s = memory_sim();
    s->platform.cpu_clock = [] { return 0L; };
    s->platform.sleep = [](int) {};
    s->platform.run_command = hook_runner(*s, name);
    put_sample(*s, name);
    s->units.put_file(name + ".master", short_master(name, seconds));
    s->master.mastfile = name + ".master";
    return s;
}

// A run of a network as the whole-hour checks and their figures make it: a
// sample as it is, or a variant that looks beyond its own demand and seed.
// Written "NAME", "NAME:SEED", "NAME@SCALE", "NAME:SEED@SCALE", and after the
// name, separated by spaces, any of
// "seed:N" (N 1 to 999: the decimals of the horizon on line 2 of the master
// file) and "demand:F" (the scale of every demand rate, the fourth field of
// line 2 of the demand file). NAME is a sample of samples/, or a worked
// network of a documentation page, "PAGE#MASTER" (the page from the top of
// the source tree: docs/inputs/junctions.md#ring.master).
struct SampleVariant {
    std::string name;
    std::string page, master; // a worked network's page and master file
    int         seed = 0;     // 0: the network's own
    std::string demand;       // "": the network's own scale
};

// Reads `spec` into v; false, with what is wrong in `why`, when it is not one.
inline bool parse_variant(const std::string& spec, SampleVariant& v, std::string& why) {
    v = SampleVariant{};
    std::istringstream words(spec);
    std::string        w;
    words >> w;
    if (const auto at = w.find('@'); at != std::string::npos) {
        v.demand = w.substr(at + 1);
        w = w.substr(0, at);
        char* end = nullptr;
        if (!(std::strtod(v.demand.c_str(), &end) > 0.0) || *end != 0) {
            why = spec + ": a demand scale is above 0";
            return false;
        }
    }
    const auto colon = w.find(':');
    v.name = w.substr(0, colon);
    const auto seed = [&](const std::string& text) {
        v.seed = std::atoi(text.c_str());
        return text.find_first_not_of("0123456789") == std::string::npos && v.seed >= 1 &&
               v.seed <= 999;
    };
    if (const auto hash = v.name.find('#'); hash != std::string::npos) {
        v.page = v.name.substr(0, hash);
        v.master = v.name.substr(hash + 1);
        if (!std::filesystem::is_regular_file(std::filesystem::path(VELM_SOURCE_DIR) / v.page)) {
            why = spec + ": no such page";
            return false;
        }
    } else if (v.name.empty() || !std::filesystem::is_directory(sample_dir(v.name))) {
        why = spec + ": no such sample";
        return false;
    }
    if (colon != std::string::npos && !seed(w.substr(colon + 1))) {
        why = spec + ": a seed is 1 to 999";
        return false;
    }
    while (words >> w) {
        if (w.rfind("seed:", 0) == 0 && seed(w.substr(5))) continue;
        char* end = nullptr;
        if (w.rfind("demand:", 0) == 0 && std::strtod(w.c_str() + 7, &end) > 0.0 && *end == 0) {
            v.demand = w.substr(7);
            continue;
        }
        why = spec + ": " + w + " is neither seed:N (1 to 999) nor demand:F (F > 0)";
        return false;
    }
    return true;
}

// The horizon of master file `text`: the whole seconds of its line 2.
inline int master_horizon(const std::string& text) {
    const auto lines = lines_of(text);
    return lines.size() > 1 ? std::atoi(lines[1].c_str()) : 0;
}

// The sample's own horizon.
inline int own_horizon(const std::string& name) {
    return master_horizon(slurp(sample_dir(name) / (name + ".master")));
}

// A fresh in-memory run of variant v over the network's own horizon, ready
// for velmorantis() as sample_sim makes it (no management program runs for a
// worked network). Throws std::runtime_error when the page has no such
// network, or its files no place for the seed or the demand scale.
inline std::unique_ptr<Sim> variant_sim(const SampleVariant& v) {
    std::unique_ptr<Sim> s;
    if (v.page.empty()) {
        s = sample_sim(v.name, own_horizon(v.name));
    } else {
        const auto first =
            first_examples(page_examples(std::filesystem::path(VELM_SOURCE_DIR) / v.page));
        if (first.count(v.master) == 0)
            throw std::runtime_error(v.name + ": the page has no such master file");
        s = memory_sim();
        s->platform.cpu_clock = [] { return 0L; };
        s->platform.sleep = [](int) {};
        s->platform.run_command = [](std::string_view, const CommandWatch&) {
            return CommandEnd::not_started;
        };
        for (const auto& [file, text] : network_files(first, v.master))
            s->units.put_file(file == v.master ? file : "input/" + file, text);
        s->master.mastfile = v.master;
    }
    const std::string master = s->master.mastfile;
    // Line 2 of `file` as f rewrites it, f saying whether it found its place.
    const auto rewrite = [&](const std::string& file, auto&& f) {
        const std::string text = s->units.file_text(file);
        const auto        lines = lines_of(text);
        bool              done = false;
        if (lines.size() > 1) s->units.put_file(file, with_line(text, 2, f(lines[1], done)));
        if (!done)
            throw std::runtime_error(v.name + ": line 2 of " + file + " has no place for it");
    };
    if (v.seed > 0)
        rewrite(master, [&](const std::string& l, bool& done) {
            const auto start = l.find_first_not_of(' ');
            const auto whole = l.find_first_not_of("0123456789", start);
            if (start == std::string::npos || whole == start) return l;
            auto end = whole;
            if (end < l.size() && l[end] == '.') end = l.find_first_not_of("0123456789", end + 1);
            char digits[8];
            std::snprintf(digits, sizeof digits, ".%03d", v.seed);
            done = true;
            return l.substr(0, whole) + digits + (end == std::string::npos ? "" : l.substr(end));
        });
    if (!v.demand.empty())
        rewrite("input/" + slot_name(s->units.file_text(master), 4),
                [&](const std::string& l, bool& done) {
                    std::istringstream fields(l);
                    std::string        f, out;
                    for (int i = 0; fields >> f; ++i) {
                        done = done || i == 3;
                        out += (i == 3 ? v.demand : f) + "  ";
                    }
                    return out;
                });
    return s;
}

// Runs the console program in `dir` with `args`, its output in
// dir/console.txt; its exit status, -1 when it did not exit.
inline int run_console(const std::filesystem::path& dir, const std::string& args) {
    const std::string cmd =
        "cd '" + dir.string() + "' && '" VELM_CONSOLE_PROGRAM "' " + args + " > console.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

} // namespace velm::support
