/*
 * Declares the two topic structs that Sim holds as demo and gate. Most members are named after the
 * one way the core files write or read them: an assignment, a compound step, a swap, a copy, a
 * lambda and so on. The methods below write by_reset and read total from inside the struct.
 */
#pragma once
#include "core/model/array.h"

namespace velm {

struct mod_demo {
    int                       count = 0, total = 0; // two scalars of one declaration
    long long                 due_us = 0;
    Array1<float>             assigned{"assigned", 9};
    Array1<float>             compound{"compound", 9};
    Array1<int>               stepped{"stepped", 9};
    Array1<float>             filled{"filled", 9};
    Array1<float>             by_alias{"by_alias", 9};
    Array1<float>             by_struct_alias{"by_struct_alias", 9};
    Array1<float>             by_param{"by_param", 9};
    Array1<float>             by_entry{"by_entry", 9};
    Array1<float>             by_reader{"by_reader", 9};
    Array1<float>             by_swap{"by_swap", 9};
    Array1<float>             by_copy{"by_copy", 9};
    Array1<float>             by_reset{"by_reset", 9};
    Array1<float>             by_span{"by_span", 9};
    Array1<float>             by_address{"by_address", 9};
    Array1<float>             by_return{"by_return", 9};
    Array1<float>             by_lambda{"by_lambda", 9};
    Array1<float>             by_callback{"by_callback", 9};
    Array1<float>             by_capture{"by_capture", 9};
    Array1<float>             by_frontend{"by_frontend", 9};
    Array2<int, Layout::rows> rows{"rows", 9, 2};
    // A plain array, not an Array1: steps writes seeds[2], and reads reads seeds[1].
    int                       seeds[7] = {};
    Array1<float>             read_only{"read_only", 9};
    Array1<float>             unread{"unread", 9};
    Array1<float>             unrun{"unrun", 9};
    // steps writes unread and never reads it, and later.cpp reads unrun. untouched appears only in
    // a comment and a string in reads.cpp.
    Array1<float>             untouched{"untouched", 9};

    void  reset() { by_reset.zero(); }
    float total_of() const { return static_cast<float>(total); }
};

struct mod_gate {
    std::string name; // a scalar
    Array1<int> open{"open", 4};
};

} // namespace velm
