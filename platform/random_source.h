// The system's random source (for names others must not guess, unlike the seeded generators).
#pragma once

#include <cstddef>

// Fills out with n random bytes from the kernel; false when the source cannot be read.
bool sys_random_bytes(void* out, size_t n);

// Tests: makes the source fail (true) or work again (false).
void sys_random_source_simulate_failure(bool fail);
