// The input reference in docs/inputs/ against the program's own readers:
// every example block ("```velm-input NAME") is read by the input phase of a
// real run, and every fixed input-file name in core/ is documented there.
#include "core/base/errors.h"
#include "core/demand/demand.h"
#include "core/driver/driver.h"
#include "core/model/sim.h"
#include "core/not_run/future_costs.h"
#include "core/routing/routing.h"
#include "support/doc_examples.h"
#include "support/samples.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

const fs::path kDocs = fs::path(VELM_SOURCE_DIR) / "docs" / "inputs";
constexpr int  kSeconds = 30; // long enough to depart, check and move some trips

const char* const kMaster = "fourleg.master";

using support::Example;
using support::first_examples;
using support::page_examples;
using support::slot_name;

// The master files of a page whose examples make networks of their own
// (worked examples from their own nodes up), in page order; none for a page
// whose examples belong to the four-leg network.
std::vector<std::string> own_masters(const std::vector<Example>& page) {
    std::vector<std::string> out;
    for (const auto& e : page)
        if (e.name != kMaster && e.name.size() > 7 &&
            e.name.compare(e.name.size() - 7, 7, ".master") == 0)
            out.push_back(e.name);
    return out;
}

// Every example block of docs/inputs/ that belongs to the four-leg network,
// page by page in name order.
std::vector<Example> examples() {
    std::vector<fs::path> pages;
    for (const auto& f : fs::directory_iterator(kDocs))
        if (f.path().extension() == ".md") pages.push_back(f.path());
    std::sort(pages.begin(), pages.end());
    std::vector<Example> out;
    for (const auto& page : pages) {
        const auto ex = page_examples(page);
        if (own_masters(ex).empty()) out.insert(out.end(), ex.begin(), ex.end());
    }
    return out;
}

// A master file's example with its horizon cut to `seconds`.
std::string short_master(const std::string& text, int seconds) {
    std::istringstream in(text);
    std::string        out, line;
    for (int k = 1; std::getline(in, line); ++k) {
        if (k == 2)
            line = std::to_string(seconds) + line.substr(line.find_first_not_of("0123456789"));
        out += line + "\n";
    }
    return out;
}

struct DocRun {
    int         errt1 = 0, numerr = 0;
    std::string log, summary; // run log and summary output
    std::string listing;      // the link flow listing of slot 12 ("" without one)
    std::string global;       // summary.out
    std::string all;          // every report the example network writes
};

// Files a run reads from its working directory, not its input folder.
const std::set<std::string> kWorkingDirectory = {"accirate.dat"};

// Runs a documented network: its master file `master` and the other files
// (into the input folder), with the horizon cut to `seconds` (0: as the
// master file says). The reports are those of the master's slots 10 to 19
// and the fixed ones, in the folder "output".
DocRun run_network(const std::map<std::string, std::string>& files, const std::string& master,
                   int seconds) {
    auto s = support::memory_sim();
    s->platform.cpu_clock = [] { return 0L; };
    s->platform.sleep = [](int) {};
    s->platform.run_command = [](std::string_view, const CommandWatch&) {
        return CommandEnd::not_started;
    };
    for (const auto& [name, text] : files) {
        if (name == master) continue;
        s->units.put_file((kWorkingDirectory.count(name) != 0 ? "" : "input/") + name, text);
    }
    const std::string& text = files.at(master);
    s->units.put_file(master, seconds > 0 ? short_master(text, seconds) : text);
    s->master.mastfile = master;
    velmorantis(*s, 1);
    DocRun r;
    r.errt1 = s->errcount.errt1;
    r.numerr = s->errcount.numerr;
    r.log = s->units.file_text("runerr.out");
    r.summary = s->units.file_text("output/" + slot_name(text, 10));
    if (const auto name = slot_name(text, 12); !name.empty())
        r.listing = s->units.file_text("output/" + name);
    r.global = s->units.file_text("output/summary.out");
    std::vector<std::string> reports{"runerr.out"};
    for (int slot = 10; slot <= 19; ++slot)
        if (const auto name = slot_name(text, slot); !name.empty())
            reports.push_back("output/" + name);
    for (const char* f :
         {"summary.out", "detector.out", "en-route.out", "subnet.out", "NB_output_Code.txt"})
        reports.push_back(std::string("output/") + f);
    for (const auto& f : reports)
        r.all += f + (s->units.exists(f) ? "\n" + s->units.file_text(f) : "") + "\n";
    return r;
}

