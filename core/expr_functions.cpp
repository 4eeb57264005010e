// expr_functions.cpp -- expression functions, the infix decomposer, calc and explain.
#include "core/expr_functions.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/errors.h"
#include "core/eval.h"
#include "core/expr.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "lib/strings.h"

// Works out the expression functions on text operands and turns infix expressions into nested
// prefix commands. A function call arrives as text from its "(" on: its arguments are evaluated as
// expressions, then dispatched by their count, and the value comes back as heap text the caller
// frees, or NULL on failure. Decomposition compiles the text, writes the tree out as bracketed
// commands and, while g_constant_folding is set, replaces constant items by their evaluated
// result. The funct command closes the circle: decomposed function calls are written as funct
// commands, which rebuild the "(a,b)" text and go through the same evaluation.
uint16_t g_constant_folding = 1;

namespace {

// The values index functions[], so both lists must keep the same order: F_ABS is entry 0 and
// F_WIDE the last. An entry added to one belongs at the same place in the other, or a name runs
// another function's case.
enum {
    F_ABS, F_ACOS, F_ASIN, F_ATAN, F_BOOL, F_CEIL, F_DECR, F_DIV, F_COS, F_COSH, F_DEGREES, F_DOUBLE, F_EXP,
    F_FIB, F_FIX, F_FLOOR, F_FMOD, F_FRACTION, F_HYPOT, F_INCR, F_INT, F_INTEGRAL, F_LOG, F_LOG10, F_MAX,
    F_MIN, F_MUL, F_POW, F_RAND, F_RND, F_ROUND, F_SGN, F_SIN, F_SINH, F_SQR, F_SQRT, F_SRAND, F_TAN,
    F_TANH, F_WIDE
};

// The arity is what moxelOperatorArity reports; a call is dispatched by the arguments actually
// given. round is listed with 2 and is also computed with 1.
struct FunctionInfo {
    const char* name;
    int arity;
};

const FunctionInfo functions[MOXEL_EXPR_FUNCTION_COUNT] = {
    {"abs", 1},     {"acos", 1},  {"asin", 1},    {"atan", 1},   {"bool", 1},     {"ceil", 1},  {"decr", 1},
    {"div", 2},     {"cos", 1},   {"cosh", 1},    {"degrees", 1}, {"double", 1},  {"exp", 1},   {"fib", 1},
    {"fix", 1},     {"floor", 1}, {"fmod", 2},    {"fraction", 1}, {"hypot", 2},  {"incr", 1},  {"int", 1},
    {"integral", 1}, {"log", 1},  {"log10", 1},   {"max", 2},    {"min", 2},      {"mul", 2},   {"pow", 2},
    {"rand", 0},    {"rnd", 2},   {"round", 2},   {"sgn", 1},    {"sin", 1},      {"sinh", 1},  {"sqr", 1},
    {"sqrt", 1},    {"srand", 0}, {"tan", 1},     {"tanh", 1},   {"wide", 1},
};

char* heap_text(const char* text, size_t n) {
    char* out = static_cast<char*>(malloc(n + 1));
    if (!out) fatal_exit("FATAL: Out of memory in the expression functions\r\n", MOXEL_FATAL_EXIT);
    memcpy(out, text, n);
    out[n] = '\0';
    return out;
}
char* heap_text(const char* text) { return heap_text(text, strlen(text)); }

// Reals in fixed notation with 15 decimals, never cut.
char* real_text(const char* fmt, double value) {
    // The first pass covers usual lengths. A returned length of 512 or more means the text did not
    // fit, so it is formatted again at its exact size: 1e200 with 340 decimals needs 201 + 1 + 340
    // = 542 characters.
    char buf[512];
    int n = format_double(buf, sizeof buf, fmt, value);
    if (n < 0) return heap_text("");
    if (static_cast<size_t>(n) >= sizeof buf) {
        char* big = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
        if (!big) fatal_exit("FATAL: Out of memory in the expression functions\r\n", MOXEL_FATAL_EXIT);
        format_double(big, static_cast<size_t>(n) + 1, fmt, value);
        return big;
    }
    return heap_text(buf, static_cast<size_t>(n));
}
char* real_text(double value) { return real_text("%15.15f", value); }

char* int_text(int64_t value) {
    char buf[32];
    int n = snprintf(buf, sizeof buf, "%" PRId64, value);
    return heap_text(buf, static_cast<size_t>(n));
}

// Reals to integers without undefined conversions: NaN gives 0, the rest saturates.
int64_t to_int64(double value) { return fix_int64(value); }

// Returns NULL so that a case can report and fail in one return statement; NULL is the failure
// sign up to moxelCommandFunct, which turns it into MOXEL_ERROR.
char* domain_error(moxelInterp* interp, const char* name, const char* arg) {
    moxelReportError(interp, "%s(%s): Domain error at level %i in %s\r\n", name, arg, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return nullptr;
}

// The operand is read as a real once for the real functions; the integer cases read the text
// again, since a double cannot hold every 64-bit integer exactly. The switch also serves index -1,
// an unknown name, through its default.
char* one_argument(moxelInterp* interp, int index, const char* name, const char* a) {
    double x = atof_text(a);
    switch (index) {
        case F_ABS: return real_text(std::fabs(x));
        case F_CEIL: return real_text(std::ceil(x));
        case F_FLOOR: return real_text(std::floor(x));
        case F_COS: return real_text(std::cos(x));
        case F_SIN: return real_text(std::sin(x));
        case F_TAN: return real_text(std::tan(x));
        case F_COSH: return real_text(std::cosh(x));
        case F_SINH: return real_text(std::sinh(x));
        case F_TANH: return real_text(std::tanh(x));
        case F_EXP: return real_text(std::exp(x));
        case F_ACOS:
            if (x < -1.0 || x > 1.0) return domain_error(interp, name, a);
            return real_text(std::acos(x));
        case F_ASIN:
            if (x < -1.0 || x > 1.0) return domain_error(interp, name, a);
            return real_text(std::asin(x));
        case F_ATAN: return real_text(std::atan(x));
        case F_DOUBLE: return real_text(x);
        case F_SQR: return real_text(x * x);
        case F_DEGREES: return real_text(x * 57.29577951471995);
        case F_LOG:
            if (x < 0) return domain_error(interp, name, a);
            return real_text(std::log(x));
        case F_LOG10:
            if (x < 0) return domain_error(interp, name, a);
            return real_text(std::log10(x));
        case F_SQRT:
            if (x < 0) return domain_error(interp, name, a);
            return real_text(std::sqrt(x));
        case F_FRACTION: return real_text(frac_part(x));
        // The one-argument form shows no decimals, unlike the 15 of the other real results.
        case F_ROUND: return real_text("%.0f", Round(x, 0));
        case F_BOOL:
            // A number is true when its 32-bit integer reading is not 0; of other texts only
            // "true", in any case, gives 1, so "yes" gives 0.
            if (is_number_text(a)) return int_text(atol32(a) != 0 ? 1 : 0);
            return int_text(strcasecmp(a, "true") == 0 ? 1 : 0);
        case F_SRAND: {
            uint32_t seed = static_cast<uint32_t>(atol32(a));
            crt_srand(seed);
            seed_rand(seed);
            return int_text(0);
        }
        // The step is taken in unsigned arithmetic because signed overflow is undefined: one more
        // than 9223372036854775807 wraps to -9223372036854775808.
        case F_INCR: return int_text(static_cast<int64_t>(static_cast<uint64_t>(atoi64(a)) + 1u));
        case F_DECR: return int_text(static_cast<int64_t>(static_cast<uint64_t>(atoi64(a)) - 1u));
        case F_INT:
        case F_WIDE:
            // Negative values round down, so int(-2.5) is -3. The others are read straight from
            // the text as 64-bit integers, which spares large ones the rounding of a double.
            if (x < 0) return int_text(to_int64(std::floor(x)));
            return int_text(atoi64(a));
        case F_FIX: return int_text(fix_int64(x));
        case F_FIB: return int_text(static_cast<int64_t>(fib_cached(atol32(a))));
        case F_INTEGRAL: return int_text(atol32(a));
        case F_SGN: return int_text(sign_of(x));
        // Reached by functions that need two arguments, such as max(3), and by rand with one. The
        // mistake is reported, yet the result is the text of 0.0 and not NULL, so the caller goes
        // on with a value.
        default:
            moxelReportError(interp, "function: Error, wrong # of args (%li) for '%s' at level %i in %s\r\n", 1L, name,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return real_text(0.0);
    }
}

// Both operands are read as reals first; round and rnd read their integer operands again from the
// text. Division by zero gives 0 here without a report.
char* two_arguments(moxelInterp* interp, int index, const char* name, const char* a, const char* b) {
    double x = atof_text(a), y = atof_text(b);
    switch (index) {
        case F_DIV: return real_text(y == 0.0 ? 0.0 : x / y);
        case F_MUL: return real_text(x * y);
        case F_FMOD: return real_text(std::fmod(x, y));
        case F_HYPOT: return real_text(std::sqrt(x * x + y * y));
        case F_MAX: return real_text(x > y ? x : y);
        case F_MIN: return real_text(x < y ? x : y);
        case F_POW:
            // The limit is on the exponent alone and is checked before the power is computed:
            // pow(2,1000) is worked out, pow(1,1001) is reported and fails with NULL.
            if (y > 1000) {
                moxelReportError(interp, "Error: RValue overflow - pow(%s,%s) at level %i in %s\r\n", a, b,
                                 moxelFrameLevel(interp), moxelProcName(interp));
                return nullptr;
            }
            return real_text(std::pow(x, y));
        case F_ROUND: {
            int32_t places = atol32(b);
            if (places < 0) places = 0;
            // More places than a double can show only add zeros; the count is kept within that.
            if (places > 340) places = 340;
            char fmt[16];
            // Builds the format from the clamped count, so 2 places give "%.2f". With at most
            // three digits in the count the 16 bytes suffice.
            snprintf(fmt, sizeof fmt, "%%.%df", static_cast<int>(places));
            return real_text(fmt, Round(x, places));
        }
        case F_RND: {
            int32_t lo = atol32(a), hi = atol32(b);
            // Negative bounds are raised to 0 before the draw: rnd(-5,10) draws with the bounds 0
            // and 10.
            if (lo < 0) lo = 0;
            if (hi < 0) hi = 0;
            return int_text(MTRnd(lo, hi));
        }
        default:
            moxelReportError(interp, "Error: Wrong number of arguments (%li) for function '%s' at level %i in %s\r\n", 2L,
                             name, moxelFrameLevel(interp), moxelProcName(interp));
            return real_text(0.0);
    }
}

// Chooses by nargs and not by the table's arity; a count that does not suit the function is caught
// by the default case of the function called. A NULL operand stands for an argument that was blank
// or failed to evaluate.
char* call_function(moxelInterp* interp, int index, const char* name, int nargs, const char* a, const char* b) {
    if (nargs == 0) {
        // Dividing by 2147483648, one more than the upper bound, keeps the value below 1: a draw
        // of 2147483647 gives 0.999999999534339.
        if (index == F_RAND) return real_text("%.15f", MTRnd(0, 2147483647) * (1.0 / 2147483648.0));
        // Any other function called without arguments gives 0.0 with no report, so srand() leaves
        // the generators as they are.
        return real_text(0.0);
    }
    if (!a || (nargs == 2 && !b)) {
        moxelReportError(interp, "Error: Improper argument for function %s(%s,%s) at level %i in %s\r\n", name,
                         a ? a : "", b ? b : "", moxelFrameLevel(interp), moxelProcName(interp));
        return real_text(0.0);
    }
    if (nargs == 1) return one_argument(interp, index, name, a);
    return two_arguments(interp, index, name, a, b);
}

// A length of 0 counts as blank, which is how "()" comes to mean no arguments.
bool is_blank_text(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') return false;
    return true;
}

}  // namespace

// The length is passed in, so name may point into a longer text. The longest table names,
// "fraction" and "integral", have 8 characters, hence the limit. Case is ignored.
int moxelExprFunctionIndexN(const char* name, int len) {
    if (!name || len <= 0 || len > 8) return -1;
    for (int i = 0; i < MOXEL_EXPR_FUNCTION_COUNT; ++i)
        if (static_cast<int>(strlen(functions[i].name)) == len && strncasecmp(functions[i].name, name, len) == 0)
            return i;
    return -1;
}

int moxelExprFunctionIndex(const char* name) {
    return name ? moxelExprFunctionIndexN(name, static_cast<int>(strlen(name))) : -1;
}

int moxelFindOperatorName(const char* name) { return moxelExprFunctionIndex(name) >= 0 ? 1 : 0; }

// Unlike the index lookup this comparison heeds case: "ABS" has an index but arity -1, and so the
// funct command refuses it.
int moxelOperatorArity(const char* name) {
    if (!name) return -1;
    for (const FunctionInfo& f : functions)
        if (strcmp(f.name, name) == 0) return f.arity;
    return -1;
}

// Gives an empty text for an index out of range, so callers can append or print the name without a
// NULL check.
const char* moxelExprFunctionName(int index) {
    return index >= 0 && index < MOXEL_EXPR_FUNCTION_COUNT ? functions[index].name : "";
}

char* moxelExprCallFunction(moxelInterp* interp, int index, int nargs, const char* a, const char* b) {
    return call_function(interp, index, moxelExprFunctionName(index), nargs, a, b);
}

// On entry *position points behind the function name; once the matching ")" is found it is moved
// onto that character, not past it. It stays where it was when the parentheses are missing or
// unbalanced. The caller frees the result.
char* moxelExprFunction(moxelInterp* interp, const char* name, char** position) {
    if (!interp || !name || !position || !*position) return nullptr;
    char* s = *position;
    while (*s == ' ' || *s == '\t') ++s;
    if (*s != '(') {
        moxelReportError(interp, "Syntax error in '%s' at level %i in %s\r\n", name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return nullptr;
    }
    int depth = 0;
    char* close = nullptr;
    char* comma = nullptr;
    // Finds the ")" that closes the first "(" and the first comma directly inside that pair. Only
    // parentheses are counted, so a comma within brackets or quotes at this level splits too.
    // Later commas stay in the second part: "(1,2,3)" gives "1" and "2,3".
    for (char* k = s; *k; ++k) {
        if (*k == '(') ++depth;
        else if (*k == ')' && --depth == 0) {
            close = k;
            break;
        } else if (*k == ',' && depth == 1 && !comma) comma = k;
    }
    if (!close) {
        if (g_verbose || g_debug) {
            ConsolePrintf("Expression in function '%s' '%s' has ", name, *position);
            ConsolePrintf("%s", depth > 0 ? "too many (" : "too many )");
            ConsolePrintf("\r\n");
        }
        return nullptr;
    }
    *position = close;
    const char* inside = s + 1;
    size_t inside_len = static_cast<size_t>(close - inside);
    int nargs = 0;
    char* values[2] = {nullptr, nullptr};
    if (!is_blank_text(inside, inside_len)) {
        const char* parts[2] = {inside, comma ? comma + 1 : nullptr};
        // The lengths leave out the comma and the closing parenthesis: "(1, 2)" gives parts of 1
        // and 2 characters, the second with its blank.
        size_t lens[2] = {comma ? static_cast<size_t>(comma - inside) : inside_len,
                          comma ? static_cast<size_t>(close - comma - 1) : 0};
        nargs = comma ? 2 : 1;
        // moxelExprEval leaves its status in last_code, so the caller's value is put back after
        // the arguments; without this, computing an argument would change the code the surrounding
        // script sees.
        int saved = interp->last_code;
        for (int i = 0; i < nargs; ++i) {
            // A blank part keeps its NULL value while nargs still counts it, so "max(,3)" is
            // reported by call_function as an improper argument.
            if (is_blank_text(parts[i], lens[i])) continue;
            char* text = heap_text(parts[i], lens[i]);
            interp->last_code = 0;
            char* v = nullptr;
            if (moxelExprEval(interp, text, &v) == MOXEL_OK) values[i] = v;
            else free(v);
            free(text);
        }
        interp->last_code = saved;
    }
    int index = moxelExprFunctionIndex(name);
    char* result = call_function(interp, index, name, nargs, values[0], values[1]);
    free(values[0]);
    free(values[1]);
    return result;
}

// ---- Decomposition -----------------------------------------------------------------------------------
namespace {

// Appends the subtree as prefix text, each operator in its own brackets, so precedence needs no
// further care: 1+2*3 becomes "[+ 1 [* 2 3]]". Leaves are copied as they were written, with their
// substitutions still to be done when the text is run.
void emit(const moxelExprProgram* p, int32_t id, std::string& out) {
    // An absent node still has to fill its place as a word, or the following operands would move
    // up by one.
    if (id < 0) {
        out += "{}";
        return;
    }
    const moxelExprNode& n = p->nodes[id];
    switch (n.kind) {
        case EXN_LIT:
        case EXN_VAR:
        case EXN_SUBST:
        case EXN_REF:
        case EXN_CMD:
            out += moxelExprPoolText(p, n.raw);
            return;
        case EXN_NEG:
            // Negation is written as a subtraction from 0: -$x becomes "[- 0 $x]".
            out += "[- 0 ";
            emit(p, n.a, out);
            out += ']';
            return;
        case EXN_UNARY:
            out += '[';
            out += moxelExprOps[n.op].word;
            out += ' ';
            emit(p, n.a, out);
            out += ']';
            return;
        case EXN_BINARY:
            out += '[';
            out += moxelExprOps[n.op].word;
            out += ' ';
            emit(p, n.a, out);
            out += ' ';
            emit(p, n.b, out);
            out += ']';
            return;
        case EXN_TERNARY:
            // The ? command runs its branches as scripts; a branch of ?: is a value, so each
            // becomes a script that only answers it.
            out += "[? ";
            // The braces hold back the substitution of both branches until the command picks one:
            // $a ? 1 : 2 becomes "[? $a {K 1} {K 2}]".
            emit(p, n.a, out);
            out += " {K ";
            emit(p, n.b, out);
            out += "} {K ";
            emit(p, n.c, out);
            out += "}]";
            return;
        case EXN_FUNC: {
            // Arguments become separate words, max(1,2) giving "[funct max 1 2]";
            // moxelCommandFunct joins them with commas again.
            out += "[funct ";
            out += moxelExprFunctionName(n.op);
            int32_t parts[2] = {n.a, n.b};
            for (int i = 0; i < n.nargs; ++i) {
                out += ' ';
                emit(p, parts[i], out);
            }
            out += ']';
            return;
        }
        case EXN_SEQ:
            // For a sequence, a is the first position in items and b the number of entries, not
            // node indexes.
            for (int32_t i = 0; i < n.b; ++i) {
                if (i) out += ' ';
                emit(p, p->items[n.a + i], out);
            }
            return;
        default:
            return;
    }
}

// Folds one decomposed item when it holds only constants: 0, or 1 after a reported failure.
int fold(std::string& text) {
    // Text is left untouched when folding is off or the item is not constant: "[+ 1 2]" qualifies,
    // "[+ $x 2]" does not because of the "$".
    if (!g_constant_folding || !moxelExprIsFoldable(text.c_str())) return 0;
    // The decomposer is given no interpreter, so the global one runs the constant item. One
    // without commands could not compute anything, and the process ends.
    moxelInterp* interp = _pglobal_interp;
    if (!interp || interp->command_count == 0) {
        ConsolePrintf("DecomposeExpression@%li: FATAL Interpreter not intialised (0x%x)\r\n", 3620L, 0u);
        fatal_exit("", MOXEL_FATAL_EXIT);
    }
    int code = moxelEval(interp, text.c_str(), 0);
    if (code != MOXEL_OK) {
        moxelReportError(interp, "DecomposeExpression: Error %i: while optimising '%s' (Check /NEO /NES)\r\n", code,
                         text.c_str());
        return 1;
    }
    text = interp->result ? interp->result : "";
    return 0;
}

}  // namespace

// Returns 0 on success and 1 when compiling or folding fails. *out must be NULL on entry,
// otherwise nothing is done; it stays NULL for blank text and on failure, so a caller has to test
// it even after a 0. The caller frees it.
int decompose_expression(const char* text, char** out, void*) {
    if (!out || *out || !text || !*text) return 0;
    std::string copy = text;
    // A text that is one quoted part loses its quotes ('"a" eq "b"' is not one part).
    if (copy.size() >= 2 && copy.front() == '"' && copy.back() == '"') {
        // Looks for the first closing quote, stepping over escaped characters, and strips only if
        // it is the last character. In "a\" the final quote is escaped, the scan runs past the
        // end, and the quotes stay.
        size_t k = 1;
        while (k < copy.size() && copy[k] != '"') k += copy[k] == '\\' ? 2 : 1;
        if (k == copy.size() - 1) copy = copy.substr(1, copy.size() - 2);
    }
    // Blank text, including what is left of an empty pair of quotes, ends here: an empty program
    // has root -1, which could not index the nodes below.
    if (is_blank_text(copy.data(), copy.size())) return 0;
    moxelExprProgram* p = moxelExprCompile(copy.c_str(), 1);
    if (p->error) {
        moxelExprFreeProgram(p);
        return 1;
    }
    std::string result;
    int status = 0;
    // Top-level items (separated by blanks or commas) are decomposed and folded one by one.
    const moxelExprNode& root = p->nodes[p->root];
    int32_t count = root.kind == EXN_SEQ ? root.b : 1;
    for (int32_t i = 0; i < count && status == 0; ++i) {
        std::string item;
        emit(p, root.kind == EXN_SEQ ? p->items[root.a + i] : p->root, item);
        status = fold(item);
        // A fold may leave an empty result; skipping it avoids a doubled blank between the items.
        if (item.empty()) continue;
        if (!result.empty()) result += ' ';
        result += item;
    }
    // Freed before the status is looked at, so both ways out release the program; result holds its
    // own text by then. A failed fold discards the items already collected.
    moxelExprFreeProgram(p);
    if (status) return 1;
    *out = heap_text(result.data(), result.size());
    return 0;
}

// Commas within parentheses do not count: "max(1,2)" gives 0 and "1,2" gives 1.
int moxelHasTopLevelComma(const char* text) {
    if (!text) return 0;
    int depth = 0;
    for (const char* s = text; *s; ++s) {
        if (*s == '(') ++depth;
        else if (*s == ')') --depth;
        else if (*s == ',' && depth <= 0) return 1;
    }
    return 0;
}

// Appends the pieces to *parts and returns their count. Separators within parentheses do not split
// and empty pieces are dropped: "f(1,2),,3" gives "f(1,2)" and "3", a count of 2. Blanks stay in
// the pieces.
int moxelSplitFunctionArgs(const char* text, char*** parts, char separator) {
    if (!text || !parts) return 0;
    int count = 0, depth = 0;
    const char* start = text;
    for (const char* s = text;; ++s) {
        if (*s == '(') ++depth;
        else if (*s == ')') --depth;
        if (*s == '\0' || (*s == separator && depth <= 0)) {
            if (s > start) {
                char* piece = heap_text(start, static_cast<size_t>(s - start));
                const char* one[1] = {piece};
                count = append_string_array(parts, count, one, 1, 0);
                free(piece);
            }
            if (*s == '\0') break;
            start = s + 1;
        }
    }
    return count;
}

// A character test, not a parse: digits, operator signs, brackets and blanks pass, and letters
// only as the name after "funct ". Variables, word operators and the "{K" of a written conditional
// therefore prevent folding.
int moxelExprIsFoldable(const char* text) {
    if (!text) return 0;
    static const char allowed[] = "01234567890.+-/*^()[]~!&|%<>()=?";
    for (const char* s = text; *s;) {
        if (strncmp(s, "funct ", 6) == 0) {
            const char* k = s + 6;
            while ((*k >= 'a' && *k <= 'z') || (*k >= 'A' && *k <= 'Z') || (*k >= '0' && *k <= '9')) ++k;
            // The name must be followed by a blank, so a call without arguments such as "[funct
            // rand]" is not folded and is still computed when the text runs.
            if (k > s + 6 && (*k == ' ' || *k == '\t')) {
                s = k + 1;
                continue;
            }
        }
        if (*s != ' ' && *s != '\t' && !strchr(allowed, *s)) return 0;
        ++s;
    }
    return 1;
}

// ---- Commands ----------------------------------------------------------------------------------------

// funct name ?arg ...?
int moxelCommandFunct(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (moxelOperatorArity(argv[1]) < 0) {
        moxelReportError(interp, "%s: %s is not a funct at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // The words are put back into the "(a,b)" form that moxelExprFunction reads, so each is
    // evaluated as an expression once more. With no words this is "()", a call without arguments.
    std::string call = "(";
    for (int i = 2; i < argc; ++i) {
        if (i > 2) call += ',';
        call += argv[i];
    }
    call += ')';
    char* text = heap_text(call.data(), call.size());
    char* position = text;
    char* value = moxelExprFunction(interp, argv[1], &position);
    free(text);
    if (!value) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, value, 0);
    free(value);
    return MOXEL_OK;
}

// arity name
int moxelCommandArity(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // An unknown name is answered with -1 as an ordinary result, not as an error.
    int count = moxelFindOperatorName(argv[1]) ? moxelOperatorArity(argv[1]) : -1;
    char buf[16];
    snprintf(buf, sizeof buf, "%d", count);
    moxelSetResult(interp, buf, 0);
    return MOXEL_OK;
}

// calc word ...
int moxelCommandCalc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_OK;
    std::string text;
    // Words are joined without blanks, so "calc 1 + 2" is read as "1+2". Commas become blanks only
    // after the join and thus still separate items.
    for (int i = 1; i < argc; ++i) text += argv[i];
    for (char& ch : text)
        if (ch == ',') ch = ' ';
    char* check = text.data();
    // Runs before compiling: "1--2" passes, while the run of three signs in "1---2" is refused.
    if (moxelCheckOperators(&check) == 1) {
        moxelReportError(interp, "%s: (Runtime) Improper combination of + or - in '%s'\r\n", argv[0], text.c_str());
        return MOXEL_ERROR;
    }
    char* out = nullptr;
    int status = decompose_expression(text.c_str(), &out, nullptr);
    if (status) {
        moxelReportError(interp, "%s: (Runtime) Failed to decompose expression '%s'\r\n", argv[0], text.c_str());
        free(out);
        return status;
    }
    int code = MOXEL_OK;
    // Blank text leaves out NULL, and the command then succeeds without evaluating anything.
    if (out && *out) code = moxelEval(interp, out, 0);
    free(out);
    // A failure is passed on (its own report is already made).
    return code;
}

namespace {

// Switches folding off for its scope, so that the commands are shown and not their computed
// result. The destructor puts the earlier value back on every return, error returns included.
struct FoldingOff {
    uint16_t saved;
    FoldingOff() : saved(g_constant_folding) { g_constant_folding = 0; }
    ~FoldingOff() { g_constant_folding = saved; }
};

}  // namespace

// explain word ...
int moxelCommandExplain(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    std::string text;
    for (int i = 1; i < argc; ++i) {
        // Words keep a blank between them here, so separate words can remain separate items,
        // unlike in calc.
        if (i > 1) text += ' ';
        text += argv[i];
    }
    FoldingOff off;
    char* check = text.data();
    if (moxelCheckOperators(&check) == 1) {
        moxelReportError(interp, "%s: Improper combination of + or - in '%s' at level %i in %s\r\n", argv[0],
                         text.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* out = nullptr;
    if (decompose_expression(text.c_str(), &out, nullptr)) {
        free(out);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, out ? out : "", 0);
    free(out);
    return MOXEL_OK;
}

// Only shows a decomposition, and only when the last word is "-explain"; otherwise the result is
// empty and the status success, with nothing evaluated. argc must be at least 1, as the last word
// is read unchecked.
int moxelExprCalcAlias(moxelInterp* interp, int argc, char** argv) {
    if (strcasecmp(argv[argc - 1], "-explain") != 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    std::string text;
    for (int i = 1; i < argc - 1; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    // All blanks go before the sign check. A blank would interrupt a run of signs, so "1 - - - 2"
    // is refused here as "1---2".
    std::string squeezed;
    for (char ch : text)
        if (ch != ' ' && ch != '\t') squeezed += ch;
    FoldingOff off;
    char* check = squeezed.data();
    if (moxelCheckOperators(&check) == 1) {
        moxelReportError(interp, "%s: Improper combination of + or - at level %i in %s\r\n", argv[0],
                         moxelFrameLevel(interp), moxelProcName(interp));
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    char* out = nullptr;
    int status = decompose_expression(squeezed.c_str(), &out, nullptr);
    // Success needs some text: an expression that decomposes to nothing ends in MOXEL_ERROR below,
    // without a report, as only a nonzero status makes one.
    if (status == 0 && out && *out) {
        moxelSetResult(interp, out, 0);
        free(out);
        return MOXEL_OK;
    }
    if (status)
        moxelReportError(interp, "%s: Failed to decompose expression '%s' at level %i in %s\r\n", argv[0],
                         squeezed.c_str(), moxelFrameLevel(interp), moxelProcName(interp));
    free(out);
    moxelSetResult(interp, "", 0);
    return MOXEL_ERROR;
}

// content text open close ?-var name?
int moxelCommandContent(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    char* text = nullptr;
    if (argc > 5 && strcmp(argv[4], "-var") == 0) {
        // Without the hook no variable can be read, so the lookup counts as not found. On success
        // the text now belongs to this command and is freed below.
        int found = g_eval_hooks.var_value ? g_eval_hooks.var_value(interp, argv[5], &text) : 1;
        if (found != 0) {
            free(text);
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[5],
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (!text) text = heap_text("");
    } else {
        text = heap_text(argv[1]);
    }
    // Copies are made because unescape rewrites its argument in place, and the caller's words must
    // stay as they were.
    char* open_word = heap_text(argv[2]);
    char* close_word = heap_text(argv[3]);
    if (g_eval_hooks.unescape) {
        g_eval_hooks.unescape(text);
        g_eval_hooks.unescape(open_word);
        g_eval_hooks.unescape(close_word);
    }
    // Only the first character of each unescaped word serves as delimiter, taken before the copies
    // are freed.
    char open = open_word[0], close = close_word[0];
    free(open_word);
    free(close_word);
    size_t len = strlen(text);
    // The fallback answer is the first argument as written, not unescaped, and with -var it is
    // still that word and not the variable's text.
    const char* word1 = argv[1];
    std::string result;
    bool use_word1 = false;
    if (len < 2) {
        result.clear();
    } else if (open && strchr("[]{}()", open)) {
        const char* first = strchr(text, open);
        if (!first) {
            use_word1 = true;
        } else {
            int depth = 0;
            const char* end = nullptr;
            for (const char* k = first; *k; ++k) {
                if (*k == open && open != close) ++depth;
                else if (*k == close && (open == close ? k != first : --depth == 0)) {
                    end = k;
                    break;
                } else if (open == close && k == first) {
                    depth = 1;
                }
            }
            // An empty bracket pair is treated like a missing one and gives the first argument;
            // the other delimiters below give an empty text when nothing stands between them.
            if (!end || end == first + 1) use_word1 = true;
            else result.assign(first + 1, static_cast<size_t>(end - first - 1));
        }
    } else {
        // Takes the text up to the first close after the first open, without nesting:
        // "key=value;rest" with "=" and ";" gives "value". An empty delimiter word finds nothing,
        // so the first argument is returned.
        const char* first = open ? strchr(text, open) : nullptr;
        const char* end = first && close ? strchr(first + 1, close) : nullptr;
        if (!first || !end) use_word1 = true;
        else result.assign(first + 1, static_cast<size_t>(end - first - 1));
    }
    free(text);
    moxelSetResult(interp, use_word1 ? word1 : result.c_str(), 0);
    return MOXEL_OK;
}
