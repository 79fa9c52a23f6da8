// Each read the map must not take for a write, and uses it must not see.
namespace velm {

float reads(const Sim& s, float x) {
    if (s.demo.read_only(1) == 2.0f) x = 0.0f;
    float read_only = 0.0f;
    read_only = s.demo.read_only(2); // a local of the same name
    x = std::max(s.demo.read_only(3), x);
    const auto& d = s.demo;
    x += d.read_only(4) + d.total_of();
    const float* p = s.demo.read_only.data();
    // s.demo.untouched(1) = 3.0f;
    const char* text = "s.demo.untouched(1) = 3.0f";
    for (int i = s.demo.assigned.lo(); i <= s.demo.assigned.hi(); ++i) x += s.demo.assigned(i);
    x += s.demo.stepped(4);
    return x + p[0] + read_only + s.demo.seeds[1] + s.demo.rows(1, 1) + s.gate.open(2);
}

} // namespace velm
