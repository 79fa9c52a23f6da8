// Fixture of the layer check: the network reaching up into vehicle movement
// under one compiler and not the other, and a system header under a
// condition, which is no file of the tree.
#ifndef __clang__
#include "core/movement/movement.h"
#endif
#ifdef VELM_CHECKED
#include <cassert>
#endif
