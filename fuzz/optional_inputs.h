#pragma once
// The optional input files read alone, each on a small network held in
// memory: the optional-input fuzz target and the tests of what it found run
// the same readers on it. A run state costs a few milliseconds, so the target
// tries tens of files a second where the whole input phase tries a few.
#include "core/base/errors.h"
#include "core/base/unit_faults.h"
#include "core/control/control.h"
#include "core/cooperative/cooperative.h"
#include "core/cooperative/eco_cruise.h"
#include "core/demand/demand.h"
#include "core/driver/errchk.h"
#include "core/energy/energy.h"
#include "core/model/sim.h"
#include "core/movement/detectors.h"
#include "core/movement/movement.h"
#include "core/network/network.h"
#include "core/not_run/future_costs.h"
#include "core/reports/reports.h"
#include "core/routing/routing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velm::fuzz {

// One optional file and the reader that takes it. `companion`, when given,
// is put beside it first: a file the reader needs before it reads this one.
struct OptionalReader {
    std::string_view file;
    void (*read)(Sim&);
    std::string_view companion_file = {};
    std::string_view companion_text = {};
};

// The learned controller of the small network, so that its tables are read.
inline constexpr std::string_view kShqlController =
    "weaving controller\n1 1 4\n1 3 4 5 6 1 500 30 1400 2000 100 0.9 150 7 1\n";

// The states an external controller wrote for second 0, read as the run
// reads them each second under external control.
inline void external_states(Sim& s) {
    s.atms.mitrefl(1) = 1;
    prepsignal(s);
}

// The readers in the order of the first byte of an input. A file in the
// working directory has no folder; the others lie in "input/".
inline const std::array<OptionalReader, 46> kOptionalReaders = {{
    {"input/ecodrive.dat", [](Sim& s) { rd_ecodrive(s); }},
    {"input/ecaccms.dat", [](Sim& s) { rd_ecaccms(s); }},
    {"input/input_eccs.dat", [](Sim& s) { rd_eccs(s); }},
    {"input/emission.dat", [](Sim& s) { rd_kzcpfm(s); }},
    {"input/kzcpfm_config.dat", [](Sim& s) { rd_gen_kzcpfm(s); }},
    {"input/shcontrol.dat", [](Sim& s) { rdshctl(s); }},
    {"input/input_shql.dat", [](Sim& s) { rd_shql(s); }},
    {"input/shql_table.dat", [](Sim& s) { rd_shql(s); }, "input/input_shql.dat", kShqlController},
    {"input/shql_ar.dat", [](Sim& s) { rd_shql(s); }, "input/input_shql.dat", kShqlController},
    {"input/input_NBsig.dat", [](Sim& s) { rd_nbsig(s); }},
    {"input/input_SpdHarmHw.dat", [](Sim& s) { rd_spdharmhw(s); }},
    {"input/spd_highway.dat", [](Sim& s) { init_highway_spdharm(s); }},
    {"input/platoon.dat", [](Sim& s) { platoon_activation(s); }},
    {"input/ola.dat", [](Sim& s) { rd_ola(s); }},
    {"input/subnet.dat", [](Sim& s) { rdsubnet(s, s.link2.mlnum); }},
    {"input/fuelemis.dat", [](Sim& s) { readfuel(s); }},
    {"input/windhead.dat", [](Sim& s) { rdwindhd(s); }},
    {"fuelemis.dat", [](Sim& s) { infuel(s, s.mainrun.temp); }},
    {"signals.dat", [](Sim& s) { chkatms(s); }},
    {"input/spd_ctrl.dat", [](Sim& s) { read_dyn_lnk_spd_ctrl(s); }},
    {"input/meters.dat", [](Sim& s) { rdrmpmtr(s); }},
    {"input/mxvehspd.dat", [](Sim& s) { rdmxvhsp(s); }},
    {"input/lnkgrade.dat", [](Sim& s) { rd_grade(s); }},
    {"input/lnklos.dat", [](Sim& s) { rdlos(s); }},
    {"input/atis_msg.dat", [](Sim& s) { rd_atis(s); }},
    {"input/plt_dsp.dat", [](Sim& s) { rdpltdsp(s); }},
    {"input/macrdist.dat", [](Sim& s) { rdmacdst(s); }},
    {"input/cms_lag.dat", [](Sim& s) { rdcmsdst(s); }},
    {"input/wrg_turn.dat", [](Sim& s) { rdwrgtrn(s); }},
    {"input/pedes_cr.dat", [](Sim& s) { rdpdescr(s); }},
    {"input/ops_gaps.dat", [](Sim& s) { rdopsgap(s); }},
    {"input/err_chk.dat", [](Sim& s) { rderrchk(s); }},
    {"input/lanebias.dat", [](Sim& s) { rdlanebias(s); }},
    {"input/biasfact.dat", [](Sim& s) { readbias(s); }},
    {"input/multi_objective_routing.dat", [](Sim& s) { rdtolplz(s); }},
    {"fut_wght.dat", [](Sim& s) { treebalance(s); }},
    {"accirate.dat", [](Sim& s) { readacci(s); }},
    {"input/stops.dat", [](Sim& s) { rdbusstp(s); }},
    {"input/input_divc.dat", [](Sim& s) { rd_divc(s); }},
    {"input/lanechange.dat", [](Sim& s) { rdwvedat(s); }},
    {"input/stations.dat", [](Sim& s) { rddetloc(s); }},
    {"interact/t0000000.sig", [](Sim& s) { external_states(s); }},
    {"input/veh_parameters.dat", [](Sim& s) { rd_veh_param(s); }},
    {"input/maxi_acc.dat", [](Sim& s) { rdmaxacc(s); }},
    {"input/trp_gen.dat", [](Sim& s) { rdtrpgen(s); }},
    {"input/mod_shf.dat", [](Sim& s) { rdmodshf(s); }},
}};