// Runs the four-leg network with `extra` files added to (or replacing
// files of) its input folder, for kSeconds.
DocRun run_with(const std::map<std::string, std::string>& base,
                const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> files = base;
    for (const auto& [name, text] : extra) files[name] = text;
    return run_network(files, kMaster, kSeconds);
}

// The files master file `master` names, plus the master itself: the
// four-leg network every other example is added to, or a page's own network.
std::map<std::string, std::string> base_network(const std::map<std::string, std::string>& first,
                                                const std::string& master = kMaster) {
    return support::network_files(first, master);
}

// The error codes the run log names ("Error 710530", "Error       142340"),
// less the warnings of a horizon cut short: demand and incidents of the
// hour that go on past kSeconds.
std::set<std::string> codes_beyond_the_cut(const std::string& log) {
    const std::set<std::string> cut = {"142340", "152220", "152240"};
    const std::regex            code(R"(Error\s+(\d{6,7}))");
    std::set<std::string>       out;
    for (std::sregex_iterator m(log.begin(), log.end(), code), end; m != end; ++m)
        if (cut.count((*m)[1].str()) == 0) out.insert((*m)[1].str());
    return out;
}

std::string joined(const std::set<std::string>& codes) {
    std::string out;
    for (const auto& c : codes) out += " " + c;
    return out;
}

// The lines of a run log that hold "Warning" and are not in `plain`, the
// log of the network without the example.
std::string warnings_beyond(const std::string& log, const std::string& plain) {
    std::string out;
    for (const auto& line : support::lines_of(log))
        if (line.find("Warning") != std::string::npos && !support::has_line(plain, line))
            out += "\n" + line;
    return out;
}

// The title of an example: its first line, as far as every reader echoes it.
std::string title_of(const std::string& text) {
    return text.substr(0, std::min<std::size_t>(text.find('\n'), 30));
}

TEST(DocsInputs, TheDocumentedNetworkRunsCleanly) {
    const auto all = examples();
    ASSERT_FALSE(all.empty()) << "no example in " << kDocs;
    const auto first = first_examples(all);
    ASSERT_EQ(first.count(kMaster), 1u) << "docs/inputs has no example master file";
    const auto base = base_network(first);
    // The four-leg network: nodes, links, signals, demand, incidents, lane
    // striping, stations.
    EXPECT_GE(base.size(), 8u);
    const DocRun r = run_with(base, {});
    EXPECT_EQ(r.errt1, 0) << r.log;
    // The one finding: the hour's demand goes on past the cut horizon.
    EXPECT_EQ(r.numerr, 1) << r.log;
    EXPECT_NE(r.log.find("142340"), std::string::npos) << r.log;
    EXPECT_EQ(joined(codes_beyond_the_cut(r.log)), "") << r.log;
    for (const auto& [name, text] : base) {
        if (name == kMaster) continue;
        EXPECT_NE(r.summary.find(title_of(text)), std::string::npos)
            << name << ": its title is not echoed, so the file was not read";
    }
    EXPECT_NE(r.log.find("Scheduled departures"), std::string::npos) << r.log;
}

// Files that only run beside another documented file: the example of that
// name on the same page, else its first example.
const std::map<std::string, std::vector<std::string>> kNeeds = {
    {"platoon.dat", {"veh_parameters.dat"}},
    {"emission.dat", {"input_eccs.dat"}},
    {"trp_gen.dat", {"nodes.dat"}},
    {"mod_shf.dat", {"nodes.dat", "trp_gen.dat"}},
};

// Files whose reader no step of a run calls: the example is read by that
// reader alone, from the working directory, with both logs open.
const std::map<std::string, void (*)(Sim&)> kReaderOnly = {
    {"maxi_acc.dat", rdmaxacc},
    {"fut_wght.dat", treebalance},
};

