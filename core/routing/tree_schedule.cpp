// Where the class trees get their link costs, and the initial trees of every
// class before the time loop.
#include "core/routing/tree_schedule.h"

#include "core/base/errors.h"
#include "core/network/network.h"
#include "core/routing/routing.h"

#include "core/io/writers.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr int kFreeFlowFallback = 1; // trefrq(vt, 6): free flow where not measured

// The period of the slot-7 costs that holds second t.
int future_period(const Sim& s, int t) {
    const auto& tr = s.trees;
    // A period length of 0 or less puts every second in period 1; otherwise, with pd_in = 900 and
    // t = 2000, the period is 2000/900 + 1 = 3, and seconds past the last period use period np_in.
    if (tr.pd_in <= 0) return 1;
    return std::clamp(t / tr.pd_in + 1, 1, std::max(tr.np_in, 1));
}

bool future_costs_at(const Sim& s, int per, int vt) {
    const auto& fc = s.trees.futcost;
    // The period is at least 1 from future_period, so only its upper bound is checked here;
    // callers check the link index against hi1() themselves.
    return fc.size() > 0 && per <= fc.hi2() && vt >= 1 && vt <= fc.hi3();
}

// Method 8 routes on the class's current tree and nothing rebuilds it during
// the run, so it gets its start trees here like method 2: without them its
// trips would find no first link.
bool builds_initial_trees(int method) {
    // Methods below 8 other than 2 and 3 get no start trees here.
    return method == 2 || method == 3 || method >= 8;
}

} // namespace

namespace routing {

bool external_paths(const Sim& s, int vt) {
    if (vt < 1 || vt > kClasses) return false;
    const int method = s.set1.tremet(vt);
    // Method 6 or 7 whose slot file was not loaded (filuse not 1) answers false, so initial_trees
    // treats that class like one of its own-tree methods.
    return (method == kExternalSlot8Method && s.pathnam.filuse[8] == 1) ||
           (method == kExternalSlot9Method && s.pathnam.filuse[9] == 1);
}

void tree_file_fault(Sim& s, int slot) {
    // Any slot other than 9 is taken as slot 8.
    const int method = slot == 9 ? kExternalSlot9Method : kExternalSlot8Method;
    bool      used = false;
    for (int vt = 1; vt <= kClasses; ++vt) used = used || s.set1.tremet(vt) == method;
    // With no class on that method the run goes on: errt1 stays as it was.
    if (!used) return optional_input_error(s);
    ++s.errcount.numerr;
    // errt1 above 0 is what makes initial_trees stop after the tree being built.
    ++s.errcount.errt1;
}

void eco_costs(Sim& s, int vt, Array1<float>& cost) {
    // The smallest of the three bounds keeps both the link tables and the cost vector within
    // range.
    const int ml = std::min({s.link2.mlnum, kMaxLinks, cost.hi()});
    for (int l = 1; l <= ml; ++l) {
        if (s.link4.llength(l) < 0.0f) continue;
        // A positive surv marks a link the class measures; every other link with a length gets
        // free-flow fuel.
        cost(l) = s.link1.surv(l, vt) > 0 ? s.link1.eco(l, vt) : s.link1.frefuel(l);
    }
}

} // namespace routing

void timecopy(Sim& s, int t, Array1<float>& survtim, int vt) {
    const int per = future_period(s, t);
    // Without future costs for this period and class, survtim keeps whatever it held.
    if (!future_costs_at(s, per, vt)) return;
    const int mlnum = std::min(s.link2.mlnum, s.trees.futcost.hi1());
    // Links of zero or negative length keep their old survtim value.
    for (int l = 1; l <= mlnum; ++l)
        if (s.link4.llength(l) > 0.0f) survtim(l) = static_cast<float>(s.trees.futcost(l, per, vt));
}

void get_his(Sim& s, int vt, int ntsl, Array1<float>& survtim) {
    // A class or slice out of range leaves survtim untouched.
    if (vt < 1 || vt > kClasses || ntsl < 1 || ntsl > kHistoryPeriods) return;
    const int mlnum = std::min(s.link2.mlnum, s.feedback.histim.hi1());
    for (int l = 1; l <= mlnum; ++l)
        if (s.link4.llength(l) > 0.0f)
            survtim(l) = static_cast<float>(s.feedback.histim(l, vt, ntsl));
}

void copytime(Sim& /*s*/, const Array1<float>& time1, Array1<float>& time2, int mlin) {
    // Only the shortest of the three ranges is copied; time2 past it keeps its values.
    const int n = std::min({mlin, time1.hi(), time2.hi()});
    for (int l = 1; l <= n; ++l) time2(l) = time1(l);
}

