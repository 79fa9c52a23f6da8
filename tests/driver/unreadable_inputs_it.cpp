// End to end: an optional input that stands where the run looks for it and
// cannot be read (a folder, a file without read permission, a link to a
// device) is that file's error, named in the run log with the reason: the run
// ends with the status of optional-input errors, or, for a file whose faults
// all end the run, as a fatal one. Never taken for a file that is not there.
#include "core/driver/driver.h"
#include "driver/driver_fixture.h"
#include "support/samples.h"
#include "support/temp_dir.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace velm {
namespace {
namespace VELM_UNITY_ID {

namespace fs = std::filesystem;

// What stands in place of the file.
struct Kind {
    const char*                            name;
    std::function<void(const fs::path& f)> put;
    const char*                            why; // the reason the run log gives
    bool                                   needs_permissions = false;
};

// The files, each in the tiny sample's working folder, and the status a run
// ends with when one cannot be read.
struct Unreadable {
    const char* file;
    int         status;
};

std::ostream& operator<<(std::ostream& o, const Kind& k) {
    return o << k.name;
}

class UnreadableInputs : public ::testing::TestWithParam<Kind> {};

TEST_P(UnreadableInputs, AreNamedWithTheirReasonAndCounted) {
    const Kind& kind = GetParam();
    if (kind.needs_permissions && geteuid() == 0)
        GTEST_SKIP() << "running as root: a file without read permission can still be read";
    const Unreadable files[] = {
        {"input/lanechange.dat", kExitInputErrors},
        {"input/ops_gaps.dat", kExitInputErrors},
        {"input/lnkgrade.dat", kExitInputErrors},
        {"signals.dat", kExitInputErrors}, // the switch of external signal control
        {"input/veh_parameters.dat", kExitFatal},
    };
    for (const Unreadable& f : files) {
        SCOPED_TRACE(f.file);
        const support::TempDir work;
        const fs::path&        dir = work.path();
        support::copy_sample("tiny", dir);
        std::ofstream(dir / "tiny.master") << support::short_master("tiny", 60);
        fs::remove(dir / f.file);
        kind.put(dir / f.file);
        const int         status = support::run_console(dir, "--master tiny.master");
        const std::string log = support::slurp(dir / "runerr.out");
        EXPECT_EQ(status, f.status) << support::slurp(dir / "console.txt") << log;
        const std::string name = fs::path(f.file).filename().string();
        const auto        at = log.find(name + " cannot be read: ");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.find(kind.why, at), std::string::npos) << log;
        EXPECT_GE(support::count_of(log, "    - Number of errors found      : "), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableInputs,
    ::testing::Values(
        Kind{"Folder", [](const fs::path& f) { fs::create_directory(f); }, "it is a folder"},
        Kind{"NoReadPermission",
             [](const fs::path& f) {
                 std::ofstream(f) << "A file that cannot be read\n0\n";
                 fs::permissions(f, fs::perms::none);
             },
             "Permission denied", true},
        Kind{"LinkToADevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
             "it is not a regular file"}),
    [](const ::testing::TestParamInfo<Kind>& p) { return std::string(p.param.name); });

} // namespace VELM_UNITY_ID
} // namespace
} // namespace velm
