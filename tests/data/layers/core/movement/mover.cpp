// Fixture of the layer check: vehicle movement including the network below it.
// What the compiler never reads is no include: a comment, or a block left out.
// #include "core/driver/driver.h"
#include "core/network/network.h"
#if 0
#include "core/driver/driver.h"
#endif
