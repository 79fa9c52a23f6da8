// Fixture of the layer check: core reaching out of core/, into the desktop
// program, the console program and the tests.
#include "../../apps/options.h"
#include "frontend/window.h"
#include <tests/support/fixture.h>
