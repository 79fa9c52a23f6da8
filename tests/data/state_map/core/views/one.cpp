namespace velm {
int one(const Sim& s) {
    return s.demo.count + s.demo.stepped(1);
}
// The writes of the owner rules of owners_broken.txt.
void own(Sim& s) {
    s.demo.by_lambda(1) = s.demo.by_callback(1) = s.demo.by_capture(1) = 0.0f;
    s.demo.by_frontend(2) = 0.0f;
}
} // namespace velm
