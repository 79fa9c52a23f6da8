// Fixture of the layer check: the run state at the bottom.
#pragma once
