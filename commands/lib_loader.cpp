// The plug-in loader: lib loads a plug-in library, registers its command words, hands it the host
// routines, answers questions about loaded libraries and unloads them.
#include "commands/lib_loader.h"

#include <strings.h>

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "commands/escapes.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/interp.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "platform/dynlib.h"
#include "platform/system_info.h"
#include "platform/terminal.h"
#include "plugins/framework/moxel_plugin_api.h"

// The records plug-ins read must start the way the interface says.
static_assert(offsetof(moxelCmd, name) == offsetof(moxelCmdView, name));
static_assert(offsetof(moxelCmd, handler) == offsetof(moxelCmdView, handler));
static_assert(offsetof(moxelVar, value) == offsetof(moxelVarView, value));
static_assert(offsetof(moxelVar, name) == offsetof(moxelVarView, name));
static_assert(offsetof(moxelVar, type) == offsetof(moxelVarView, type));
static_assert(offsetof(moxelVar, size) == offsetof(moxelVarView, size));
static_assert(offsetof(moxelInterp, level) == offsetof(moxelInterpView, level));
static_assert(offsetof(moxelInterp, callframe) == offsetof(moxelInterpView, callframe));
static_assert(offsetof(moxelInterp, commands) == offsetof(moxelInterpView, commands));
static_assert(offsetof(moxelInterp, command_count) == offsetof(moxelInterpView, command_count));
static_assert(offsetof(moxelInterp, commands_sorted) == offsetof(moxelInterpView, commands_sorted));
static_assert(offsetof(moxelInterp, result) == offsetof(moxelInterpView, result));
static_assert(offsetof(moxelInterp, result_len) == offsetof(moxelInterpView, result_len));

#ifndef MOXEL_INSTALL_PLUGIN_DIR
#define MOXEL_INSTALL_PLUGIN_DIR "lib/moxel/plugins"
#endif

moxelModuleRecord* g_module_table = nullptr;
int g_module_count = 0;

