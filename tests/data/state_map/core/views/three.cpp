namespace velm {
int three(const Sim& s) {
    return s.demo.count + s.demo.stepped(1);
}
} // namespace velm
