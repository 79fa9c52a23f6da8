#pragma once
// The network the records of the eco files refer to: links 1 to 10 and
// signals 1 to 7 (four phases each) are coded; link 999 and signal 9 are not.
#include "core/model/sim.h"

namespace velm::testing_eco {

inline constexpr int kCodedLinks = 10, kCodedSignals = 7, kSignalPhases = 4;

inline void code_network(Sim& s) {
    s.link2.mlnum = kCodedLinks;
    for (int l = 1; l <= kCodedLinks; ++l) s.link4.llength(l) = 0.5f;
    s.signal.msignal = kCodedSignals;
    for (int g = 1; g <= kCodedSignals; ++g) {
        s.signal.cycle(g) = 60.0f;
        s.signal.phases(g) = kSignalPhases;
    }
}

} // namespace velm::testing_eco
