// Fixture of the layer check: a header of the tests.
#pragma once
