// Fixture of the layer check: a folder that has no layer.
#pragma once