void survcheck(Sim& s, int t, int vt, const Array2<float>& tt1, const Array2<int>& check,
               Array1<float>& tt3) {
    if (vt < 1 || vt > kClasses) return;
    const int  per = future_period(s, t);
    const bool future = future_costs_at(s, per, vt);
    const int  mlnum = std::min(s.link2.mlnum, kMaxLinks);
    // Order of choice per link: the measured time when check marks it, else free flow when
    // trefrq(vt, 6) is 1, else the future cost; when none applies tt3 keeps its old value.
    for (int l = 1; l <= mlnum; ++l) {
        if (s.link4.llength(l) < 0.0f) continue;
        if (check(l, vt) > 0)
            tt3(l) = tt1(l, vt);
        else if (s.set1.trefrq(vt, 6) == kFreeFlowFallback)
            tt3(l) = s.delay.fretim(l);
        else if (future && l <= s.trees.futcost.hi1())
            tt3(l) = static_cast<float>(s.trees.futcost(l, per, vt));
    }
}

void initial_trees(Sim& s) {
    Units&     u = s.units;
    auto&      object1 = s.mainrun.object1;
    auto&      survtim = s.delay.survtim;
    const auto mmazon = s.set2.mmazon, mlnum = s.link2.mlnum, mzones = s.set2.mzones;
    int        status = 0;
    // The tree store exists from here on, built or not: vehicles read it.
    s.trees.size_trees(std::min(mmazon, kMaxMacroZones), std::min(mlnum, kMaxLinks),
                       std::min(mzones, kMaxZones));
    for (int vt = 1; vt <= kClasses; ++vt) {
        // Classes without demand in columns 1 or 4 get no trees, only the run-log line below.
        if (s.oddat.totvtn(vt, 1) > 0.0f || s.oddat.totvtn(vt, 4) > 0.0f) {
            wfree(u, kUnitSummary, "     - Minimum Path Trees", " for Vehicle Type ", vt);
            wfree(u, kUnitRunLog, "       - Minimum path vehicle type", vt);
            const int method = s.set1.tremet(vt);
            // Each class owns kTreesPerClass consecutive stored trees; class 3, for example,
            // starts at 2 * kTreesPerClass + 1.
            const int first = (vt - 1) * kTreesPerClass + 1;
            if (routing::external_paths(s, vt)) {
                status = kTreeExplicit;
                if (vt == 5) {
                    // Class 5 on external trees still gets equal weights over its stored trees,
                    // and setwgt advances random stream 3.
                    setwgt(s, first, first + kTreesPerClass - 1);
                    status = kTreeExplicitWeights;
                }
            } else if (builds_initial_trees(method)) {
                status = kTreeBuilding;
                const int  window = std::abs(s.set1.trefrq(vt, 1));
                const bool future = s.pathnam.filuse[kFutureCostSlot] == 1 &&
                                    s.set1.trefrq(vt, 3) != kIgnoreFuture && method <= 8;
                for (int k = 1; k <= kTreesPerClass; ++k) {
                    // q is the midpoint of the k-th equal share; with four trees it takes 0.125,
                    // 0.375, 0.625 and 0.875.
                    float q = (static_cast<float>(k) - 0.5f) / static_cast<float>(kTreesPerClass);
                    const Array1<float>* cost = &object1;
                    if (future) {
                        // At t = 0 future_period gives period 1 whenever pd_in is positive.
                        timecopy(s, 0, survtim, vt);
                        add_atis(s, 0, survtim);
                        add_toll(s, 0, window, vt, survtim, object1, q);
                        status = kTreeFutureCosts;
                    } else if (method <= 8) {
                        add_toll(s, 0, window, vt, s.delay.fretim, object1, q);
                        status = kTreeOwnCosts;
                    } else {
                        cost = &s.link1.frefuel; // eco-routing starts on free-flow fuel, no tolls
                        status = kTreeOwnCosts;
                    }
                    buildtree(s, vt, *cost, s.set1.trnd(vt), 1, s.mainrun.mes);
                    checktree(s, vt);
                    if (s.errcount.errt1 > 0) return; // the input phase ends here
                    // buildtree overwrites the class's working tree rows each pass, so each stored
                    // tree k is copied out before the next build.
                    treecopy(s, vt, first + k - 1, mmazon, mlnum, mzones);
                }
                // Weights are set once all of the class's trees are stored.
                setwgt(s, first, first + kTreesPerClass - 1);
            }
        }
        // Written for every class, with or without demand.
        wfree(u, kUnitRunLog, "   - Tree Build:", s.control.t, vt, status);
    }
}

} // namespace velm
