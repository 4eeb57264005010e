// casts.cpp -- the fixed-width type casts and enum.
#include "commands/casts.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/list_text.h"
#include "core/ops_math.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// The prefixes of the prefixed reading, at the start of the text as moxelParseInteger sees them.
bool has_base_prefix(const char* text) {
    char c = static_cast<char>(tolower_ascii(static_cast<unsigned char>(text[0] ? text[1] : '\0')));
    if (text[0] == '0') return c == 'x' || c == 'b' || c == 'o';
    if (text[0] == '&') return c == 'h' || c == 'b';
    return false;
}

void set_formatted(moxelInterp* interp, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void set_formatted(moxelInterp* interp, const char* fmt, ...) {
    char buf[32];
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    moxelSetResultText(interp, buf, static_cast<size_t>(n));
}

}  // namespace

// ---- Casts ---------------------------------------------------------------------------------------

int moxelCommandTypeCast(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    int64_t value = 0;
    if (moxelParseInteger(interp, text, &value)) {
        moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", argv[0], text, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Every narrowing goes through the unsigned type of its width: the low bits, wrapped.
    uint64_t bits = static_cast<uint64_t>(value);
    const char* w = argv[0];
    if (strcasecmp(w, "char") == 0) {
        set_formatted(interp, "%d", static_cast<int>(static_cast<int8_t>(static_cast<uint8_t>(bits))));
    } else if (strcasecmp(w, "uchar") == 0) {
        set_formatted(interp, "%d", static_cast<int>(static_cast<uint8_t>(bits)));
    } else if (strcasecmp(w, "short") == 0) {
        set_formatted(interp, "%d", static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(bits))));
    } else if (strcasecmp(w, "ushort") == 0) {
        set_formatted(interp, "%d", static_cast<int>(static_cast<uint16_t>(bits)));
    } else if (strcasecmp(w, "long") == 0) {
        set_formatted(interp, "%" PRId32, static_cast<int32_t>(static_cast<uint32_t>(bits)));
    } else if (strcasecmp(w, "ulong") == 0) {
        set_formatted(interp, "%" PRIu32, static_cast<uint32_t>(bits));
    } else if (strcasecmp(w, "int") == 0 || strcasecmp(w, "wide") == 0 || strcasecmp(w, "signed") == 0) {
        set_formatted(interp, "%" PRId64, value);
    } else if (strcasecmp(w, "uint") == 0 || strcasecmp(w, "unsigned") == 0) {
        set_formatted(interp, "%" PRIu64, bits);
    } else if (strcasecmp(w, "float") == 0 || strcasecmp(w, "double") == 0) {
        // A prefixed text or one without "." is an integer; otherwise the real reading. Both
        // words print the double: float is not narrowed.
        bool integer = has_base_prefix(text) || !strchr(text, '.');
        double d = integer ? static_cast<double>(value) : atof_text(text);
        char buf[MOXEL_REAL_TEXT_SIZE];
        int n = moxelOpFormatReal(buf, d);
        moxelSetResultText(interp, buf, static_cast<size_t>(n));
    } else {
        // A name given through alias or rename: the value text unchanged.
        moxelSetResultText(interp, text, strlen(text));
    }
    return MOXEL_OK;
}

// ---- enum ----------------------------------------------------------------------------------------

namespace {

// The report and the result of a failing element; the constants defined before it stay.
int enum_failure(moxelInterp* interp, const std::string& text) {
    moxelReportError(interp, "%s at level %i in %s\r\n", text.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
    moxelSetResultText(interp, text.data(), text.size());
    return MOXEL_ERROR;
}

// The store refuses a name without a report only when nothing is left of it (empty, "::").
int const_refused(moxelInterp* interp, const char* name) {
    const char* bare = name;
    while (*bare == ':') ++bare;
    if (*bare) return MOXEL_ERROR;
    return enum_failure(interp, std::string("enum: Invalid name '") + name + "'");
}

// A value runs as a script of this interpreter only: an unknown word there is an error, never an
// external program.
int eval_value(moxelInterp* interp, const char* script, std::string* result) {
    uint16_t saved = g_autoexec;
    g_autoexec = 0;
    int code = moxelEval(interp, script, 0);
    g_autoexec = saved;
    moxelResolveResult(interp);
    result->assign(interp->result ? interp->result : "", interp->result ? static_cast<size_t>(interp->result_len) : 0);
    return code;
}

}  // namespace

int moxelCommandEnum(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool complain = true;
    int last = argc;
    if (strcmp(argv[argc - 1], "-nocomplain") == 0) {
        complain = false;
        --last;
    }
    // The words joined with blanks and read as one list: 'enum {A B}' is 'enum A B'.
    size_t total = moxelJoinedLength(argv, last, 1, 0);
    if (!moxelCheckValueSize(interp, total, argv[0])) return MOXEL_ERROR;
    std::string joined;
    joined.reserve(total);
    for (int i = 1; i < last; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    char** items = nullptr;
    int count = joined.empty() ? 0 : moxelSplitList(joined.c_str(), &items, 0);

    int32_t counter = 0;
    int defined = 0;
    int code = MOXEL_OK;
    for (int i = 0; i < count && code == MOXEL_OK; ++i) {
        const char* name = items[i];
        bool assigned = i + 2 < count && strcmp(items[i + 1], "=") == 0;
        if (moxelFindVarInFrame(interp->callframe, name)) {
            if (complain) {
                code = enum_failure(interp, std::string("enum: Const ") + name + " already defined");
                break;
            }
            // Skipped with its "= value": the value must not turn into names of its own.
            if (assigned) i += 2;
            continue;
        }
        if (assigned) {
            std::string value;
            int c = eval_value(interp, items[i + 2], &value);
            if (c != MOXEL_OK || !is_integer_text(value.c_str())) {
                code = enum_failure(interp, std::string("enum: Syntax error ") + name + " = " + items[i + 2]);
                break;
            }
            if (moxelSetConst(interp, name, value.c_str(), 0, 0)) {
                code = const_refused(interp, name);
                break;
            }
            counter = atol32(value.c_str());
            i += 2;
        } else {
            char buf[16];
            snprintf(buf, sizeof buf, "%d", static_cast<int>(counter));
            if (moxelSetConst(interp, name, buf, 0, 0)) {
                code = const_refused(interp, name);
                break;
            }
        }
        // The counter is a 32-bit number: past its top it wraps to the bottom.
        counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
        ++defined;
    }
    free_string_array(&items, count);
    if (code != MOXEL_OK) return code;
    char buf[16];
    int n = snprintf(buf, sizeof buf, "%d", defined);
    moxelSetResultText(interp, buf, static_cast<size_t>(n));
    return MOXEL_OK;
}
