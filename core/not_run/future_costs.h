#pragma once
// The expected future link costs (slot 7, "fut_wght.dat"): the trees take
// the costs of the period they are built for, so no step of a run calls
// these.
#include "core/model/sim.h"

namespace velm {

// The slot-7 cost linktt of link nl for class vt when the vehicle reaches
// node `node`, timeto(node) s from now: interpolated between the two periods
// around that moment; minut: timeto(node) in whole minutes, 1..120.
void minute(Sim& s, int node, int nl, const Array1<float>& timeto, float& linktt, int& minut,
            int vt);
// Weights b_fact(1..120) of the future costs by minutes ahead, from
// "fut_wght.dat" in the working directory when it exists, else the defaults.
void treebalance(Sim& s);

} // namespace velm
