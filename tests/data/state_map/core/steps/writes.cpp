// Each write the map must see, one member each.
#include "core/io/free_reader.h"

namespace velm {

void   fill_span(std::span<float> v, float x);
void   read_into(float* p);
// Returns a reference into by_return, so a caller can write that member through it.
float& at(Sim& s, int i) {
    return s.demo.by_return(i);
}

void by_param(mod_demo& d) {
    d.by_param(1) = 0.0f;
}

void steps(Sim& s, FreeReader& in, const float* src) {
    ++s.demo.count;
    s.demo.assigned(1) = 2.0f;
    s.demo.compound(2) += 1.0f;
    s.demo.stepped(3)++;
    s.demo.filled.fill(1.0f);
    auto& a = s.demo.by_alias;
    a(3) = 4.0f;
    {
        auto& d = s.demo;
        d.by_struct_alias(2) = 1.0f;
    }
    float& v = s.demo.by_entry(2);
    v = 1.0f;
    // By FreeReader's own comment, both by_reader entries are targets that get written.
    in.record(s.demo.by_reader(1), s.demo.by_reader(2));
    // Writes by_swap(1) and also by_entry(2), because v refers to that entry.
    std::swap(s.demo.by_swap(1), v);
    std::copy(src, src + 9, s.demo.by_copy.data());
    // The write happens inside mod_demo::reset(), which zeroes by_reset.
    s.demo.reset();
    fill_span({s.demo.by_span.data(), 9}, 0.0f);
    read_into(&s.demo.by_address(1));
    s.demo.rows(1, 2) = 3;
    s.demo.seeds[2] = 5;
    s.demo.due_us = 1;
    s.gate.name = "a";
    s.gate.open(1) = 1;
    s.demo.unread(1) = 1.0f;
    s.demo.unrun(1) = 1.0f;
    // The comparison's result is thrown away, so read_only is only read here.
    s.demo.read_only(1) == 1.0f;
}

} // namespace velm