// The example `name` of `page`, else the first example of that name.
std::string needed(const std::vector<Example>& all, const std::map<std::string, std::string>& first,
                   const std::string& page, const std::string& name) {
    for (const auto& e : all)
        if (e.page == page && e.name == name) return e.text;
    return first.at(name);
}

TEST(DocsInputs, EveryExampleIsReadWithoutAnError) {
    const auto all = examples();
    const auto first = first_examples(all);
    ASSERT_EQ(first.count(kMaster), 1u);
    const auto   base = base_network(first);
    const DocRun plain = run_with(base, {});
    for (const auto& e : all) {
        if (e.name == kMaster || (base.count(e.name) != 0 && base.at(e.name) == e.text)) continue;
        SCOPED_TRACE(e.page + ":" + std::to_string(e.line) + " " + e.name);
        if (auto it = kReaderOnly.find(e.name); it != kReaderOnly.end()) {
            auto s = support::logged_sim(support::Opened::run_log_and_summary);
            s->units.put_file(e.name, e.text);
            try {
                it->second(*s);
            } catch (const FatalRunError&) {
                ADD_FAILURE() << "the reader ended the run";
            }
            const std::string logs =
                s->units.file_text("runerr.out") + s->units.file_text("summary.out");
            EXPECT_EQ(s->errcount.errt1, 0) << logs;
            EXPECT_NE(logs.find(title_of(e.text)), std::string::npos)
                << "the title is not echoed, so the file was not read:\n"
                << logs;
            continue;
        }
        std::map<std::string, std::string> extra{{e.name, e.text}};
        if (auto it = kNeeds.find(e.name); it != kNeeds.end())
            for (const auto& n : it->second) extra[n] = needed(all, first, e.page, n);
        const DocRun r = run_with(base, extra);
        EXPECT_EQ(r.errt1, 0) << r.log;
        EXPECT_EQ(joined(codes_beyond_the_cut(r.log)), "") << r.log;
        // Nor a warning without a code, such as that of a vehicle type whose
        // cruise uses an implausible amount of fuel: an example is there to
        // be copied.
        EXPECT_EQ(warnings_beyond(r.log, plain.log), "");
        // Read: its title is echoed, or, for a file that echoes nothing, the
        // run differs from the network without it.
        const bool echoed = r.all.find(title_of(e.text)) != std::string::npos;
        EXPECT_TRUE(echoed || r.all != plain.all)
            << "neither echoed nor of any effect: the file was not read";
    }
}

// A broken example must fail the check above: the same run with one value
// of the link example spoiled reports an error.
TEST(DocsInputs, ABrokenExampleIsCaught) {
    const auto  first = first_examples(examples());
    auto        base = base_network(first);
    std::string links = base.at("links.dat");
    const auto  at = links.find("0.15");
    ASSERT_NE(at, std::string::npos);
    links.replace(at, 4, "x.15");
    const DocRun r = run_with(base, {{"links.dat", links}});
    EXPECT_GT(r.errt1, 0) << r.log;
}

// Every fixed input-file name in core/ (a quoted "name.dat", "name.vlm",
// "name.fac", "name.kkk" or "name.trg", also under a folder such as
// "interact\\") is named somewhere in docs/inputs/.
TEST(DocsInputs, EveryInputFileNameIsDocumented) {
    std::string docs;
    for (const auto& f : fs::directory_iterator(kDocs))
        if (f.path().extension() == ".md") docs += support::slurp(f.path());
    const std::regex quoted(
        R"re("(?:[A-Za-z0-9_]+\\{1,2})?([A-Za-z0-9_]+\.(dat|vlm|fac|kkk|trg))")re");
    std::set<std::string> names;
    for (const auto& f : fs::recursive_directory_iterator(fs::path(VELM_SOURCE_DIR) / "core")) {
        if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
        const std::string text = support::slurp(f.path());
        for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m)
            names.insert((*m)[1].str());
    }
    EXPECT_GE(names.size(), 40u);
    std::string missing;
    for (const auto& n : names)
        if (docs.find(n) == std::string::npos) missing += " " + n;
    EXPECT_TRUE(missing.empty()) << "input files not named in docs/inputs/:" << missing;
}