inline constexpr int kLinks = 12, kSignals = 3, kStations = 8, kLanes = 2;

// Twelve two-lane links of 500 m; links 1 to 4 end at signal 1 (two
// phases), signals 2 and 3 are coded too; stations 1 to 8 lie on links 1
// to 8. Enough for every reference a file may make to be checked.
inline void small_network(Sim& s) {
    s.filenam.path1 = "input/";
    s.pathnam.lpath[1] = 6;
    s.filenam.files(23) = "meters.dat";
    s.filenam.files(22) = "stops.dat";
    s.filenam.files(kDetectorSlot) = "stations.dat";
    s.link2.mlnum = s.link2.nlinks = kLinks;
    for (int l = 1; l <= kLinks; ++l) {
        s.link4.llength(l) = 0.5f;
        s.link4.lanesat(l) = 2000.0f;
        s.link1.nulans(l) = kLanes;
        const float relation[] = {6.0f,   40.0f, 0.0f, 80.0f, 120.0f, 2000.0f,
                                  100.0f, 0.5f,  0.0f, 0.0f,  40.0f};
        for (int k = 1; k <= 11; ++k) s.link1.spdvol(l, k) = relation[k - 1];
        for (int k = 1; k <= kLanes; ++k) s.lanexch.lannum(l, k) = (l - 1) * kLanes + k;
        if (l <= 4) {
            s.link3.tsignal(l) = 1;
            s.link3.phase(l, 1, 1) = l % 2 + 1;
            s.link3.phase(l, 1, 2) = 111;
        }
    }
    s.signal.nsignals = s.signal.msignal = kSignals;
    for (int g = 1; g <= kSignals; ++g) {
        s.signal.cycle(g) = 60.0f;
        s.signal.phases(g) = 2;
    }
    s.detloc.mdetloc = kStations;
    for (int d = 1; d <= kStations; ++d) {
        s.detloc.dettyp(d) = 1;
        s.detloc.detlink(d) = d;
        s.detloc.dettim(d) = 1;
    }
}

// A fuzz input: the first byte picks the reader, the rest is its file's
// text. The run log and summary output are open as in a run, and a fault
// that ends a run ends this one (the files are then closed).
inline std::unique_ptr<Sim> run_optional_input(const std::uint8_t* data, std::size_t size) {
    auto s = std::make_unique<Sim>();
    s->units.use_memory_files();
    s->units.set_console([](std::string_view) {});
    route_unit_faults(*s);
    small_network(*s);
    s->units.open_write(kUnitRunLog, "runerr.out");
    s->units.open_write(kUnitSummary, "summary.out");
    if (size == 0) return s;
    const OptionalReader& r = kOptionalReaders[data[0] % kOptionalReaders.size()];
    if (!r.companion_file.empty()) s->units.put_file(r.companion_file, r.companion_text);
    s->units.put_file(r.file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        r.read(*s);
    } catch (const FatalRunError&) {
    }
    s->units.close_all();
    return s;
}

} // namespace velm::fuzz
