// A plug-in for the tests of the loader and the framework: a command for each host routine, state
// that must be fresh after an unload, a word that shadows a built-in, a busy refusal and the
// framework's reports. Built twice: with _lib_init and _lib_cleanup, and without (PTEST_BARE).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "plugins/framework/framework.h"

#ifdef PTEST_BARE
MOXEL_PLUGIN_IDENTITY(101, "20260101", nullptr, false);
#else
MOXEL_PLUGIN_IDENTITY(109, "20211229", "Moxel Test Plugin", true);
#endif
MOXEL_PLUGIN_COMMANDS("ptest_getvar", "ptest_setvar", "ptest_append", "ptest_frame", "ptest_find", "ptest_command",
                      "ptest_split", "ptest_result", "ptest_alloc", "ptest_array_get", "ptest_array_set",
                      "ptest_strings", "ptest_unset", "ptest_assign", "ptest_eval", "ptest_subst", "ptest_counter",
                      "ptest_busy", "ptest_inits", "llength", "ptest_throw", "ptest_args", "ptest_fault",
                      "ptest_alias");
MOXEL_PLUGIN_FUNCTIONS("dorvoGetVar", "dorvoSetVar", "dorvoAppend", "dorvoFrame", "dorvoFind", "dorvoCommand",
                       "dorvoSplit", "dorvoResult", "dorvoAlloc", "dorvoArrayGet", "dorvoArraySet", "dorvoStrings",
                       "dorvoUnset", "dorvoAssign", "dorvoEval", "dorvoSubst", "dorvoCounter", "dorvoBusy",
                       "dorvoInits", "dorvoShadow", "dorvoThrow", "dorvoArgs", "dorvoFault", "dorvoCounter");

namespace {
int g_counter = 0;  // starts again from 0 after an unload and a load
int g_inits = 0;
int g_busy = 0;

int set_text(moxelInterp* interp, const std::string& text) {
    moxel_set_result(interp, text.c_str());
    return 0;
}

int syntax(moxelInterp* interp, char** argv) {
    printf("%s %s: Syntax is: %s ...\r\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}
}  // namespace

#ifndef PTEST_BARE
MOXEL_PLUGIN_EXPORT int _lib_init() { return ++g_inits; }
MOXEL_PLUGIN_EXPORT int _lib_cleanup(int) { return g_busy ? 255 : 0; }
#endif

// ptest_getvar name: "value type size" of the record slot 1 finds, or "<none>".
MOXEL_PLUGIN_EXPORT int dorvoGetVar(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        moxelVar* var = moxel_host.get_var(interp, argv[1], -1);
        if (!var) return set_text(interp, "<none>");
        auto* v = reinterpret_cast<moxelVarView*>(var);
        return set_text(interp, std::string(v->value ? v->value : "") + " " + std::to_string(v->type) + " " +
                                    std::to_string(v->size));
    });
}

// ptest_setvar name value (slot 2): the code.
MOXEL_PLUGIN_EXPORT int dorvoSetVar(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 3) return syntax(interp, argv);
        return set_text(interp, std::to_string(moxel_host.set_var(interp, argv[1], argv[2])));
    });
}

// ptest_append a b ...: the words joined by the host's append_dynamic (slot 3), freed by slot 4.
MOXEL_PLUGIN_EXPORT int dorvoAppend(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        char* text = nullptr;
        for (int i = 1; i < argc; ++i) moxel_host.append_dynamic(&text, argv[i], 0);
        moxel_set_result(interp, text ? text : "");
        moxel_host.free_dynamic(&text);
        return text == nullptr ? 0 : 1;
    });
}

// ptest_frame level (slot 5): 1 when a frame is found.
MOXEL_PLUGIN_EXPORT int dorvoFrame(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        return set_text(interp, moxel_host.get_call_frame(interp, atoi(argv[1])) ? "1" : "0");
    });
}

// ptest_find name (slot 6 over the interpreter's table): the 1-based index or 0.
MOXEL_PLUGIN_EXPORT int dorvoFind(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        auto* view = reinterpret_cast<moxelInterpView*>(interp);
        int index = moxel_host.find_command(view->commands, view->command_count, argv[1]);
        if (index < 1) return set_text(interp, "0");
        auto* records = reinterpret_cast<moxelCmdView*>(view->commands);
        (void)records;
        return set_text(interp, std::to_string(index));
    });
}

// ptest_command name (slot 7): the record's own name when found, else "".
MOXEL_PLUGIN_EXPORT int dorvoCommand(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        moxelCmd* cmd = moxel_host.get_command(interp, argv[1]);
        auto* view = reinterpret_cast<moxelCmdView*>(cmd);
        return set_text(interp, view && view->handler ? view->name : "");
    });
}

// ptest_split list (slots 8 and 9): "count: a|b|c".
MOXEL_PLUGIN_EXPORT int dorvoSplit(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        char** items = nullptr;
        int n = moxel_host.split_list(argv[1], &items, 0);
        std::string out = std::to_string(n) + ":";
        for (int i = 0; i < n; ++i) out += std::string(i ? "|" : " ") + (items[i] ? items[i] : "");
        moxel_host.free_string_array(&items, n);
        return set_text(interp, out);
    });
}

