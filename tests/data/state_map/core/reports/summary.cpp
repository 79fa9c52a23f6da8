/*
 * Reads stepped, compound and the gate's name, and writes no member.
 */
namespace velm {
float summary(const Sim& s) {
    return s.demo.stepped(2) + s.demo.compound(1) + s.gate.name.size();
}
} // namespace velm
