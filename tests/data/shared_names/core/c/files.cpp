// Files opened for writing: named from where a name leads, or not.
namespace velm {

void files(Sim& s, Units& u, const char* given) {
    u.open_write(kUnitA, output_path(s, "a.out"));
    const std::string p = fixed_path(s, fixed_file("b.out", RunFileUse::written));
    u.open_write(kUnitB, p);
    u.open_write(kUnitC, "c.out");
    u.open_write(kUnitD, given);
    std::string q = input_path(s, "d.dat");
    q = "e.out";
    s.units.open_write(kUnitE, q);
    u.open_write(kUnitF, exchange_name(3));
}

void earlier(Sim& s, Units& u) {
    const std::string out = output_path(s, "f.out");
    u.open_write(kUnitA, out);
}

void later(Units& u, const std::string& out) {
    u.open_write(kUnitB, out);
}

} // namespace velm
