// moxel_cpu: cpu option, facts about the processor from CPUID.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "plugins/cpu/cpu_topology.h"
#include "plugins/framework/framework.h"

// Answers one processor fact per call as text. dorvoCPU reads leaf 1 up front for the hypervisor
// and register options; the name, vendor and bitness come from other CPUID leaves, and the core
// and thread counts from cpu_read_topology.
MOXEL_PLUGIN_IDENTITY(106, "20191201", "CPU Identification Plugin", false);
MOXEL_PLUGIN_COMMANDS("cpu");
MOXEL_PLUGIN_FUNCTIONS("dorvoCPU");

namespace {

std::string brand_string() {
    char text[64] = {0};
    uint32_t max_ext = cpuid_read(0x80000000u, 0).eax;
    size_t at = 0;
    // Each leaf fills 16 bytes, so three fill 48 of the 64 and the text stays NUL-terminated. The
    // upper limit on max_ext rejects an implausible answer, which leaves the text empty and gives
    // "Unknown".
    for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u && leaf <= max_ext && max_ext < 0x80010000u; ++leaf) {
        cpuid_regs r = cpuid_read(leaf, 0);
        // The brand text runs through EAX, EBX, ECX and EDX, so cpuid_regs has to hold them in
        // that order.
        memcpy(text + at, &r, sizeof r);
        at += sizeof r;
    }
    const char* p = text;
    while (*p == ' ') ++p;
    return *p ? p : "Unknown";
}

std::string vendor_string() {
    cpuid_regs r = cpuid_read(0, 0);
    char text[13] = {0};
    // The vendor text is spread over EBX, EDX and ECX, in that order, so the registers are copied
    // one by one. The 13th byte stays NUL.
    memcpy(text, &r.ebx, 4);
    memcpy(text + 4, &r.edx, 4);
    memcpy(text + 8, &r.ecx, 4);
    return *text ? text : "Unknown";
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCPU(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        const std::string option = argv[1];
        cpuid_regs leaf1 = cpuid_read(1, 0);
        std::string answer;
        if (option == "name") {
            answer = brand_string();
        } else if (option == "vendor") {
            answer = vendor_string();
        } else if (option == "bitness") {
            // The highest extended leaf is checked first, because bit 29 (long mode) means
            // something only if leaf 0x80000001 exists. This tells what the processor can do, not
            // how the program was built.
            bool long_mode = cpuid_read(0x80000000u, 0).eax >= 0x80000001u &&
                             (cpuid_read(0x80000001u, 0).edx & (1u << 29));
            answer = long_mode ? "64" : "32";
        } else if (option == "cores") {
            answer = std::to_string(cpu_read_topology(cpuid_read).cores);
        } else if (option == "hyperthreading") {
            // Leaf 1's HTT flag only says the logical count field is valid; threads per core tell.
            answer = cpu_read_topology(cpuid_read).threads_per_core > 1 ? "1" : "0";
        } else if (option == "hypervisor") {
            // Hypervisors set bit 31 of ECX for their guests; physical processors leave it 0.
            answer = (leaf1.ecx & (1u << 31)) ? "1" : "0";
        } else if (option == "eax" || option == "ebx" || option == "ecx" || option == "edx") {
            uint32_t value = option == "eax" ? leaf1.eax : option == "ebx" ? leaf1.ebx : option == "ecx" ? leaf1.ecx : leaf1.edx;
            // The raw register is given as an unsigned decimal number.
            answer = std::to_string(value);
        } else {
            // Built whole: a long option word is never cut or written past a buffer.
            moxel_set_result(interp, (std::string("cpu: Unknown option '") + argv[1] + "'\n").c_str());
            return 1;
        }
        moxel_set_result(interp, answer.c_str());
        return 0;
    });
}