// The README, every page of docs/ and every sample's README.
std::vector<fs::path> doc_pages() {
    const fs::path        top(VELM_SOURCE_DIR);
    std::vector<fs::path> pages{top / "README.md"};
    for (const auto& f : fs::recursive_directory_iterator(top / "docs"))
        if (f.path().extension() == ".md") pages.push_back(f.path());
    for (const auto& f : fs::directory_iterator(top / "samples"))
        if (fs::exists(f.path() / "README.md")) pages.push_back(f.path() / "README.md");
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Every relative link of the README and of docs/ leads to a file that
// exists (the part after a '#' is not checked).
TEST(DocsInputs, EveryLinkOfTheDocsLeadsToAFile) {
    const fs::path   top(VELM_SOURCE_DIR);
    const auto       pages = doc_pages();
    const std::regex link(R"(\]\(([^)#\s]+)(#[^)\s]*)?\))");
    std::string      broken;
    int              links = 0;
    for (const auto& page : pages) {
        const std::string text = support::slurp(page);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            const std::string target = (*m)[1].str();
            if (target.find("://") != std::string::npos) continue;
            ++links;
            if (!fs::exists(page.parent_path() / target))
                broken += "\n  " + fs::relative(page, top).string() + " -> " + target;
        }
    }
    EXPECT_GE(links, 50);
    EXPECT_TRUE(broken.empty()) << "links to no file:" << broken;
}

// The code fences of a page that do not open and close as meant, one line
// each. A fence is a line of three backticks (up to three blanks before
// them); the one that opens a block may name what it holds ("```velm-input
// links.dat"), the one that closes it carries nothing after the backticks.
// A fence with a name where a block is open does not close it: the fence
// that should have opened the block before it was lost, so the prose around
// renders as code and the example as prose. A block still open at the end
// of the page swallows the rest of it.
std::string fence_faults(const std::string& text) {
    std::string faults;
    int         open_at = 0; // line of the fence that opened the block, 0 none
    int         n = 0;
    for (const auto& line : support::lines_of(text)) {
        ++n;
        const auto b = line.find_first_not_of(' ');
        if (b == std::string::npos || b > 3 || line.compare(b, 3, "```") != 0) continue;
        const auto after = line.find_first_not_of('`', b);
        const auto info_at =
            after == std::string::npos ? after : line.find_first_not_of(" \t", after);
        const std::string info = info_at == std::string::npos ? "" : line.substr(info_at);
        if (open_at == 0) {
            open_at = n;
        } else if (info.empty()) {
            open_at = 0;
        } else {
            faults += "\n  line " + std::to_string(n) + " \"" + line +
                      "\" names its block where the block of line " + std::to_string(open_at) +
                      " is still open: a fence before it was lost";
        }
    }
    if (open_at != 0)
        faults += "\n  line " + std::to_string(open_at) + ": its block is never closed";
    return faults;
}

TEST(DocsPages, FenceFaultsAreFound) {
    struct Case {
        const char* what;
        const char* text;
        int         faults;
    };
    const Case cases[] = {
        {"an example, then a plain block", "Text.\n```velm-input a.dat\nx\n```\n\n```\ny\n```\n",
         0},
        {"fences indented and of four backticks",
         "  ```velm-input a.dat\nx\n  ```\n````\ny\n````\n", 0},
        // The opening fence ran into the sentence before it: the closing one
        // opens a block that the next example's fence cannot close.
        {"an opening fence lost",
         "See below.velm-input a.dat\nx\n```\n\nProse.\n\n```velm-input b.dat\ny\n```\n", 1},
        {"a closing fence with a name", "```\nx\n```velm-input a.dat\n", 2},
        {"a block never closed", "Prose.\n```velm-input a.dat\nx\n", 1},
    };
    for (const auto& c : cases) {
        const std::string faults = fence_faults(c.text);
        EXPECT_EQ(support::count_of(faults, "\n  line "), c.faults) << c.what << ":" << faults;
    }
}

