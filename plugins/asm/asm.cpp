// moxel_asm: the asm command, which runs a program in the Quarzel assembler-like language on a
// small machine (a byte tape, six registers, four flags and a value stack) and answers the text
// that register ax points to when it stops.
#include <strings.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/numbers.h"
#include "plugins/asm/machine.h"

MOXEL_PLUGIN_IDENTITY(108, "20210125", "Moxel Pseudo-Assembler Interpreter Plugin", false);
MOXEL_PLUGIN_COMMANDS("asm");
MOXEL_PLUGIN_FUNCTIONS("dorvoASM");

// The machine's code and tape must stay while a run is in progress: an unload from inside it
// (through the eval built-in) is refused.
MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) { return g_asm.running ? 255 : 0; }

namespace {

void release_run() {
    free(g_asm.tape);
    g_asm.tape = nullptr;
    g_asm.code.clear();
    g_asm.labels.clear();
    g_asm.label_index.clear();
    asm_builtins_end_run();
    g_asm.running = false;
}

void scan_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "-debug") == 0) {
            g_asm.debug = true;
        } else if (strcasecmp(argv[i], "-cells") == 0 && i + 1 < argc) {
            int32_t cells = atol32(argv[i + 1]);
            g_asm.tape_size = cells < 1 ? 1 : cells;
        }
    }
}

// The text at ax: up to its NUL, or to the tape's end; empty when ax is outside the tape.
std::string result_text() {
    int64_t ax = to_int64(g_asm.regs[REG_AX]);
    if (!address_in_tape(ax)) return "";
    if (g_asm.debug) ConsolePrintf("asm EXIT: return memory location offset: ax:%" PRId64 "\r\n", ax);
    const char* at = reinterpret_cast<const char*>(g_asm.tape + ax);
    return std::string(at, strnlen(at, static_cast<size_t>(g_asm.tape_size - ax)));
}

}  // namespace

void asm_execute() {
    int32_t eip = 0;
    int32_t count = static_cast<int32_t>(g_asm.code.size());
    while (eip >= 0 && eip < count) {
        asm_instruction& ins = g_asm.code[static_cast<size_t>(eip)];
        moxel_source_line = ins.line;
        if (g_asm.debug) {
            SetTextAttribute(13);
            ConsolePrintf("** asm: trace: eip:%li '%s' '%s' '%s'\r\n", static_cast<long>(eip), ins.opcode.c_str(),
                          ins.has_op[0] ? ins.op[0].c_str() : "", ins.has_op[1] ? ins.op[1].c_str() : "");
            ConsolePrintf("\tREGS: ax:%s bx:%s cx:%s dx:%s\r\n", format_real("%f", g_asm.regs[REG_AX]).c_str(),
                          format_real("%f", g_asm.regs[REG_BX]).c_str(), format_real("%f", g_asm.regs[REG_CX]).c_str(),
                          format_real("%f", g_asm.regs[REG_DX]).c_str());
            ClearConsoleAttributes();
        }
        if (!ins.handler(&ins, &eip, g_asm.regs)) break;
    }
}

// asm script ?-debug? ?-cells n?
MOXEL_PLUGIN_EXPORT int dorvoASM(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        const char* word = argv[0] ? argv[0] : "asm";
        if (g_asm.running) {
            // One machine per plug-in: a program's eval cannot start another on the same tape.
            ConsolePrintf("%s: Error: a program is already running\r\n", word);
            return 1;
        }
        g_asm.interp = interp;
        if (argc < 2 || !argv[1] || !*argv[1]) {
            ConsolePrintf("%s: Error: Empty script supplied\r\n", word);
            return 1;
        }
        g_asm.debug = false;
        scan_options(argc, argv);
        g_asm.tape = static_cast<unsigned char*>(calloc(static_cast<size_t>(g_asm.tape_size), 1));
        if (!g_asm.tape) {
            ConsolePrintf("%s: Out of memory allocating %li bytes to tape\r\n", word, static_cast<long>(g_asm.tape_size));
            return 1;
        }
        g_asm.running = true;
        g_asm.failed = false;
        ++g_asm.run_id;
        // Whatever ends the command, the run's structures go and the machine is free again.
        struct run_scope {
            ~run_scope() {
                if (g_asm.running) release_run();
            }
        } scope;
        try {
            if (asm_preprocess(word, argv[1]) != 0) {
                release_run();
                moxel_set_result(interp, "");
                return 1;
            }
            if (g_asm.debug) {
                SetTextAttribute(14);
                ConsolePrintf("Interpreting code...\r\n\r\n");
                ClearConsoleAttributes();
            }
            asm_execute();
        } catch (...) {
            // Out of memory growing the program's tables: the run ends, and the machine is ready for
            // the next one.
            ClearConsoleAttributes();
            ConsolePrintf("Exception in moxel_asm.dll after line %li\r\n", static_cast<long>(moxel_source_line));
            release_run();
            return 1;
        }
        ClearConsoleAttributes();
        std::string result = result_text();
        for (double& r : g_asm.regs) r = 0;
        bool failed = g_asm.failed;
        release_run();
        moxel_set_result(interp, result.c_str());
        return failed ? 1 : 0;
    });
}