// ptest_result text ?len? (slot 10).
MOXEL_PLUGIN_EXPORT int dorvoResult(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return moxel_wrong_args(interp, argc, argv);
        moxel_host.set_result(interp, argv[1], argc > 2 ? atoi(argv[2]) : 0);
        return 0;
    });
}

// ptest_alloc name text: the variable's value replaced in place by a block of the host's heap
// (slot 11), the old one freed with slot 12.
MOXEL_PLUGIN_EXPORT int dorvoAlloc(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 3) return moxel_wrong_args(interp, argc, argv);
        moxelVar* var = moxel_host.get_var(interp, argv[1], -1);
        if (!var) return set_text(interp, "<none>");
        auto* v = reinterpret_cast<moxelVarView*>(var);
        size_t n = strlen(argv[2]);
        char* block = static_cast<char*>(moxel_host.host_malloc(n + 1));
        if (!block) return 1;
        memcpy(block, argv[2], n + 1);
        moxel_host.host_free(v->value);
        v->value = block;
        return set_text(interp, "replaced");
    });
}

// ptest_array_get array key (slot 13): the element or "<none>".
MOXEL_PLUGIN_EXPORT int dorvoArrayGet(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 3) return moxel_wrong_args(interp, argc, argv);
        char* value = nullptr;
        if (!moxel_host.get_array_element(interp, argv[1], argv[2], &value, 0)) return set_text(interp, "<none>");
        return set_text(interp, value ? value : "");
    });
}

// ptest_array_set array key value (slot 14): the code.
MOXEL_PLUGIN_EXPORT int dorvoArraySet(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 4) return moxel_wrong_args(interp, argc, argv);
        return set_text(interp, std::to_string(moxel_host.set_array_element(interp, argv[1], argv[2], argv[3], 0, 0, 0)));
    });
}

// ptest_strings a b ...: an array built by the host's append_string_array (slot 15), read back.
MOXEL_PLUGIN_EXPORT int dorvoStrings(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        char** array = nullptr;
        int n = moxel_host.append_string_array(&array, 0, argv + 1, argc - 1, 0);
        std::string out = std::to_string(n) + ":";
        for (int i = 0; i < n; ++i) out += std::string(" ") + (array[i] ? array[i] : "");
        moxel_host.free_string_array(&array, n);
        return set_text(interp, out);
    });
}

// ptest_unset name (slot 16): 1 when removed.
MOXEL_PLUGIN_EXPORT int dorvoUnset(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        return set_text(interp, std::to_string(moxel_host.unset_var(interp, argv[1])));
    });
}

// ptest_assign name ?value? (slot 17): reads or writes as set does, silently.
MOXEL_PLUGIN_EXPORT int dorvoAssign(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return moxel_wrong_args(interp, argc, argv);
        return moxel_host.assign_var(interp, argv[1], argc > 2 ? argv[2] : nullptr, 0);
    });
}

// ptest_eval script / ptest_subst text: through the host's bound commands.
MOXEL_PLUGIN_EXPORT int dorvoEval(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        return moxel_call_eval(interp, argv[1]);
    });
}
MOXEL_PLUGIN_EXPORT int dorvoSubst(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        return moxel_call_subst(interp, argv[1]);
    });
}

// ptest_counter: counts its calls since the library was loaded.
MOXEL_PLUGIN_EXPORT int dorvoCounter(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return set_text(interp, std::to_string(++g_counter)); });
}

// ptest_busy 0|1: a busy library refuses to be unloaded.
MOXEL_PLUGIN_EXPORT int dorvoBusy(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        g_busy = atoi(argv[1]);
        return set_text(interp, argv[1]);
    });
}

// ptest_inits: how often _lib_init ran since the library was loaded.
MOXEL_PLUGIN_EXPORT int dorvoInits(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return set_text(interp, std::to_string(g_inits)); });
}

// llength: a word that is also a built-in.
MOXEL_PLUGIN_EXPORT int dorvoShadow(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { return set_text(interp, "shadowed"); });
}

// ptest_throw: a C++ exception in a command is reported and the command fails; it never leaves
// the library.
MOXEL_PLUGIN_EXPORT int dorvoThrow(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        moxel_source_line = 4242;
        throw std::runtime_error("thrown");
    });
}

// ptest_args a: the framework's wrong-argument report for any other count.
MOXEL_PLUGIN_EXPORT int dorvoArgs(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc != 2) return moxel_wrong_args(interp, argc, argv);
        return set_text(interp, argv[1]);
    });
}

// ptest_fault: a fault inside a command gets the exception report before the process ends.
MOXEL_PLUGIN_EXPORT int dorvoFault(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        moxel_source_line = 777;
        volatile int* nowhere = nullptr;
        return *nowhere;
    });
}