TEST(DocsPages, EveryFenceOpensAndCloses) {
    const fs::path top(VELM_SOURCE_DIR);
    std::string    faults;
    for (const auto& page : doc_pages()) {
        const std::string f = fence_faults(support::slurp(page));
        if (!f.empty()) faults += "\n" + fs::relative(page, top).string() + ":" + f;
    }
    EXPECT_TRUE(faults.empty()) << "fences that do not open and close as meant:" << faults;
}

// Every activity the run log's activity distribution can name is explained
// in the table of docs/outputs/logs.md ("| 255 | ..."), and the table names
// no other.
TEST(DocsOutputs, EveryActivityIsExplained) {
    const fs::path        top(VELM_SOURCE_DIR);
    const std::string     header = support::slurp(top / "core" / "base" / "profiler.h");
    const std::string     page = support::slurp(top / "docs" / "outputs" / "logs.md");
    const std::regex      enumerator(R"(\n\s+\w+ = (\d+),)");
    const std::regex      row(R"(\n\| (\d{3}) \| [^|\n]*\S[^|\n]* \|)");
    std::set<std::string> activities, explained;
    for (std::sregex_iterator m(header.begin(), header.end(), enumerator), end; m != end; ++m)
        activities.insert((*m)[1].str());
    for (std::sregex_iterator m(page.begin(), page.end(), row), end; m != end; ++m)
        explained.insert((*m)[1].str());
    EXPECT_GE(activities.size(), 40u);
    std::string missing, unknown;
    for (const auto& a : activities)
        if (explained.count(a) == 0) missing += " " + a;
    for (const auto& a : explained)
        if (activities.count(a) == 0) unknown += " " + a;
    EXPECT_TRUE(missing.empty()) << "activities docs/outputs/logs.md does not explain:" << missing;
    EXPECT_TRUE(unknown.empty()) << "activities docs/outputs/logs.md explains that the run has not:"
                                 << unknown;
}

// A page whose examples make a network of their own: the page, its master
// file's name and its examples.
struct WorkedNetwork {
    std::string          page; // from the top of the source tree
    std::string          master;
    std::vector<Example> examples;
};

// Every worked network of the README, docs/ and the samples' READMEs.
std::vector<WorkedNetwork> worked_networks() {
    const fs::path             top(VELM_SOURCE_DIR);
    std::vector<WorkedNetwork> out;
    for (const auto& page : doc_pages()) {
        const auto ex = page_examples(page);
        for (const auto& m : own_masters(ex))
            out.push_back({fs::relative(page, top).string(), m, ex});
    }
    return out;
}

// The worked network of `page` with the files of `variant` in place of its
// own, run over the horizon its master file gives (or cut to `seconds`):
// the one of master file `master`, or the page's first.
DocRun run_worked(const std::string& page, const std::vector<Example>& variant = {},
                  const std::string& master = "", int seconds = 0) {
    for (const auto& w : worked_networks()) {
        if (w.page != page || (!master.empty() && w.master != master)) continue;
        auto files = base_network(first_examples(w.examples), w.master);
        for (const auto& e : variant) files[e.name] = e.text;
        return run_network(files, w.master, seconds);
    }
    ADD_FAILURE() << "no worked network on " << page;
    return {};
}

// The examples of `page` named `name`, in page order.
std::vector<Example> examples_named(const std::string& page, const std::string& name) {
    std::vector<Example> out;
    for (const auto& e : page_examples(fs::path(VELM_SOURCE_DIR) / page))
        if (e.name == name) out.push_back(e);
    return out;
}

// A value of the run summary at the end of a run log ("Total trips
// completed"); -1 when the line is missing.
long run_summary(const std::string& log, const std::string& label) {
    const auto at = log.rfind(label);
    if (at == std::string::npos) return -1;
    return std::stol(log.substr(log.find(':', at) + 1));
}

