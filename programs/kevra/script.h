// The script kevra runs: one row per drive with its kind, size, free space and a bar of the space
// used.
#pragma once

extern const char kevra_script[];
