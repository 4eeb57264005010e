// What CPUID says about the processor: one leaf read, and the topology worked out from the leaves
// the processor really fills in.
#pragma once

#include <cstdint>

struct cpuid_regs {
    uint32_t eax, ebx, ecx, edx;
};

// One CPUID query (leaf in EAX, sub-leaf in ECX).
typedef cpuid_regs (*cpuid_reader)(uint32_t leaf, uint32_t subleaf);
cpuid_regs cpuid_read(uint32_t leaf, uint32_t subleaf);

struct cpu_topology {
    uint32_t cores;             // cores of one package
    uint32_t threads_per_core;  // logical processors per core (above 1: simultaneous multithreading)
};

// Cores and threads per core of one package: the extended topology leaf (0xB) where the processor
// fills it in, else AMD's leaves 0x80000008 and 0x8000001E, else Intel's leaf 4 with leaf 1's
// logical count. A processor that reports none of them counts as one core of one thread.
cpu_topology cpu_read_topology(cpuid_reader read);