// The stops per 100 vehicles ("Aver Stops") of link l in the last link flow
// summary of a summary output; -1 when the link is not listed.
double stops_on(const std::string& summary, int l) {
    const auto from = summary.rfind("LINK FLOW SUMMARIES");
    if (from == std::string::npos) return -1;
    std::string number = std::to_string(l);
    number.insert(0, 5 - std::min<std::size_t>(5, number.size()), ' ');
    for (const auto& line : support::lines_of(summary.substr(from))) {
        // Link, nodes and name take 39 columns; then free speed, saturation
        // flow, lanes, length, flow, green, V/C, total, free and mean time,
        // speed, stops.
        if (line.size() < 40 || line.compare(0, 5, number) != 0) continue;
        std::istringstream       in(line.substr(39));
        std::vector<std::string> f{std::istream_iterator<std::string>(in), {}};
        return f.size() > 11 ? std::stod(f[11]) : -1;
    }
    return -1;
}

// The flows (veh/h) of link l in a link flow listing (slot 12), one a
// listing period after the one at second 0.
std::vector<int> listed_flows(const std::string& listing, int l) {
    std::vector<int> out;
    bool             counted = true;
    const auto       lines = support::lines_of(listing);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::istringstream       in(lines[i]);
        std::vector<std::string> f{std::istream_iterator<std::string>(in), {}};
        if (f.size() == 2) { // a period's time and number
            counted = std::stoi(f[0]) == 0;
            if (!counted) out.push_back(-1);
        } else if (!counted && f.size() > 3 && std::stoi(f[0]) == l) {
            out.back() = std::stoi(f[3]);
        }
    }
    return out;
}

// How a route's flow per listing period moves: lowest, highest and the
// mean change from one period to the next, over every period but the first.
struct Swing {
    int    low = 0, high = 0;
    double change = 0;
};

Swing swing_of(const std::vector<int>& flows) {
    Swing w;
    if (flows.size() < 3) return w;
    w.low = *std::min_element(flows.begin() + 1, flows.end());
    w.high = *std::max_element(flows.begin() + 1, flows.end());
    for (std::size_t i = 2; i < flows.size(); ++i) w.change += std::abs(flows[i] - flows[i - 1]);
    w.change /= static_cast<double>(flows.size() - 2);
    return w;
}

// The mean trip time (s) of summary.out: row 6, vehicle-seconds, of its
// averages, last column (every class); -1 when missing.
double mean_trip_seconds(const std::string& global) {
    const auto from = global.find("Average Statistics");
    if (from == std::string::npos) return -1;
    for (const auto& line : support::lines_of(global.substr(from))) {
        std::istringstream       in(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(in), {}};
        if (f.size() > 6 && f[0] == "6") return std::stod(f[6]);
    }
    return -1;
}

// Text with its line k (1 for the first) replaced by `line`.
std::string with_line(const std::string& text, std::size_t k, const std::string& line) {
    auto        lines = support::lines_of(text);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i + 1 == k ? line : lines[i]) + "\n";
    return out;
}

// A master file's text with the seed (the decimals of line 2's horizon)
// replaced by `seed`.
std::string with_seed(const std::string& master, const std::string& seed) {
    const std::string second = support::lines_of(master).at(1);
    const auto        dot = second.find('.');
    const auto        end = second.find_first_not_of("0123456789", dot + 1);
    return with_line(master, 2, second.substr(0, dot + 1) + seed + second.substr(end));
}

// Every worked network runs over its own horizon as its page gives it,
// without an error or even a warning (it is there to be copied), reading
// every file it names and completing trips; so does each variant the page
// gives of one of its files.
TEST(DocsPages, EveryWorkedNetworkRunsCleanly) {
    const auto networks = worked_networks();
    // The first network and the junctions' worked example at least.
    EXPECT_GE(networks.size(), 2u);
    for (const auto& w : networks) {
        SCOPED_TRACE(w.page);
        const auto files = base_network(first_examples(w.examples), w.master);
        // Nodes, links, signals, demand, incidents and the master file.
        EXPECT_GE(files.size(), 6u);
        const DocRun r = run_network(files, w.master, 0);
        EXPECT_EQ(r.errt1, 0) << r.log;
        EXPECT_EQ(r.numerr, 0) << r.log;
        EXPECT_EQ(run_summary(r.log, "Number of errors found"), 0) << r.log;
        EXPECT_GT(run_summary(r.log, "Total trips completed"), 0) << r.log;
        for (const auto& [name, text] : files) {
            if (name == w.master) continue;
            EXPECT_NE(r.summary.find(title_of(text)), std::string::npos)
                << name << ": its title is not echoed, so the file was not read";
        }
        for (const auto& e : w.examples) {
            if (files.count(e.name) == 0 || files.at(e.name) == e.text) continue;
            SCOPED_TRACE(std::to_string(e.line) + " " + e.name);
            const DocRun v = run_worked(w.page, {e}, w.master);
            EXPECT_EQ(v.errt1, 0) << v.log;
            EXPECT_EQ(v.numerr, 0) << v.log;
            EXPECT_NE(v.summary.find(title_of(e.text)), std::string::npos) << "not read";
        }
    }
}

