// Fixture of the shared-names check: option switches read by their
// registered names, by a bare number, by a name declared here, by one set
// to a number, by a loop's counter, by arithmetic and through a reference to
// the whole table; and numbers of homes.h under names of the same quantity
// in other words, beside a number that is equal by chance.
namespace velm {
namespace {
constexpr int   kLookAheadSwitch = 20;
constexpr float kTimeStep = 0.1f;
constexpr int   kTitleWidth = 40;
constexpr float kSameCycle = 0.1f; // s, not a tick
} // namespace

bool traced(const Sim& s) {
    const int wait = 31;
    return s.errflg.errchk[kCheckpointSwitch] == 1 || s.errflg.errchk[32] > 0 ||
           s.errflg.errchk[kLookAheadSwitch] > 0 || s.errflg.errchk[wait] > 0;
}

bool standing(const Sim& s) {
    for (int k = 32; k <= 33; ++k)
        if (s.errflg.errchk[k] != 0) return true;
    const auto& sw = s.errflg.errchk;
    return sw[33] > 0 || s.errflg.errchk[kStandingSwitch + 1] > 0;
}
} // namespace velm
