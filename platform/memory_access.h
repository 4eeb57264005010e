// Raw reads of the program's own memory that never fault: the kernel copies the bytes, so an
// address that is not mapped readable is an answer, not a crash.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies n bytes at address into out; false when any of them is not readable (out may then hold
// part of them).
bool sys_read_memory(uintptr_t address, void* out, size_t n);
// True when all n bytes at address can be read (n 0: true).
bool sys_memory_readable(uintptr_t address, size_t n);
// The size of a memory page (4096 when the system does not say).
size_t sys_page_size();
