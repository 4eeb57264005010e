// truth_random.cpp -- truth and type tests, character codes, nibble packing, random numbers.
#include "commands/truth_random.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "commands/list_access.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/random.h"

namespace {

void set_flag(moxelInterp* interp, bool value) { moxelSetResultText(interp, value ? "1" : "0", 1); }

void set_word(moxelInterp* interp, const char* word) { moxelSetResultText(interp, word, strlen(word)); }

int unknown_type(moxelInterp* interp, const char* command, const char* value) {
    moxelReportError(interp, "%s: Unknown type %s at level %i in %s\r\n", command, value, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// |v| where the most negative value has no positive counterpart: it gives the largest one.
int32_t abs32(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }
int64_t abs64_clamped(int64_t v) { return v == INT64_MIN ? INT64_MAX : (v < 0 ? -v : v); }

}  // namespace

// ---- all, any, bool ------------------------------------------------------------------------------

int moxelCommandAll(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool all = true;
    for (int i = 1; i < argc && all; ++i) all = atol32(argv[i]) != 0;
    set_flag(interp, all);
    return MOXEL_OK;
}

int moxelCommandAny(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool any = false;
    for (int i = 1; i < argc && !any; ++i) any = atol32(argv[i]) != 0;
    set_flag(interp, any);
    return MOXEL_OK;
}

int moxelCommandBool(moxelInterp* interp, int argc, char** argv, void*) {
    if (strcasecmp(argv[0], "sbool") == 0) {
        if (argc < 2) return moxelWrongArgs(interp, argc, argv);
        set_word(interp, atol32(argv[1]) != 0 ? "-1" : "0");
        return MOXEL_OK;
    }
    // The words true and false become 1 and 0 (the command words themselves included), numbers
    // become the words.
    const char* word = argc > 1 ? argv[1] : argv[0];
    if (strcasecmp(word, "true") == 0) set_word(interp, "1");
    else if (strcasecmp(word, "false") == 0) set_word(interp, "0");
    else if (argc < 2) set_word(interp, "false");
    else set_word(interp, atol32(argv[1]) != 0 ? "true" : "false");
    return MOXEL_OK;
}

// ---- is_list, is_array ---------------------------------------------------------------------------

int moxelCommandIsList(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // A text is a list when lcount finds at least one element in it.
    int code = moxelCommandLCount(interp, argc, argv, nullptr);
    moxelResolveResult(interp);
    if (code != MOXEL_OK || !interp->result || atol32(interp->result) < 1) set_flag(interp, false);
    else set_flag(interp, true);
    return MOXEL_OK;
}

int moxelCommandIsArray(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    set_flag(interp, var && var->type == VAR_ARRAY);
    return MOXEL_OK;
}

// ---- asc, chr ------------------------------------------------------------------------------------

int moxelCommandAsc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(argv[1]);
    // An escape pair names the character after the backslash.
    unsigned code = s[0] == '\\' ? s[1] : s[0];
    char buf[8];
    int n = snprintf(buf, sizeof buf, "%u", code);
    moxelSetResultText(interp, buf, static_cast<size_t>(n));
    return MOXEL_OK;
}

int moxelCommandChr(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* t = argv[1];
    uint32_t code;
    if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) code = parse_hex32(t);
    else if (t[0] == '0' && (t[1] == 'b' || t[1] == 'B')) code = static_cast<uint32_t>(parse_binary64(t));
    else if (t[0] == '0' && t[1] == 'o') code = static_cast<uint32_t>(parse_octal64(t));
    else code = static_cast<uint32_t>(atol32(t));
    // In 64 bits, so that a code near the top of the 32-bit range cannot wrap into a small one;
    // a negative code counts as past 255.
    uint64_t value = code;
    if (argc == 3) value += static_cast<uint8_t>(atol32(argv[2]));
    if (value > 255) {
        moxelReportError(interp, "%s: Overflow in '%s' at level %i in %s\r\n", "chr", argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char c = static_cast<char>(value);
    moxelSetResultText(interp, &c, value ? 1 : 0);
    return MOXEL_OK;
}

// ---- mkn, cvn ------------------------------------------------------------------------------------

int moxelCommandMkn(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    char* text;
    if (strcmp(argv[0], "mkn") == 0) {
        text = BitPack(argv[1], 0);
    } else if (strcmp(argv[0], "cvn") == 0) {
        text = BitUnPack(argv[1], 0);
    } else {
        moxelReportError(interp, "Error in: %s %s at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!text && argv[1][0]) moxelOutOfMemory(argv[0]);
    // The packed form of an empty text is empty.
    moxelSetResultText(interp, text ? text : "", text ? strlen(text) : 0);
    free(text);
    return MOXEL_OK;
}

// ---- srand, rndseq, rnd, rnd64 -------------------------------------------------------------------

int moxelCommandSrand(moxelInterp*, int argc, char** argv, void*) {
    // The run-time generator only; the Mersenne Twister keeps its own seed.
    seed_rand(static_cast<uint32_t>(argc > 1 ? atol32(argv[1]) : 0));
    return MOXEL_OK;
}

int moxelCommandRndSeq(moxelInterp* interp, int argc, char** argv, void*) {
    static int64_t last = 0;
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    int32_t bounds[2] = {atol32(argv[1]), atol32(argv[2])};
    for (int32_t& b : bounds)
        if (static_cast<uint32_t>(b) >= 2147483647u) b = 2147483647;
    int32_t v = MTRnd(bounds[0], bounds[1]);
    // Not the previous value again, unless the range leaves no other.
    for (int tries = 0; v == last && tries < 1000; ++tries) v = MTRnd(bounds[0], bounds[1]);
    last = v;
    moxelSetResultInt(interp, v);
    return MOXEL_OK;
}

int moxelCommandRnd(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    int64_t a = 0, b = 0;
    if (moxelParseInteger(interp, argv[1], &a)) return unknown_type(interp, argv[0], argv[1]);
    if (moxelParseInteger(interp, argv[2], &b)) return unknown_type(interp, argv[0], argv[2]);
    int32_t low = abs32(static_cast<int32_t>(static_cast<uint32_t>(a)));
    int32_t high = abs32(static_cast<int32_t>(static_cast<uint32_t>(b)));
    moxelSetResultInt(interp, MTRnd(low, high));
    return MOXEL_OK;
}

int64_t moxelRandomInRange64(int64_t low, int64_t high) {
    if (low > high) swap64(&low, &high);
    auto draw = [] {
        uint64_t hi = mt_genrand();
        uint64_t lo = mt_genrand();
        return (hi << 32) | lo;
    };
    uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1u;
    if (span == 0) return static_cast<int64_t>(draw());  // the whole 64-bit range
    // Draws below 2^64 mod span are thrown back, so that every value is equally likely.
    uint64_t floor = (0u - span) % span;
    uint64_t x;
    do {
        x = draw();
    } while (x < floor);
    return static_cast<int64_t>(static_cast<uint64_t>(low) + x % span);
}

int moxelCommandRnd64(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    int64_t a = 0, b = 0;
    if (moxelParseInteger(interp, argv[1], &a)) return unknown_type(interp, argv[0], argv[1]);
    if (moxelParseInteger(interp, argv[2], &b)) return unknown_type(interp, argv[0], argv[2]);
    int64_t low = abs64_clamped(a), high = abs64_clamped(b);
    if (low > high) swap64(&low, &high);
    if (high <= INT32_MAX) moxelSetResultInt(interp, MTRnd(static_cast<int32_t>(low), static_cast<int32_t>(high)));
    else moxelSetResultInt(interp, moxelRandomInRange64(low, high));
    return MOXEL_OK;
}
