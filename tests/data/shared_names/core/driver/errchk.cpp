// Fixture of the shared-names check: the reader of "err_chk.dat" fills and
// lists the whole switch table.
namespace velm {
bool any_switch(const Sim& s) {
    const auto& errchk = s.errflg.errchk;
    for (int k = 1; k <= 50; ++k)
        if (errchk[k] != 0) return true;
    return false;
}
} // namespace velm
