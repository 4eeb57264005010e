#include "plugins/cpu/cpu_topology.h"

#include <cpuid.h>

cpuid_regs cpuid_read(uint32_t leaf, uint32_t subleaf) {
    cpuid_regs r{};
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

namespace {

bool is_amd(cpuid_reader read) {
    cpuid_regs v = read(0, 0);
    // "AuthenticAMD" and "HygonGenuine" (an AMD design) in EBX.
    return v.ebx == 0x68747541u || v.ebx == 0x6f677948u;
}

// Leaf 0xB: level type 1 (SMT) gives the threads of a core, type 2 (core) those of the package.
bool from_extended_leaf(cpuid_reader read, uint32_t max_leaf, cpu_topology* out) {
    if (max_leaf < 0xB) return false;
    uint32_t smt = 0, package = 0;
    for (uint32_t sub = 0; sub < 8; ++sub) {
        cpuid_regs r = read(0xB, sub);
        uint32_t type = (r.ecx >> 8) & 0xFF;
        uint32_t count = r.ebx & 0xFFFF;
        if (type == 0) break;
        if (type == 1) smt = count;
        if (type == 2) package = count;
    }
    if (package == 0) return false;
    if (smt == 0) smt = 1;
    out->threads_per_core = smt;
    out->cores = package / smt ? package / smt : 1;
    return true;
}

bool from_amd_leaves(cpuid_reader read, cpu_topology* out) {
    uint32_t max_ext = read(0x80000000u, 0).eax;
    if (max_ext < 0x80000008u) return false;
    uint32_t logical = (read(0x80000008u, 0).ecx & 0xFF) + 1;
    uint32_t smt = 1;
    // Leaf 0x8000001E is filled in only with the topology extensions (leaf 0x80000001 ECX bit 22).
    if (max_ext >= 0x8000001Eu && (read(0x80000001u, 0).ecx & (1u << 22)))
        smt = ((read(0x8000001Eu, 0).ebx >> 8) & 0xFF) + 1;
    out->threads_per_core = smt;
    out->cores = logical / smt ? logical / smt : 1;
    return true;
}

bool from_intel_leaves(cpuid_reader read, uint32_t max_leaf, cpu_topology* out) {
    if (max_leaf < 4) return false;
    cpuid_regs l4 = read(4, 0);
    if ((l4.eax & 0x1F) == 0) return false;  // no cache described: the leaf is not filled in
    uint32_t cores = (l4.eax >> 26) + 1;
    cpuid_regs l1 = read(1, 0);
    // The logical count of leaf 1 is valid only with the HTT flag; without it one thread a core.
    uint32_t logical = (l1.edx & (1u << 28)) ? (l1.ebx >> 16) & 0xFF : cores;
    out->cores = cores;
    out->threads_per_core = logical > cores ? logical / cores : 1;
    return true;
}

}  // namespace

cpu_topology cpu_read_topology(cpuid_reader read) {
    cpu_topology t{1, 1};
    uint32_t max_leaf = read(0, 0).eax;
    if (from_extended_leaf(read, max_leaf, &t)) return t;
    if (is_amd(read) ? from_amd_leaves(read, &t) : from_intel_leaves(read, max_leaf, &t)) return t;
    return cpu_topology{1, 1};
}
