// Fixture of the layer check: a header of the desktop program.
#pragma once