namespace {

// A command that a -replace load put aside: given back when the load is undone or the library
// unloaded, so that no built-in word is lost for good.
struct SetAside {
    std::string word;
    moxelCmdHandler handler;  // a plug-in command's own function, not the host's call routine
    void* privdata;
    uint16_t flags;
    bool plugin;
};
// By module: what its loads put aside (beside the module table, whose records keep their form).
std::vector<std::pair<std::string, std::vector<SetAside>>> g_set_aside;

std::vector<SetAside>* set_aside_of(const std::string& module, bool create) {
    for (auto& entry : g_set_aside)
        if (strcasecmp(entry.first.c_str(), module.c_str()) == 0) return &entry.second;
    if (!create) return nullptr;
    g_set_aside.emplace_back(module, std::vector<SetAside>{});
    return &g_set_aside.back().second;
}

bool handler_alive(moxelCmdHandler handler, dynlib_handle* going);

// ---- Calls into a library ---------------------------------------------------------------------------
// Every plug-in command is registered with the host's call routine in front of it, which counts the
// library's calls in progress: a library whose code is running cannot be unloaded, whatever it
// exports.
struct LoadedLibrary;
struct PluginCommand {
    moxelCmdHandler handler;
    LoadedLibrary* library;
};
struct LoadedLibrary {
    dynlib_handle* handle;
    int active = 0;
    std::deque<PluginCommand> commands;  // stable addresses: the records point at them
};
std::vector<std::unique_ptr<LoadedLibrary>> g_libraries;

LoadedLibrary* library_of(dynlib_handle* handle, bool create) {
    for (auto& lib : g_libraries)
        if (lib->handle == handle) return lib.get();
    if (!create) return nullptr;
    g_libraries.push_back(std::make_unique<LoadedLibrary>());
    g_libraries.back()->handle = handle;
    return g_libraries.back().get();
}

void forget_library(dynlib_handle* handle) {
    for (size_t i = 0; i < g_libraries.size(); ++i)
        if (g_libraries[i]->handle == handle) {
            g_libraries.erase(g_libraries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool library_busy(dynlib_handle* handle) {
    LoadedLibrary* lib = library_of(handle, false);
    return lib && lib->active > 0;
}

int call_plugin_command(moxelInterp* interp, int argc, char** argv, void* privdata) {
    auto* entry = static_cast<PluginCommand*>(privdata);
    if (!entry && argc > 0 && argv && argv[0]) {
        // A plug-in calling a record's handler itself passes private data 0: find the record.
        moxelCmd* cmd = moxelGetCommand(interp, argv[0]);
        if (cmd && cmd->handler == call_plugin_command) entry = static_cast<PluginCommand*>(cmd->privdata);
    }
    if (!entry) return MOXEL_ERROR;
    // A CR the host holds back belongs before anything the library writes.
    term_flush_all();
    LoadedLibrary* lib = entry->library;
    ++lib->active;
    int code = entry->handler(interp, argc, argv, nullptr);
    --lib->active;
    return code;
}

// The plug-in function behind a record, or NULL when the record is not a plug-in command.
moxelCmdHandler plugin_function_of(const moxelCmd* cmd) {
    if (!cmd || cmd->handler != call_plugin_command || !cmd->privdata) return nullptr;
    return static_cast<const PluginCommand*>(cmd->privdata)->handler;
}

int register_plugin_command(moxelInterp* interp, const char* word, dynlib_handle* handle, moxelCmdHandler fn) {
    LoadedLibrary* lib = library_of(handle, true);
    PluginCommand* entry = nullptr;
    for (PluginCommand& c : lib->commands)
        if (c.handler == fn) entry = &c;
    if (!entry) entry = &lib->commands.emplace_back(PluginCommand{fn, lib});
    return moxelRegisterCommand(interp, word, call_plugin_command, entry, 0);
}

// Removes every command served by fn of the library (aliases too). 0 when a removal failed.
int unregister_plugin_function(moxelInterp* interp, dynlib_handle* handle, moxelCmdHandler fn) {
    LoadedLibrary* lib = library_of(handle, false);
    for (int i = 0; lib && i < interp->command_count;) {
        const moxelCmd& cmd = interp->commands[i];
        auto* entry = cmd.handler == call_plugin_command ? static_cast<PluginCommand*>(cmd.privdata) : nullptr;
        if (!entry || entry->library != lib || entry->handler != fn) {
            ++i;
            continue;
        }
        std::string name = cmd.name;  // the record's name goes with the record
        if (!moxelUnregisterCommand(interp, name.c_str())) return 0;
    }
    return moxelUnregisterHandler(interp, fn);
}

// The library whose code holds fn, among those loaded.
dynlib_handle* handle_holding(moxelCmdHandler fn) {
    const void* base = dynlib_base_of(reinterpret_cast<const void*>(fn));
    for (int i = 0; base && i < g_module_count; ++i) {
        void* probe = dynlib_symbol(g_module_table[i].handle, MOXEL_EXPORT_COUNT);
        if (probe && dynlib_base_of(probe) == base) return g_module_table[i].handle;
    }
    return nullptr;
}

// Gives the put-aside commands back where their names are free again (and their code is still
// loaded), and forgets them.
void restore_set_aside(moxelInterp* interp, const std::string& module, dynlib_handle* going) {
    for (size_t i = 0; i < g_set_aside.size(); ++i) {
        if (strcasecmp(g_set_aside[i].first.c_str(), module.c_str()) != 0) continue;
        for (const SetAside& s : g_set_aside[i].second) {
            if (moxelGetCommand(interp, s.word.c_str()) || !handler_alive(s.handler, going)) {
                if ((s.flags & 1) && s.privdata && g_interp_hooks.free_proc) g_interp_hooks.free_proc(s.privdata);
            } else if (s.plugin) {
                if (dynlib_handle* owner = handle_holding(s.handler))
                    register_plugin_command(interp, s.word.c_str(), owner, s.handler);
            } else {
                moxelRegisterCommand(interp, s.word.c_str(), s.handler, s.privdata, s.flags);
            }
        }
        g_set_aside.erase(g_set_aside.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// The host routines in slot order. Every slot has the exact type the interface gives it.
const moxelHostRoutines kHostRoutines = {
    moxelGetVar,          moxelSetVar,          append_dynamic,       free_dynamic,    moxelGetCallFrame,
    moxelFindCommand,     moxelGetCommand,      moxelSplitList,       free_string_array,
    moxelSetResult,       malloc,               free,                 moxelGetArrayElement,
    moxelSetArrayElement, append_string_array,  moxelUnsetVar,        moxelAssignVar,
};

// A handler of the program itself, or of a library that stays loaded (not the one going).
bool handler_alive(moxelCmdHandler handler, dynlib_handle* going) {
    const void* base = dynlib_base_of(reinterpret_cast<const void*>(handler));
    if (!base) return false;
    if (base == dynlib_base_of(reinterpret_cast<const void*>(&moxelCommandLib))) return true;
    for (int i = 0; i < g_module_count; ++i) {
        if (g_module_table[i].handle == going) continue;
        void* probe = dynlib_symbol(g_module_table[i].handle, MOXEL_EXPORT_COUNT);
        if (probe && dynlib_base_of(probe) == base) return true;
    }
    return false;
}

void keep_set_aside(const std::string& module, const std::vector<SetAside>& set_aside) {
    if (set_aside.empty()) return;
    std::vector<SetAside>* kept = set_aside_of(module, true);
    kept->insert(kept->end(), set_aside.begin(), set_aside.end());
}

int find_module(const char* name) {
    for (int i = 0; i < g_module_count; ++i)
        if (g_module_table[i].name && g_module_table[i].name[0] && strcasecmp(g_module_table[i].name, name) == 0)
            return i;
    return -1;
}

void add_module(const char* name, dynlib_handle* handle) {
    size_t n = static_cast<size_t>(g_module_count) + 1;
    auto* grown = static_cast<moxelModuleRecord*>(realloc(g_module_table, n * sizeof(moxelModuleRecord)));
    if (!grown) moxelOutOfMemory("lib");
    g_module_table = grown;
    g_module_table[g_module_count].name = moxelCopyText(name);
    g_module_table[g_module_count].handle = handle;
    ++g_module_count;
}

void remove_module(int index) {
    if (index < 0 || index >= g_module_count) return;
    free(g_module_table[index].name);
    for (int i = index; i + 1 < g_module_count; ++i) g_module_table[i] = g_module_table[i + 1];
    --g_module_count;
    if (g_module_count == 0) {
        free(g_module_table);
        g_module_table = nullptr;
        return;
    }
    auto* shrunk = static_cast<moxelModuleRecord*>(
        realloc(g_module_table, static_cast<size_t>(g_module_count) * sizeof(moxelModuleRecord)));
    if (shrunk) g_module_table = shrunk;
}

bool has_folder(const char* path) { return strchr(path, '/') || strchr(path, '\\') || (path[0] && path[1] == ':'); }

// The extension of the file part ("" when none).
const char* extension_of(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    const char* dot = strrchr(base, '.');
    return dot && dot != base ? dot : "";
}

// The module name: the file name without folder and extension.
std::string module_name_of(const std::string& file) {
    size_t start = file.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    std::string base = file.substr(start);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return base;
}

// A library named without a folder is looked for beside the program, then in the plug-in folder
// of the build or of the install, then by the system's own search; never in the current folder
// first.
dynlib_handle* open_library(const std::string& file) {
    if (has_folder(file.c_str())) return dynlib_open(file.c_str());
    std::string here = sys_program_folder();
    if (!here.empty()) {
        for (const std::string& dir : {here, here + "/plugins", here + "/../" MOXEL_INSTALL_PLUGIN_DIR}) {
            std::string candidate = dir + "/" + file;
            if (file_exists(candidate.c_str()))
                if (dynlib_handle* h = dynlib_open(candidate.c_str())) return h;
        }
    }
    return dynlib_open(file.c_str());
}

struct Options {
    bool list = false, nocomplain = false, verbose = false, unload = false, replace = false, info = false,
         modules = false, commands = false, description = false, loaded = false;
};

Options scan_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcasecmp(a, "-list") == 0) o.list = true;
        else if (strcasecmp(a, "-nocomplain") == 0) o.nocomplain = true;
        else if (strcasecmp(a, "-verbose") == 0) o.verbose = true;
        else if (strcasecmp(a, "-unload") == 0) o.unload = true;
        else if (strcasecmp(a, "-replace") == 0) o.replace = true;
        else if (strcasecmp(a, "-info") == 0) o.info = true;
        else if (strcasecmp(a, "-modules") == 0) o.modules = true;
        else if (strcasecmp(a, "-commands") == 0) o.commands = true;
        else if (strcasecmp(a, "-description") == 0) o.description = true;
        else if (strcasecmp(a, "-loaded") == 0) o.loaded = true;
    }
    if (g_debug) o.verbose = true;
    return o;
}

template <class T>
T export_of(dynlib_handle* h, const char* name) {
    return reinterpret_cast<T>(dynlib_symbol(h, name));
}

int not_loaded(moxelInterp* interp, const char* word, const std::string& module) {
    moxelReportError(interp, "%s: Module '%s' is not loaded at level %i in %s\r\n", word, module.c_str(),
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

// Shown even under -nocomplain: everything stays loaded.
int busy(moxelInterp* interp, const char* word, const std::string& module) {
    moxelSetResult(interp, "0", 0);
    moxelReportError(interp, "%s: Module %s is busy. Can't be unloaded at level %i in %s\r\n", word, module.c_str(),
                     moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}

// Registers (or, unloading, unregisters) the library's command words. *words collects the words
// registered, registered their words with their handlers; count gets the number handled.
long register_commands(moxelInterp* interp, const char* word, dynlib_handle* h, const std::string& file,
                       const Options& o, std::string* list_text, std::vector<std::pair<std::string, moxelCmdHandler>>* done,
                       std::vector<SetAside>* set_aside) {
    auto count_fn = export_of<moxelExportInt>(h, MOXEL_EXPORT_COUNT);
    auto functions_fn = export_of<moxelExportList>(h, MOXEL_EXPORT_FUNCTION_LIST);
    auto commands_fn = export_of<moxelExportList>(h, MOXEL_EXPORT_COMMAND_LIST);
    if (!count_fn || !functions_fn || !commands_fn) return 0;
    const char** commands = commands_fn();
    const char** functions = functions_fn();
    if (!commands || !functions) {
        if (!o.nocomplain)
            moxelReportError(interp, "%s: No exported functions found at level %i in %s\r\n", word,
                             moxelFrameLevel(interp), moxelProcName(interp));
        return 0;
    }
    int count = count_fn();
    long handled = 0;
    for (int i = 0; i < count; ++i) {
        const char* export_name = functions[i] ? functions[i] : "";
        const char* command = commands[i] ? commands[i] : "";
        auto fn = export_of<moxelCmdHandler>(h, export_name);
        if (!fn) {
            if (!o.nocomplain)
                moxelReportError(interp, "%s: No exported DLL function '%s' in library %s at level %i in %s\r\n", word,
                                 export_name, file.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            continue;
        }
        if (o.unload) {
            if (unregister_plugin_function(interp, h, fn)) ++handled;
            continue;
        }
        if (o.replace) {
            if (moxelCmd* existing = moxelGetCommand(interp, command)) {
                moxelCmdHandler own = plugin_function_of(existing);
                if (own && own != fn)
                    set_aside->push_back(SetAside{command, own, nullptr, 0, true});
                else if (!own && existing->handler != fn)
                    set_aside->push_back(
                        SetAside{command, existing->handler, existing->privdata, existing->flags, false});
                // A procedure's record stays with the set-aside entry: take it out without freeing it.
                existing->flags &= static_cast<uint16_t>(~1u);
                existing->privdata = nullptr;
                moxelUnregisterCommand(interp, command);
            }
        }
        int code = register_plugin_command(interp, command, h, fn);
        if (code == MOXEL_DEFINED) {
            if (!o.nocomplain)
                moxelReportError(interp, "lib: Command '%s' already defined at level %i in %s\r\n", command,
                                 moxelFrameLevel(interp), moxelProcName(interp));
            continue;
        }
        if (code != 0) {
            if (!o.nocomplain)
                moxelReportError(interp, "%s: Failed to register command '%s' -> '%s' at level %i in %s\r\n", word,
                                 command, export_name, moxelFrameLevel(interp), moxelProcName(interp));
            continue;
        }
        if (o.verbose) ConsolePrintf("%s: Loaded command '%s'\r\n", word, command);
        list_text->append(command);
        list_text->push_back(' ');
        done->emplace_back(command, fn);
        ++handled;
    }
    return handled;
}

}  // namespace

int moxelCommandLib(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* word = argv[0];
    Options o = scan_options(argc, argv);

    // 1. -loaded
    if (o.loaded && argc >= 3) {
        const char* name = strcasecmp(argv[1], "-loaded") != 0 ? argv[1] : argv[2];
        moxelSetResult(interp, find_module(name) >= 0 ? "1" : "0", 0);
        return MOXEL_OK;
    }
    // 2. -modules
    if (o.modules) {
        std::string names;
        for (int i = 0; i < g_module_count; ++i) {
            if (!g_module_table[i].name || !g_module_table[i].name[0]) continue;
            if (!names.empty()) names.push_back(' ');
            names += g_module_table[i].name;
        }
        moxelSetResult(interp, names.c_str(), 0);
        return MOXEL_OK;
    }

    // 3. The file name. A folder's separators may be written as doubled backslashes.
    std::string file = argv[1];
    if (has_folder(file.c_str())) {
        char* copy = moxelCopyText(argv[1]);
        moxelUnescape(copy);
        file = copy;
        free(copy);
        // A backslash left by the unescaping is a folder separator too.
        for (char& c : file)
            if (c == '\\') c = '/';
    }
    // Libraries here end in ".so": a name without an extension gets it, ".dll" stands for it.
    const char* ext = extension_of(file.c_str());
    if (!*ext) {
        file += dynlib_extension();
    } else if (strcasecmp(ext, ".dll") == 0) {
        file.resize(file.size() - 4);
        file += dynlib_extension();
    }
    if (file.size() > MAX_PATH_TEXT) {
        if (!o.nocomplain)
            moxelReportError(interp, "%s: Failed to link to library %s at level %i in %s\r\n", word, argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    // 4. Is it loaded?
    std::string module = module_name_of(file);
    int index = find_module(module.c_str());
    dynlib_handle* handle = index >= 0 ? g_module_table[index].handle : nullptr;
    if (index >= 0 && o.verbose && !o.unload) ConsolePrintf("lib: Module %s already loaded\r\n", module.c_str());

    // 5. -unload of a library that is not loaded, or one that refuses.
    if (o.unload) {
        if (index < 0) return o.nocomplain ? MOXEL_OK : not_loaded(interp, word, module);
        if (library_busy(handle)) return busy(interp, word, module);
        if (auto cleanup = export_of<moxelExportCleanup>(handle, MOXEL_EXPORT_CLEANUP)) {
            if (cleanup(0) == 255) return busy(interp, word, module);
        }
    }
    // 6. -commands
    if (o.commands) {
        if (index < 0) return not_loaded(interp, word, module);
        auto commands_fn = export_of<moxelExportList>(handle, MOXEL_EXPORT_COMMAND_LIST);
        auto count_fn = export_of<moxelExportInt>(handle, MOXEL_EXPORT_COUNT);
        const char** commands = commands_fn ? commands_fn() : nullptr;
        if (!commands || !count_fn) {
            if (o.nocomplain) return MOXEL_OK;
            moxelReportError(interp, "%s: Failed to link to exports in '%s' at level %i in %s\r\n", word,
                             module.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        std::string words;
        int count = count_fn();
        for (int i = 0; i < count; ++i) {
            if (i) words.push_back(' ');
            words += commands[i] ? commands[i] : "";
        }
        moxelSetResult(interp, words.c_str(), 0);
        return MOXEL_OK;
    }
    // 7. -info
    if (o.info) {
        if (index < 0) return not_loaded(interp, word, module);
        auto version_fn = export_of<moxelExportInt>(handle, MOXEL_EXPORT_VERSION);
        auto date_fn = export_of<moxelExportText>(handle, MOXEL_EXPORT_DATE);
        if (!version_fn || !date_fn) return MOXEL_ERROR;
        const char* date = date_fn();
        int version = version_fn();
        // The handle is an address: all of it is shown.
        char text[64];
        snprintf(text, sizeof text, "%.2f %.20s 0x%" PRIxPTR, version / 100.0, date ? date : "",
                 reinterpret_cast<uintptr_t>(handle));
        moxelSetResult(interp, text, 0);
        return MOXEL_OK;
    }
    // 8. Already loaded, and neither unloading nor replacing.
    if (index >= 0 && !o.unload && !o.replace) {
        if (o.description) {
            auto comment_fn = export_of<moxelExportText>(handle, MOXEL_EXPORT_COMMENT);
            const char* comment = comment_fn ? comment_fn() : nullptr;
            moxelSetResult(interp, comment ? comment : "", 0);
            return MOXEL_OK;
        }
        if (o.nocomplain) return MOXEL_OK;
        moxelReportError(interp, "%s: Library '%s' already loaded at level %i in %s\r\n", word, module.c_str(),
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // 9. Load it.
    if (index < 0) {
        handle = open_library(file);
        if (!handle) {
            if (!o.nocomplain) {
                moxelReportError(interp, "%s: Failed to link to library %s at level %i in %s\r\n", word, file.c_str(),
                                 moxelFrameLevel(interp), moxelProcName(interp));
                if (o.verbose && *dynlib_error()) ConsolePrintf("lib: %s\r\n", dynlib_error());
            }
            return MOXEL_ERROR;
        }
        add_module(module.c_str(), handle);
        index = g_module_count - 1;
    }

    // 11. The exports; _lib_init once per load or replace.
    auto routines_fn = export_of<moxelExportRoutines>(handle, MOXEL_EXPORT_ROUTINES);
    if (!o.unload)
        if (auto init = export_of<moxelExportInit>(handle, MOXEL_EXPORT_INIT)) init();

    // 12. The command words.
    std::string list_text;
    std::vector<std::pair<std::string, moxelCmdHandler>> registered;
    std::vector<SetAside> set_aside;
    long count = register_commands(interp, word, handle, file, o, &list_text, &registered, &set_aside);

    // 13. Unloading frees the library; words it took over come back.
    if (o.unload) {
        restore_set_aside(interp, module, handle);
        forget_library(handle);
        dynlib_close(handle);
        remove_module(index);
    }
    // 14. The result.
    if (o.list && !o.unload) {
        while (!list_text.empty() && list_text.back() == ' ') list_text.pop_back();
        moxelSetResult(interp, list_text.c_str(), 0);
    } else {
        if (o.verbose) {
            if (o.unload) ConsolePrintf("%s: Unloaded '%s'\r\n", word, file.c_str());
            else ConsolePrintf("%s: Loaded %s - %li command(s)'\r\n", word, file.c_str(), count);
        }
        moxelSetResultInt(interp, count);
    }
    // 15. The host routines.
    if (o.unload || !routines_fn) {
        keep_set_aside(module, set_aside);
        return MOXEL_OK;
    }
    const moxelHostRoutines& r = kHostRoutines;
    int given = routines_fn(r.get_var, r.set_var, r.append_dynamic, r.free_dynamic, r.get_call_frame, r.find_command,
                            r.get_command, r.split_list, r.free_string_array, r.set_result, r.host_malloc,
                            r.host_free, r.get_array_element, r.set_array_element, r.append_string_array,
                            r.unset_var, r.assign_var);
    if (given == MOXEL_HOST_ROUTINE_COUNT) {
        keep_set_aside(module, set_aside);
        return MOXEL_OK;
    }

    // 16. The library does not take the routines: the load is undone. Only the words this load
    // registered go, and what a -replace put aside comes back.
    for (const auto& [command, fn] : registered) {
        moxelCmd* cmd = moxelGetCommand(interp, command.c_str());
        if (cmd && plugin_function_of(cmd) == fn) moxelUnregisterCommand(interp, command.c_str());
    }
    keep_set_aside(module, set_aside);
    // A -replace from inside one of the library's own commands: its code stays until it returns.
    if (!library_busy(handle)) {
        restore_set_aside(interp, module, handle);
        forget_library(handle);
        dynlib_close(handle);
        remove_module(index);
    }
    if (!o.nocomplain)
        moxelReportError(interp, "lib: Error exporting common functions for '%s'. Check library version (%li export(s))\r\n",
                         module.c_str(), static_cast<long>(given));
    return MOXEL_ERROR;
}
