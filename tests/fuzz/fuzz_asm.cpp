// The asm plug-in's source reader and assembler (compiled in from its own sources): comments,
// lines, the origin, tokens, instructions, labels and jump targets. Nothing is run: the machine's
// built-in calls reach files and the console, and a program may loop forever.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/asm/machine.h"

// The run-time half of the machine is not compiled in; an opcode handler is never called here.
int asm_call_builtin(asm_instruction*, int32_t*, double*) { abort(); }
int asm_interrupt(asm_instruction*, int32_t*, double*) { abort(); }
void asm_builtins_end_run() {}

namespace {

void check(bool ok) {
    if (!ok) abort();
}

void reset_run() {
    g_asm.code.clear();
    g_asm.labels.clear();
    g_asm.label_index.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The assembler's reports go to standard output.
    int out = open("/dev/null", O_WRONLY);
    if (out >= 0) dup2(out, 1);
    if (out > 1) close(out);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    script.resize(strlen(script.c_str()));
    size_t source_lines = 1;
    for (char c : script)
        if (c == '\n') ++source_lines;

    reset_run();
    int status = asm_preprocess("asm", script.c_str());
    check(status == 0 || status == 1);
    check(g_asm.org >= 0);
    if (status != 0) {
        reset_run();
        return 0;
    }
    const size_t count = g_asm.code.size();
    // Every instruction takes at least one token; a token is at least one byte of the text.
    check(count <= script.size() + 1);
    check(g_asm.labels.size() == g_asm.label_index.size());
    for (size_t i = 0; i < count; ++i) {
        const asm_instruction& ins = g_asm.code[i];
        check(ins.token_count >= 1 && ins.token_count <= 3);
        check(ins.handler != nullptr);
        check(ins.line >= 1 && static_cast<size_t>(ins.line) <= source_lines);
        for (int k = 0; k < 2; ++k) {
            check(ins.has_op[k] == (k + 1 < ins.token_count));
            // Operands are pieces of the text, or a number's decimal form (at most 20 characters).
            check(ins.op[k].size() <= script.size() + 20);
            check(ins.op_register[k] >= 0 && ins.op_register[k] <= 5);
        }
        if (!ins.opcode.empty() && ins.opcode[0] == ':') {
            int label = get_label(ins.opcode.c_str() + 1);
            check(label >= 0 && static_cast<size_t>(label) < g_asm.labels.size());
            check(g_asm.labels[static_cast<size_t>(label)].value == static_cast<int64_t>(i));
        }
        bool jump = ins.opcode == "jmp" || ins.opcode == "jz" || ins.opcode == "jnz" || ins.opcode == "jl" ||
                    ins.opcode == "jle" || ins.opcode == "jg" || ins.opcode == "jge";
        if (jump && ins.has_op[0]) {
            // A resolved jump lands on its label's instruction, inside the program.
            check(ins.jump_target >= 0 && static_cast<size_t>(ins.jump_target) < count);
            const asm_instruction& target = g_asm.code[static_cast<size_t>(ins.jump_target)];
            check(target.opcode == ":" + ins.op[0]);
        }
    }
    for (size_t l = 0; l < g_asm.labels.size(); ++l) {
        const asm_label& label = g_asm.labels[l];
        check(label.value >= 0 && static_cast<size_t>(label.value) < count);
        check(get_label(label.name.c_str()) == static_cast<int>(l));
    }
    reset_run();
    return 0;
}