// What docs/first-network.md tells its reader to find: no error, most of
// the trips completed, the stop-controlled Side St (link 5) stopping about
// every vehicle, Main St (links 1 to 4) few.
TEST(DocsPages, TheFirstNetworkShowsWhatItsPageSays) {
    const DocRun r = run_worked("docs/first-network.md");
    EXPECT_EQ(run_summary(r.log, "Number of errors found"), 0) << r.log;
    const long departures = run_summary(r.log, "Scheduled departures");
    EXPECT_NEAR(static_cast<double>(departures), 375.0, 50.0) << r.log;
    EXPECT_GE(run_summary(r.log, "Total trips completed"), departures * 8 / 10) << r.log;
    EXPECT_GE(stops_on(r.summary, 5), 90.0) << r.summary;
    for (int l = 1; l <= 4; ++l) EXPECT_LT(stops_on(r.summary, l), 30.0) << l;
    EXPECT_GT(stops_on(r.summary, 3), stops_on(r.summary, 1))
        << "westbound waits for its left turners";
}

// What docs/inputs/junctions.md says of its worked example: every driver
// stops at Mill Rd's stop sign (link 8); at the merge, with the yield sign
// the slip road (link 15) gives way to Main St (link 3), and without it the
// slip road, joining from the right, goes first.
TEST(DocsPages, TheJunctionPageMergesAsItSays) {
    const std::string page = "docs/inputs/junctions.md";
    const auto        links = examples_named(page, "links.dat");
    ASSERT_EQ(links.size(), 2u);
    const DocRun yield = run_worked(page);
    EXPECT_GE(stops_on(yield.summary, 8), 90.0) << yield.summary;
    EXPECT_LT(stops_on(yield.summary, 3), stops_on(yield.summary, 15)) << yield.summary;
    const DocRun none = run_worked(page, {links[1]});
    EXPECT_GT(stops_on(none.summary, 3), stops_on(none.summary, 15)) << none.summary;
    EXPECT_GT(stops_on(none.summary, 3), stops_on(yield.summary, 3));
}

// What docs/inputs/junctions.md says of its roundabout over the hour: with
// yield signs at its entries nearly every trip completes; coded without them
// the ring locks for good and most trips of the hour never complete. Each
// run is a test of its own: four hours of the ring under the sanitizers took
// 390 s of the 600 a test may take, and more on a busy machine.
TEST(DocsPages, TheRoundaboutWithItsYieldSignsCompletesNearlyEveryTrip) {
    const DocRun yield = run_worked("docs/inputs/junctions.md", {}, "ring.master", 3600);
    const long   departures = run_summary(yield.log, "Scheduled departures");
    EXPECT_NEAR(static_cast<double>(departures), 1596.0, 80.0) << yield.log;
    EXPECT_GE(run_summary(yield.log, "Total trips completed"), departures * 9 / 10) << yield.log;
}

// The seed of the run, "" the page's own. How soon the ring locks depends on
// the seed: on each the page names the last trip completes within the first
// half hour.
class RoundaboutWithoutYieldSigns : public testing::TestWithParam<const char*> {};

