// Fixture of the layer check: vehicle movement, above the network.
#pragma once
#include "core/network/network.h"
