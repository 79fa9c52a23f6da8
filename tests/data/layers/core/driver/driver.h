// Fixture of the layer check: the run layer, at the top of core.
#pragma once
