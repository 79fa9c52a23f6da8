#include <string>
namespace velm {
float later(const Sim& s) {
    return s.demo.unrun(1);
}
} // namespace velm
