// The strategy in charge of each signal's phase times.
#include "core/control/plan_writer.h"

namespace velm {

PlanWriter plan_writer(const Sim& s, int n) {
    const auto& nb = s.nbsig;
    if (nb.fmt_nbsig == 1 && n >= 1 && n <= nb.nbsig_flag.hi() && nb.nbsig_flag(n) == 1)
        return PlanWriter::queue_reward;
    const auto& d = s.divc;
    // With an evaluation code other than 1 or 2 no option is ever chosen: the
    // plan runs as read.
    if (d.fmt_divc == 1 && (d.obj_divc == 1 || d.obj_divc == 2) && n >= 1 && n <= kDivcMax &&
        d.defined(n) == 1)
        return PlanWriter::distributed;
    if (n >= 1 && n <= s.lnkvdet.actsig.hi() && s.lnkvdet.actsig(n) > 0)
        return PlanWriter::actuated;
    if (s.atms.mitrefl(1) > 0) return PlanWriter::external;
    return PlanWriter::fixed;
}

bool takes_new_plan(const Sim& s, int n) {
    return !lays_out_phase_times(plan_writer(s, n));
}

} // namespace velm
