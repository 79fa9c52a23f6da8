// The desktop writes a member: the map does not list it, an owner rule sees it.
namespace velm {

void panel(Sim& s) {
    s.demo.by_frontend(1) = 0.0f;
}

} // namespace velm
