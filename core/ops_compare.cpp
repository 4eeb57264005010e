// ops_compare.cpp -- the comparison operator commands.
#include "core/ops_compare.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "core/ops_math.h"
#include "core/errors.h"
#include "lib/numbers.h"

namespace {

// Turns an operator word into a RelOp and applies it to the sign of a three-way comparison, or
// directly to two doubles, leaving "1" or "0" as the result. The symbol command chooses integer,
// real or byte comparison from the operands' texts; the word command compares bytes and takes its
// variant from the third letter of its own name.
enum RelOp { REL_EQ, REL_NE, REL_LT, REL_GT, REL_LE, REL_GE, REL_NONE };

// The whole word must match. w[1] is tested before w[2], so a one-character word such as "=" is
// not read past its terminator.
RelOp relational_op(const char* w) {
    switch (w[0]) {
    case '>':
        if (!w[1]) return REL_GT;
        return w[1] == '=' && !w[2] ? REL_GE : REL_NONE;
    case '<':
        if (!w[1]) return REL_LT;
        return w[1] == '=' && !w[2] ? REL_LE : REL_NONE;
    case '=': return w[1] == '=' && !w[2] ? REL_EQ : REL_NONE;
    case '!': return w[1] == '=' && !w[2] ? REL_NE : REL_NONE;
    default: return REL_NONE;
    }
}

// The outcome of an operator from the sign of a three-way comparison.
bool holds(RelOp op, int sign) {
    switch (op) {
    case REL_EQ: return sign == 0;
    case REL_NE: return sign != 0;
    case REL_LT: return sign < 0;
    case REL_GT: return sign > 0;
    case REL_LE: return sign <= 0;
    case REL_GE: return sign >= 0;
    default: return false;
    }
}

// Compares instead of subtracting, so operands at opposite ends of the 64-bit range cannot
// overflow.
template <typename T> int three_way(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A double comparison: NaN compares unequal to everything, as the plain operators do.
bool holds_real(RelOp op, double a, double b) {
    // three_way would give 0 for a NaN, as neither < nor > holds, and REL_EQ would then be true;
    // hence a switch of its own.
    switch (op) {
    case REL_EQ: return a == b;
    case REL_NE: return a != b;
    case REL_LT: return a < b;
    case REL_GT: return a > b;
    case REL_LE: return a <= b;
    case REL_GE: return a >= b;
    default: return false;
    }
}

// Folds ASCII letters only, whatever the locale; bytes above 127 stay as they are.
int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Byte order, the shorter text first when one is a prefix of the other; limit bounds the length.
int compare_texts(const char* a, const char* b, bool nocase, size_t limit) {
    // Read as unsigned, bytes above 127 sort after ASCII even where char is signed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < limit; ++i) {
        int x = nocase ? lower(p[i]) : p[i];
        int y = nocase ? lower(q[i]) : q[i];
        // Tested before the terminator: for "ab" and "abc" the third step has 0 against 'c' and
        // gives -1. A zero x past this line means both texts ended.
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
    return 0;
}

bool is_empty_word(const char* w) {
    return (w[0] == '{' && w[1] == '}' && !w[2]) || (w[0] == '"' && w[1] == '"' && !w[2]);
}

void set_truth(moxelInterp* interp, bool t) { moxelSetShortResult(interp, t ? "1" : "0", 1); }

}  // namespace

int moxelCommandRelational(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    RelOp op = relational_op(argv[0]);
    if (op == REL_NONE) {
        moxelExceptionReport(argv[0], "Relational comparison error");
        return MOXEL_ERROR;
    }
    bool is_unsigned = false;
    // Options start after the operands, so "-unsigned" as an operand is simply compared.
    for (int i = 3; i < argc; ++i)
        if (std::strcmp(argv[i], "-unsigned") == 0) is_unsigned = true;
    const char* a = argv[1];
    const char* b = argv[2];
    int k1 = number_text_kind(a);
    // One operand that is no number already decides for text, so the second is then not
    // classified.
    int k2 = k1 ? number_text_kind(b) : 0;
    bool t;
    if (k1 == 0 || k2 == 0) {
        if (a[0] == '{' && a[1] == '}' && !a[2]) a = "";
        if (b[0] == '{' && b[1] == '}' && !b[2]) b = "";
        t = holds(op, compare_texts(a, b, false, SIZE_MAX));
    } else if (k1 == 2 || k2 == 2) {
        // One real operand makes the comparison real; an integer beyond 2^53 may be rounded by the
        // cast.
        double x = k1 == 2 ? atof_text(a) : static_cast<double>(moxelOpReadInteger(a));
        double y = k2 == 2 ? atof_text(b) : static_cast<double>(moxelOpReadInteger(b));
        t = holds_real(op, x, y);
    } else {
        int64_t x = moxelOpReadInteger(a), y = moxelOpReadInteger(b);
        // With -unsigned, -1 becomes the largest 64-bit value, so "> -1 1" gives 1. The option has
        // no effect on reals or texts.
        t = is_unsigned ? holds(op, three_way(static_cast<uint64_t>(x), static_cast<uint64_t>(y)))
                        : holds(op, three_way(x, y));
    }
    set_truth(interp, t);
    return MOXEL_OK;
}

int moxelCommandStringCompare(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // The operator: a base comparison, then "i" (ignore case) or "n" (first count characters).
    const char* w = argv[0];
    RelOp op = REL_NONE;
    if (w[0] && w[1]) {
        char c0 = w[0], c1 = w[1];
        if (c0 == 'e' && c1 == 'q') op = REL_EQ;
        else if (c0 == 'n' && c1 == 'e') op = REL_NE;
        else if (c0 == 'l' && c1 == 't') op = REL_LT;
        else if (c0 == 'g' && c1 == 't') op = REL_GT;
        else if (c0 == 'l' && c1 == 'e') op = REL_LE;
        else if (c0 == 'g' && c1 == 'e') op = REL_GE;
    }
    char form = '?';  // 0 plain, 'i' without case, 'n' counted; '?' not of the family
    if (op != REL_NONE) {
        // The counted form exists for eq and ne only: "ltn" keeps '?' and is refused below.
        if (!w[2]) form = 0;
        else if (!w[3] && w[2] == 'i') form = 'i';
        else if (!w[3] && w[2] == 'n' && (op == REL_EQ || op == REL_NE)) form = 'n';
    }
    if (form == '?') return moxelWrongArgs(interp, argc, argv);

    // Empty-text spellings count as empty operands; the last positional word may be a count.
    bool nocase = false;
    // The operands at 1 and 2 count as positional too, so only an index of 3 or more means a
    // count. With several such words the last one is taken.
    int last_positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (is_empty_word(word)) continue;
        if (word[0] != '-') last_positional = i;
        else if (strcasecmp(word, "-nocase") == 0) nocase = true;
    }
    const char* a = is_empty_word(argv[1]) ? "" : argv[1];
    const char* b = is_empty_word(argv[2]) ? "" : argv[2];

    if (last_positional >= 3) {
        if (form != 'n') return moxelWrongArgs(interp, argc, argv);
        int64_t count = atoi64(argv[last_positional]);
        // Cast to size_t, a negative count would be a huge limit; as 0 it compares nothing and the
        // texts count as equal.
        if (count < 0) count = 0;
        // For eqn with "abcd", "abxy" and 2, the loop stops after "ab" with sign 0, so the result
        // is "1".
        int sign = compare_texts(a, b, nocase, static_cast<size_t>(count));
        set_truth(interp, op == REL_EQ ? sign == 0 : sign != 0);
        return MOXEL_OK;
    }
    // A counted operator without its count ends here, as does -nocase on a form that already
    // ignores case.
    if (form == 'n' || (nocase && form == 'i')) return moxelWrongArgs(interp, argc, argv);
    set_truth(interp, holds(op, compare_texts(a, b, nocase || form == 'i', SIZE_MAX)));
    return MOXEL_OK;
}
