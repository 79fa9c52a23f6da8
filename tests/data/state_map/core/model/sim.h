#pragma once
// A run state of two topic structs, each use of them planted in core/ to show
// one way a file writes or reads a member (see expected.md).
#include "core/model/mod_demo.h"

namespace velm {

struct Sim {
    Units    units;
    mod_demo demo;
    mod_gate gate; // a second struct, held under another name than its own
};

} // namespace velm
