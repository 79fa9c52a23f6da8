// Uses through a lambda: a write through the parameter of one kept under a
// name, which the map sees; a table given to a call the script does not know
// and one captured by a lambda, which are reads of a member no owner holds
// and writes of one an owner holds.
namespace velm {

void lambdas(Sim& s, void (*apply)(Array1<float>&)) {
    const auto put = [](Array1<float>& t, int i) { t(i) = 1.0f; };
    put(s.demo.by_lambda, 2);
    apply(s.demo.by_callback);
    const auto keep = [&t = s.demo.by_capture] { t(1) = 0.0f; };
    keep();
}

} // namespace velm