TEST_P(RoundaboutWithoutYieldSigns, LocksForGood) {
    const std::string page = "docs/inputs/junctions.md";
    const auto        links = examples_named(page, "ring-links.dat");
    const auto        master = examples_named(page, "ring.master");
    ASSERT_EQ(links.size(), 2u);
    ASSERT_EQ(master.size(), 1u);
    const std::string    seed = GetParam();
    std::vector<Example> variant = {links[1]};
    if (!seed.empty()) {
        variant.push_back(master[0]);
        variant.back().text = with_seed(master[0].text, seed);
    }
    const DocRun locked = run_worked(page, variant, "ring.master", 3600);
    const long   departures = run_summary(locked.log, "Scheduled departures");
    EXPECT_GT(departures, 0) << locked.log;
    EXPECT_LT(run_summary(locked.log, "Total trips completed"), departures / 2) << locked.log;
    if (!seed.empty()) {
        EXPECT_LT(run_summary(locked.log, "last vehicle exit at"), 1800) << locked.log;
    }
}

INSTANTIATE_TEST_SUITE_P(DocsPages, RoundaboutWithoutYieldSigns, testing::Values("", "271", "101"));

// What docs/routing.md says of its two routes over the hour: with trees
// rebuilt every 120 s on the measured times the back road's flow (link 4)
// swings from near nothing to near its capacity from one 5-minute period to
// the next; a perception error of 0.5 with 60-s trees, method 3 with that
// error and the assignment before the run spread the trips (the last two
// most, the assignment with the shortest trips); with surveillance code 0
// nobody takes the back road.
TEST(DocsPages, TheRoutingPageSwingsAndDampsAsItSays) {
    const std::string page = "docs/routing.md";
    const auto        masters = examples_named(page, "routes.master");
    const auto        links = examples_named(page, "routes-links.dat");
    ASSERT_EQ(masters.size(), 1u);
    ASSERT_EQ(links.size(), 1u);
    constexpr int kBackRoad = 4, kMainRoad = 3;
    const auto    variant = [&](std::initializer_list<std::pair<std::size_t, const char*>> lines) {
        support::Example e = masters[0];
        for (const auto& [k, line] : lines) e.text = with_line(e.text, k, line);
        return e;
    };
    const std::string spread = "0.5 0.5 0.5 0.5 0.5"; // line 10, the perception error

    const DocRun coded = run_worked(page);
    const Swing  swing = swing_of(listed_flows(coded.listing, kBackRoad));
    EXPECT_LE(swing.low, 300) << coded.listing;
    EXPECT_GE(swing.high, 1400) << coded.listing;
    EXPECT_GE(swing.change, 600.0) << coded.listing;
    const double coded_trip = mean_trip_seconds(coded.global);
    EXPECT_GT(coded_trip, 0.0) << coded.global;

    const DocRun short_trees =
        run_worked(page, {variant({{4, "60 60 60 60 60"}, {10, spread.c_str()}})});
    EXPECT_LT(swing_of(listed_flows(short_trees.listing, kBackRoad)).change, swing.change / 2)
        << short_trees.listing;
    EXPECT_LT(mean_trip_seconds(short_trees.global), coded_trip);

    const DocRun own = run_worked(page, {variant({{3, "3 3 3 3 3"}, {10, spread.c_str()}})});
    const Swing  own_swing = swing_of(listed_flows(own.listing, kBackRoad));
    EXPECT_LT(own_swing.change, swing.change / 4) << own.listing;
    EXPECT_GE(own_swing.low, 400) << own.listing;

    const DocRun assigned = run_worked(page, {variant({{3, "1 1 1 1 1"}})});
    EXPECT_LT(swing_of(listed_flows(assigned.listing, kBackRoad)).change, swing.change / 4)
        << assigned.listing;
    EXPECT_LT(mean_trip_seconds(assigned.global), mean_trip_seconds(short_trees.global));

    support::Example blind = links[0];
    for (auto at = blind.text.find(" 11111 "); at != std::string::npos;
         at = blind.text.find(" 11111 "))
        blind.text.replace(at, 7, " 0 ");
    const DocRun unmeasured = run_worked(page, {blind}, "", 900);
    for (const int f : listed_flows(unmeasured.listing, kBackRoad)) EXPECT_EQ(f, 0);
    for (const int f : listed_flows(unmeasured.listing, kMainRoad)) EXPECT_GT(f, 0);
}

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
