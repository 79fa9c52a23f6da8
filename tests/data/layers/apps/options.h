// Fixture of the layer check: a header of the console program.
#pragma once
